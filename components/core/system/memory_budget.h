#pragma once
// What the program may still allocate, and the checks that keep a growing text
// inside it. Where the system overcommits, an allocation beyond the memory
// there is succeeds and the out-of-memory killer ends the program later; where
// an address-space limit is met inside the toolkit, the toolkit cannot unwind.
// So a text that grows is measured against the budget as it grows, and the
// check that fails raises std::bad_alloc from our own code, where unwinding is
// safe and the default handling shows "Out of memory.".

#include <cstddef>
#include <cstdint>

namespace components::memory {

// Bytes the process may still allocate: the least of what its address-space
// limit leaves it and what the system has free, less what is kept aside for
// the program to go on once a check has failed. One implementation per system
// (memory_budget_posix.cpp, memory_budget_win32.cpp).
std::uint64_t Available();

// Raises std::bad_alloc unless `bytes` more fit in what is available.
void Require(std::uint64_t bytes);

// Texts are checked each time they have grown by another kCheckEvery bytes.
inline constexpr std::size_t kCheckEvery = std::size_t{1} << 20;

// What listing costs at its peak, as measured with one backend's list (each
// backend gives its own: native::listingCost()), a UTF-16 unit of the list's
// text at a time (a byte of a file of ASCII text).
struct ListingCost {
    std::uint64_t batchUnit;  // a unit of a batch of lines
    std::uint64_t batchLine;  // a line of a batch
    std::uint64_t lineUnit;   // a unit of one line, which the box lays out whole
};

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

// Checks what a list is given for its box. The batch it gathers is checked
// each time what it costs has grown by another kCheckEvery units' worth,
// whatever the batches it came in: that what the pending batch costs, with
// room for the next step, fits. What is pending was checked as it came, so
// that it can still be shown once a check fails. A line of kCheckEvery units
// or more is checked as a line of the reader is.
class ListingCheck {
public:
    explicit ListingCheck(const ListingCost& cost) noexcept : cost_(cost), step_(kCheckEvery * cost.batchUnit) {}

    // Raises std::bad_alloc, and adds nothing to what is pending, unless
    // `units` more in `lines` more lines, the longest `longest` units, fit.
    void Adding(std::uint64_t units, std::uint64_t lines, std::uint64_t longest);
    void HandedOver() noexcept { pending_ = 0; }

private:
    ListingCost cost_;
    std::uint64_t step_;
    std::uint64_t pending_ = 0;    // what showing the pending batch costs
    std::uint64_t unchecked_ = 0;  // grown since the last check
};

}  // namespace components::memory
