// What the process may still allocate on Linux: its address-space limit less
// the address space it holds, what its memory control group and the groups
// above it leave, and the memory the system can still give (available memory
// and free swap).

#include "components/core/system/control_group.h"
#include "components/core/system/memory_budget.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <string>

namespace components::memory {

namespace {

constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();

// Kept aside for the program to go on once a check has failed. The error box
// starts threads, and each thread's malloc arena reserves 64 MiB of address
// space (some 370 MiB in all, measured), though it uses little memory.
constexpr std::uint64_t kAddressSpaceReserve = std::uint64_t{512} << 20;
constexpr std::uint64_t kMemoryReserve = std::uint64_t{64} << 20;

std::uint64_t Less(std::uint64_t available, std::uint64_t reserve)
{
    return available == kUnlimited ? kUnlimited : available > reserve ? available - reserve : 0;
}

// The process's address space in bytes, the first figure of /proc/self/statm.
std::uint64_t AddressSpaceHeld()
{
    std::FILE* statm = std::fopen("/proc/self/statm", "re");
    if (!statm)
        return 0;
    unsigned long long pages = 0;
    const bool read = std::fscanf(statm, "%llu", &pages) == 1;
    std::fclose(statm);
    return read ? pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

std::uint64_t WithinAddressSpaceLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kUnlimited;
    const std::uint64_t held = AddressSpaceHeld();
    return limit.rlim_cur > held ? limit.rlim_cur - held : 0;
}

// MemAvailable plus SwapFree of /proc/meminfo.
std::uint64_t FromTheSystem()
{
    std::FILE* meminfo = std::fopen("/proc/meminfo", "re");
    if (!meminfo)
        return kUnlimited;
    std::uint64_t kib = 0;
    int found = 0;
    char line[128];
    while (found < 2 && std::fgets(line, sizeof line, meminfo)) {
        unsigned long long value = 0;
        if (std::sscanf(line, "MemAvailable: %llu kB", &value) == 1 ||
            std::sscanf(line, "SwapFree: %llu kB", &value) == 1) {
            kib += value;
            ++found;
        }
    }
    std::fclose(meminfo);
    return found ? kib * 1024 : kUnlimited;
}

// A file of /proc or of a control group, whole; none where it cannot be read.
std::optional<std::string> Contents(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    if (got < 0)
        return std::nullopt;
    return text;
}

// What the process's memory group and the groups above it leave. The groups
// are found once, as a process does not change groups as it runs; but found
// again while /proc cannot be read (no descriptor left), which bounds nothing.
std::uint64_t WithinControlGroup()
{
    namespace cg = control_group;
    static std::mutex lock;
    static std::optional<cg::Groups> groups;
    const std::lock_guard<std::mutex> held(lock);
    if (!groups) {
        const auto cgroup = Contents("/proc/self/cgroup");
        const auto mountinfo = Contents("/proc/self/mountinfo");
        if (!cgroup || !mountinfo)
            return kUnlimited;
        groups = cg::FindGroups(*cgroup, *mountinfo);
    }
    return groups->folders.empty() ? kUnlimited : cg::LeastLeft(*groups, Contents);
}

}  // namespace

std::uint64_t Available()
{
    const std::uint64_t memory = std::min(WithinControlGroup(), FromTheSystem());
    return std::min(Less(WithinAddressSpaceLimit(), kAddressSpaceReserve), Less(memory, kMemoryReserve));
}

}  // namespace components::memory
