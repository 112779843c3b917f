/*
 * Refuses growth by throwing std::bad_alloc, asking for the available memory only after each step
 * of accumulated cost or for a very long line.
 */
#include "components/core/text/listing_check.h"

#include <new>

namespace components::memory {

void RequireOf(AvailableBytes available, std::uint64_t bytes)
{
    if (bytes > available())
        throw std::bad_alloc();
}

void RequireGrown(AvailableBytes available, std::uint64_t size, std::uint64_t costPerUnit)
{
    RequireOf(available, (size + kCheckEvery) * costPerUnit);
}

void ListingCheck::Adding(std::uint64_t units, std::uint64_t lines, std::uint64_t longest)
{
    if (longest >= kCheckEvery)
        RequireGrown(available_, longest, cost_.lineUnit);
    const std::uint64_t cost = units * cost_.batchUnit + lines * cost_.batchLine;
    unchecked_ += cost;
    if (unchecked_ >= step_) {
        unchecked_ = 0;
        // Throws before pending_ grows; step_ adds room for what may be added before the next
        // check.
        RequireOf(available_, pending_ + cost + step_);
    }
    pending_ += cost;
}

}  // namespace components::memory
