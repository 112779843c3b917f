#include "components/core/system/random_clock.h"

#include <windows.h>

#include <cstdint>

namespace components {

// The performance counter: mingw-w64's steady_clock reads the time of day, in microseconds.
std::chrono::steady_clock::time_point HighResolutionReading()
{
    LARGE_INTEGER counter{}, frequency{};
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    const std::int64_t perSecond = frequency.QuadPart;
    const std::int64_t nanoseconds =
        counter.QuadPart / perSecond * 1'000'000'000 + counter.QuadPart % perSecond * 1'000'000'000 / perSecond;
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(nanoseconds));
}

}  // namespace components
