// The system's side of text-file input on POSIX: the path mapping, the system
// calls, and the one table from errno to the Windows system error codes.

#include "components/core/system/text_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace components::os_file {

namespace {

// The Windows system error codes the messages are chosen by.
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kReadFault = 30;

constexpr struct {
    int error;
    int code;
} kErrnoCodes[] = {
    {ENOENT, kFileNotFound}, {ENOTDIR, kPathNotFound}, {EMFILE, kTooManyOpenFiles}, {ENFILE, kTooManyOpenFiles},
    {EACCES, kAccessDenied}, {EPERM, kAccessDenied},   {EISDIR, kAccessDenied},     {EIO, kReadFault},
    {ENXIO, kAccessDenied},  // a socket, or a device with nothing behind it: not a file to read
};

std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* user = getpwuid(getuid()); user && user->pw_dir)
        return user->pw_dir;
    return "/";
}

// Whether the folder that would hold `path` is there. POSIX reports a missing
// folder on the way as a missing file; Windows tells the two apart.
bool FolderOfExists(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int Fd(std::intptr_t handle)
{
    return static_cast<int>(handle);
}

}  // namespace

int CodeOfErrno(int error)
{
    for (const auto& e : kErrnoCodes)
        if (e.error == error)
            return e.code;
    return error;
}

std::optional<std::string> NativePath(std::string_view path)
{
    std::string native;
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
        if (path[0] != 'C' && path[0] != 'c')
            return std::nullopt;
        native = HomeFolder();
        while (native.size() > 1 && native.back() == '/')
            native.pop_back();
        if (native != "/")
            native += '/';
        path.remove_prefix(2);
        while (!path.empty() && (path.front() == '\\' || path.front() == '/'))
            path.remove_prefix(1);
    }
    native.reserve(native.size() + path.size());
    for (char c : path)
        native += c == '\\' ? '/' : c;
    return native;
}

int OpenForReading(std::string_view path, std::intptr_t& handle)
{
    const std::optional<std::string> native = NativePath(path);
    if (!native)
        return kPathNotFound;  // a drive that is not there
    // Non-blocking, so that a FIFO with no writer cannot hold the open; what was
    // opened is then checked on the descriptor itself, which cannot be swapped.
    int fd;
    do
        fd = ::open(native->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT && !FolderOfExists(*native))
            return kPathNotFound;
        return CodeOfErrno(error);
    }
    // Only a regular file is a text file here. A folder opens for reading on
    // POSIX and is access denied on Windows; a FIFO, socket or device (a link to
    // /dev/zero, say) is refused the same way, before anything is read from it.
    struct stat st {};
    int code = 0;
    if (::fstat(fd, &st) != 0)
        code = CodeOfErrno(errno);
    else if (!S_ISREG(st.st_mode))
        code = kAccessDenied;
    else if (const int flags = ::fcntl(fd, F_GETFL); flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        code = CodeOfErrno(errno);
    if (code) {
        ::close(fd);
        return code;
    }
    handle = fd;
    return 0;
}

int Read(std::intptr_t handle, char* buffer, std::size_t size, std::size_t& got)
{
    for (;;) {
        const ssize_t n = ::read(Fd(handle), buffer, size);
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
            return 0;
        }
        if (errno != EINTR)
            return CodeOfErrno(errno);
    }
}

int Close(std::intptr_t handle)
{
    // Linux releases the descriptor even when close reports EINTR: no retry.
    if (::close(Fd(handle)) == 0 || errno == EINTR)
        return 0;
    return CodeOfErrno(errno);
}

}  // namespace components::os_file
