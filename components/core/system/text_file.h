#pragma once
// Text-file input of the run-time library, with I/O checking on: each operation
// that fails raises EInOutError at once, carrying the system's error code and
// the message chosen by that code.
//
// The file rules: bytes as they stand; a line ends at LF or CR LF; a CR not
// followed by LF is dropped and does not end the line; a Ctrl+Z ends the text,
// where a line would begin and inside a line (which it also ends); any line
// length; an empty line is a line; a line end after the last line adds none.

#include "components/core/system/exceptions.h"
#include "components/core/text/ansi_string.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// A text file variable. It owns the system's handle of the file while the file
// is open and closes it when the variable goes. Not copyable.
class TextFile {
public:
    TextFile() noexcept = default;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    ~TextFile();

    bool IsOpen() const noexcept { return handle_ != kClosed; }

private:
    friend void AssignFile(TextFile& f, const AnsiString& path);
    friend void Reset(TextFile& f);
    friend bool Eof(TextFile& f);
    friend void ReadLn(TextFile& f, AnsiString& s, std::uint64_t lineCost);
    friend void CloseFile(TextFile& f);
    friend void CloseFileQuietly(TextFile& f) noexcept;

    // How much one read(2) asks for. The fuzz build makes it tiny, so that
    // line ends fall across its edges often.
#ifdef FILL_TEXT_FILE_BUFFER_SIZE
    static constexpr std::size_t kBufferSize = FILL_TEXT_FILE_BUFFER_SIZE;
#else
    static constexpr std::size_t kBufferSize = 64 * 1024;
#endif
    static constexpr std::intptr_t kClosed = -1;

    bool Fill();  // false at the end of the file

    AnsiString path_{};
    bool assigned_ = false;
    std::intptr_t handle_ = kClosed;  // a descriptor on POSIX, a HANDLE on Windows
    std::unique_ptr<char[]> buffer_{};
    std::size_t pos_ = 0;  // next unread byte
    std::size_t end_ = 0;  // end of the bytes read
    // Where ReadLn gathers a line: the buffer the caller's string had before,
    // so that reading line after line into one string allocates nothing.
    AnsiString line_{};
};

// Binds the variable to a path, as the program names it ("C:\f1.txt"). An open
// file is closed first.
void AssignFile(TextFile& f, const AnsiString& path);
// Opens the bound file for reading as text, from its start: read access only,
// others may read it too. An open file is closed first.
void Reset(TextFile& f);
// True at the end of the file and when the next unread character is Ctrl+Z.
bool Eof(TextFile& f);
// Reads one line into s and moves past its line end. At the end of the text s
// is empty. A line is read to be listed, and is refused (std::bad_alloc) as
// it grows past what the memory there is would list at `lineCost` bytes a
// character (the backend's listing cost of a unit of one line).
void ReadLn(TextFile& f, AnsiString& s, std::uint64_t lineCost);
void CloseFile(TextFile& f);
// Closes the file if it is open, raising nothing: for a path that is already
// leaving with an exception of its own.
void CloseFileQuietly(TextFile& f) noexcept;

// Closes the file when the scope ends, however it ends, unless it was closed
// already; see CloseFileQuietly.
class TextFileCloser {
public:
    explicit TextFileCloser(TextFile& f) noexcept : f_(f) {}
    TextFileCloser(const TextFileCloser&) = delete;
    TextFileCloser& operator=(const TextFileCloser&) = delete;
    ~TextFileCloser() { CloseFileQuietly(f_); }

private:
    TextFile& f_;
};

namespace components {

// The message of an I/O error with the system's error code `code`.
AnsiString InOutErrorMessage(int code);
// Raises EInOutError with `code` and its message.
[[noreturn]] void RaiseInOutError(int code);

// The run-time library's own codes, for misuse of a file variable.
inline constexpr int kFileNotAssigned = 102;
inline constexpr int kFileNotOpen = 103;

// The system's side of text-file input. Codes are the Windows system error
// codes that the messages are chosen by; 0 is success.
// POSIX: text_file_posix.cpp; Windows: text_file_win32.cpp.
namespace os_file {

// The path the system opens for a program path. On POSIX the drive "C:\" is the
// user's home folder and backslashes are separators: "C:\f1.txt" is
// $HOME/f1.txt. Empty when the path names a drive that does not exist.
std::optional<std::string> NativePath(std::string_view path);
// Opens an existing file for reading, read access only, others may read it
// too; `path` is the program's, mapped by NativePath.
int OpenForReading(std::string_view path, std::intptr_t& handle);
// Reads at most `size` bytes; `got` is 0 at the end of the file.
int Read(std::intptr_t handle, char* buffer, std::size_t size, std::size_t& got);
// Releases the handle, even when it reports a failure.
int Close(std::intptr_t handle);

#if !defined(_WIN32)
// The code of an errno value: the one table of the mapping.
int CodeOfErrno(int error);
#endif

}  // namespace os_file
}  // namespace components
