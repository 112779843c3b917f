// What the program may still allocate in a browser: the WebAssembly heap's
// headroom, that is what it may still grow by and what its allocator holds free.

#include "components/core/memory_budget.h"

#include <emscripten/heap.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdint>

namespace components::memory {

namespace {

// Kept aside for the program to go on once a check has failed: the error box
// and the next click's text.
constexpr std::uint64_t kReserve = std::uint64_t{16} << 20;

}  // namespace

std::uint64_t Available()
{
    const auto end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    const std::uint64_t max = emscripten_get_heap_max();
    const std::uint64_t growth = max > end ? max - end : 0;
    const std::uint64_t heldFree = static_cast<std::uint64_t>(mallinfo().fordblks);
    const std::uint64_t available = growth + heldFree;
    return available > kReserve ? available - kReserve : 0;
}

}  // namespace components::memory
