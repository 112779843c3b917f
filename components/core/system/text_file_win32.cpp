// The system's side of text-file input on Windows: paths as they stand, and
// the system's own error codes.

#include "components/core/system/text_file.h"
#include "components/core/text/text_encoding.h"
#include "components/core/text/wide_text.h"

#include <windows.h>

#include <algorithm>

namespace components::os_file {

namespace {

HANDLE Handle(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

int LastError()
{
    return static_cast<int>(GetLastError());
}

}  // namespace

std::optional<std::string> NativePath(std::string_view path)
{
    return std::string(path);
}

int OpenForReading(std::string_view path, std::intptr_t& handle)
{
    // The path's bytes are read as the program's texts are.
    const std::wstring wide = Widen(AnsiToUtf8(path));
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return path.empty() ? ERROR_FILE_NOT_FOUND : LastError();
    // Only a file on a disk is a text file here: a pipe or a device is refused
    // as a folder is, before anything is read from it.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return ERROR_ACCESS_DENIED;
    }
    handle = reinterpret_cast<std::intptr_t>(file);
    return 0;
}

int Read(std::intptr_t handle, char* buffer, std::size_t size, std::size_t& got)
{
    DWORD read = 0;
    const auto ask = static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
    if (!ReadFile(Handle(handle), buffer, ask, &read, nullptr))
        return LastError();
    got = read;
    return 0;
}

int Close(std::intptr_t handle)
{
    return CloseHandle(Handle(handle)) ? 0 : LastError();
}

}  // namespace components::os_file
