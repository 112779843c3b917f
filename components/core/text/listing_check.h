#pragma once
// The check that keeps a list's text inside the memory there is (see
// system/memory_budget.h for why texts are checked as they grow). The model
// makes no system call: what is available comes from the caller, the system
// layer's memory::Available in the programs.

#include <cstddef>
#include <cstdint>

namespace components::memory {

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

// Bytes the process may still allocate.
using AvailableBytes = std::uint64_t (*)();

// Raises std::bad_alloc unless `bytes` more fit in what `available` gives.
void RequireOf(AvailableBytes available, std::uint64_t bytes);
// That a text of `size`, grown by one more step, fits at `costPerUnit`.
void RequireGrown(AvailableBytes available, std::uint64_t size, std::uint64_t costPerUnit);

// Checks what a list is given for its box. The batch it gathers is checked
// each time what it costs has grown by another kCheckEvery units' worth,
// whatever the batches it came in: that what the pending batch costs, with
// room for the next step, fits. What is pending was checked as it came, so
// that it can still be shown once a check fails. A line of kCheckEvery units
// or more is checked as a line of the reader is.
class ListingCheck {
public:
    ListingCheck(const ListingCost& cost, AvailableBytes available) noexcept
        : cost_(cost), available_(available), step_(kCheckEvery * cost.batchUnit)
    {
    }

    // Raises std::bad_alloc, and adds nothing to what is pending, unless
    // `units` more in `lines` more lines, the longest `longest` units, fit.
    void Adding(std::uint64_t units, std::uint64_t lines, std::uint64_t longest);
    void HandedOver() noexcept { pending_ = 0; }

private:
    ListingCost cost_;
    AvailableBytes available_;
    std::uint64_t step_;
    std::uint64_t pending_ = 0;    // what showing the pending batch costs
    std::uint64_t unchecked_ = 0;  // grown since the last check
};

}  // namespace components::memory
