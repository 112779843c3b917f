// The system's side of text-file input in a browser: the file the page was
// given (file_source.js) in place of the path the program names. The reader's
// rules stay the core's; only the bytes come from the page. They come
// asynchronously, so the click that reads them waits for each piece through
// Asyncify, and the page takes no other input until the click is done.

#include "components/core/system/text_file.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>

extern "C" {
// 0 and the reader's id in *id, or the system's error code.
int fill_file_open(const char* path, std::size_t size, int* id);
// Fetches the next piece: 0, an error code, or -1 when it is too large for memory.
int fill_file_fetch(int id);
// Copies bytes of the piece held: how many, 0 at the end of the file, -1 when
// the piece is used up.
int fill_file_take(int id, char* buffer, std::size_t size);
void fill_file_close(int id);
}

namespace components::os_file {

namespace {

constexpr int kOutOfMemory = -1;

int Id(std::intptr_t handle)
{
    return static_cast<int>(handle);
}

}  // namespace

std::optional<std::string> NativePath(std::string_view path)
{
    return std::string(path);
}

int OpenForReading(std::string_view path, std::intptr_t& handle)
{
    int id = 0;
    if (const int code = fill_file_open(path.data(), path.size(), &id))
        return code;
    handle = id;
    return 0;
}

int Read(std::intptr_t handle, char* buffer, std::size_t size, std::size_t& got)
{
    const std::size_t ask = std::min<std::size_t>(size, std::numeric_limits<int>::max());
    for (;;) {
        const int taken = fill_file_take(Id(handle), buffer, ask);
        if (taken >= 0) {
            got = static_cast<std::size_t>(taken);
            return 0;
        }
        const int code = fill_file_fetch(Id(handle));
        if (code == kOutOfMemory)
            throw std::bad_alloc();
        if (code)
            return code;
    }
}

int Close(std::intptr_t handle)
{
    fill_file_close(Id(handle));
    return 0;
}

}  // namespace components::os_file
