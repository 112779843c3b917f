// What the process may still allocate on Windows: the user address space it
// has left (2 GB in all for a 32-bit program) and the commit the system can
// still give.

#include "components/core/system/memory_budget.h"

#include <windows.h>

#include <algorithm>

namespace components::memory {

// Kept aside for the program to go on once a check has failed (the error box).
constexpr std::uint64_t kReserve = std::uint64_t{64} << 20;

std::uint64_t Available()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status))
        return ~std::uint64_t{0};
    const std::uint64_t available = std::min<std::uint64_t>(status.ullAvailVirtual, status.ullAvailPageFile);
    return available > kReserve ? available - kReserve : 0;
}

}  // namespace components::memory
