// What the program may still allocate in a browser: the WebAssembly heap's
// headroom (what it may still grow by and what its allocator holds free), and
// what the browser may still give the page's elements outside it.

#include "components/core/system/memory_budget_web.h"

#include "components/core/system/memory_budget.h"

#include <emscripten/em_js.h>
#include <emscripten/heap.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace components::memory {

namespace {

// Kept aside for the program to go on once a check has failed: the error box
// and the next click's text.
constexpr std::uint64_t kReserve = std::uint64_t{16} << 20;

// What the page's elements hold outside the heap, as their backend counts it.
std::uint64_t held = 0;

}  // namespace

// The device's memory in GiB, as the browser rounds it (Chromium's
// navigator.deviceMemory: a power of two, at most 8); where the browser does
// not say, that of a small machine.
EM_JS(double, DeviceMemoryGiB, (), { return navigator.deviceMemory || 4; });

void PageHolds(std::int64_t bytes) noexcept
{
    held = bytes < 0 ? held - std::min(held, static_cast<std::uint64_t>(-bytes)) : held + bytes;
}

std::uint64_t Available()
{
    const auto end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    const std::uint64_t max = emscripten_get_heap_max();
    const std::uint64_t growth = max > end ? max - end : 0;
    const std::uint64_t heldFree = static_cast<std::uint64_t>(mallinfo().fordblks);
    // Half the device for the page's elements: the browser, the system and the
    // other tabs keep the rest.
    const auto elements = static_cast<std::uint64_t>(DeviceMemoryGiB() * double(std::uint64_t{1} << 30) / 2);
    const std::uint64_t outside = elements > held ? elements - held : 0;
    const std::uint64_t available = growth + heldFree + outside;
    return available > kReserve ? available - kReserve : 0;
}

}  // namespace components::memory
