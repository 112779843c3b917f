#include "components/core/system/text_file.h"

#include "components/core/system/memory_budget.h"

#include <cstddef>
#include <utility>

using namespace components;

namespace {

constexpr char kCtrlZ = '\x1A';

// Whether none of the kBlock bytes at p ends a line or the text: a test the
// compiler makes on the whole block at once.
constexpr std::ptrdiff_t kBlock = 16;
bool PlainBlock(const char* p) noexcept
{
    unsigned stop = 0;
    for (std::ptrdiff_t i = 0; i < kBlock; ++i) {
        const unsigned c = static_cast<unsigned char>(p[i]);
        stop |= unsigned{c == '\n'} | unsigned{c == '\r'} | unsigned{c == kCtrlZ};
    }
    return stop == 0;
}

// The messages, by the system's error code.
constexpr struct {
    int code;
    const char* message;
} kMessages[] = {
    {2, "File not found"},
    {3, "Invalid filename"},
    {4, "Too many open files"},
    {5, "File access denied"},
#ifdef __EMSCRIPTEN__
    // A page reads the file the user gave it, which a browser may refuse to
    // read once it has changed on disk (Windows' "no longer valid" code).
    {1006, "File changed since it was chosen; choose it again"},
#endif
};

void RequireOpen(const TextFile& f)
{
    if (!f.IsOpen())
        RaiseInOutError(kFileNotOpen);
}

}  // namespace

namespace components {

AnsiString InOutErrorMessage(int code)
{
    for (const auto& m : kMessages)
        if (m.code == code)
            return m.message;
    return "I/O error " + std::to_string(code);
}

void RaiseInOutError(int code)
{
    throw EInOutError(code, InOutErrorMessage(code));
}

}  // namespace components

TextFile::~TextFile()
{
    CloseFileQuietly(*this);
}

bool TextFile::Fill()
{
    std::size_t got = 0;
    if (const int code = os_file::Read(handle_, buffer_.get(), kBufferSize, got))
        RaiseInOutError(code);
    pos_ = 0;
    end_ = got;
    return got > 0;
}

void AssignFile(TextFile& f, const AnsiString& path)
{
    CloseFileQuietly(f);
    f.path_ = path;
    f.assigned_ = true;
}

void Reset(TextFile& f)
{
    if (!f.assigned_)
        RaiseInOutError(kFileNotAssigned);
    CloseFileQuietly(f);
    if (!f.buffer_)
        f.buffer_.reset(new char[TextFile::kBufferSize]);  // left unset, as it is read into
    std::intptr_t handle = TextFile::kClosed;
    if (const int code = os_file::OpenForReading(f.path_, handle))
        RaiseInOutError(code);
    f.handle_ = handle;
    f.pos_ = f.end_ = 0;
}

bool Eof(TextFile& f)
{
    RequireOpen(f);
    if (f.pos_ == f.end_ && !f.Fill())
        return true;
    return f.buffer_[f.pos_] == kCtrlZ;
}

void ReadLn(TextFile& f, AnsiString& s, std::uint64_t lineCost)
{
    RequireOpen(f);
    // Gathered apart, so that a failing read leaves s as it was.
    AnsiString& line = f.line_;
    line.clear();
    // A line is read to be listed: a line of no end (a huge file of no line
    // break) is refused here, while refusing it is safe, and not after it has
    // gone on to the box.
    components::memory::GrowthCheck budget(lineCost);
    for (;;) {
        if (f.pos_ == f.end_ && !f.Fill())
            break;
        const char* const begin = f.buffer_.get() + f.pos_;
        const char* const end = f.buffer_.get() + f.end_;
        const char* p = begin;
        while (end - p >= kBlock && PlainBlock(p))
            p += kBlock;
        while (p != end && *p != '\n' && *p != '\r' && *p != kCtrlZ)
            ++p;
        line.append(begin, p);
        budget.Grown(line.size());
        f.pos_ += static_cast<std::size_t>(p - begin);
        if (p == end)
            continue;
        if (*p == kCtrlZ)
            break;  // left unread: the text ends here, and Eof says so from now on
        ++f.pos_;
        if (*p == '\n')
            break;
        // A CR: dropped; a CR LF ends the line at its LF.
    }
    s.swap(line);
    // A long line's old buffer is not kept for the lines after it.
    if (line.capacity() > TextFile::kBufferSize)
        AnsiString().swap(line);
}

void CloseFile(TextFile& f)
{
    RequireOpen(f);
    const std::intptr_t handle = std::exchange(f.handle_, TextFile::kClosed);
    f.pos_ = f.end_ = 0;
    AnsiString().swap(f.line_);
    if (const int code = os_file::Close(handle))
        RaiseInOutError(code);
}

void CloseFileQuietly(TextFile& f) noexcept
{
    if (!f.IsOpen())
        return;
    const std::intptr_t handle = std::exchange(f.handle_, TextFile::kClosed);
    f.pos_ = f.end_ = 0;
    AnsiString().swap(f.line_);
    os_file::Close(handle);
}
