#pragma once
// What the program may still allocate, and the checks that keep a growing text
// inside it. Where the system overcommits, an allocation beyond the memory
// there is succeeds and the out-of-memory killer ends the program later; where
// an address-space limit is met inside the toolkit, the toolkit cannot unwind.
// So a text that grows is measured against the budget as it grows, and the
// check that fails raises std::bad_alloc from our own code, where unwinding is
// safe and the default handling shows "Out of memory.".

#include "components/core/text/listing_check.h"

#include <cstddef>
#include <cstdint>

namespace components::memory {

// Bytes the process may still allocate: the least of what its address-space
// limit leaves it and what the system has free, less what is kept aside for
// the program to go on once a check has failed. One implementation per system
// (memory_budget_posix.cpp, memory_budget_win32.cpp).
std::uint64_t Available();

// Checks a text that grows, each time it has grown by another kCheckEvery
// bytes: that what it costs at `costPerByte`, with room for the next step, fits.
class GrowthCheck {
public:
    explicit GrowthCheck(std::uint64_t costPerByte) noexcept : cost_(costPerByte) {}

    // `size`: the text's size now.
    void Grown(std::size_t size)
    {
        if (size >= next_)
            Check(size);
    }

private:
    void Check(std::size_t size);

    std::uint64_t cost_;
    std::size_t next_ = kCheckEvery;
};

}  // namespace components::memory
