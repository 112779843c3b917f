#include "components/core/memory_budget.h"

#include <new>

namespace components::memory {

void Require(std::uint64_t bytes)
{
    if (bytes > Available())
        throw std::bad_alloc();
}

namespace {

// That a text of `size`, grown by one more step, fits at `costPerUnit`.
void RequireGrown(std::uint64_t size, std::uint64_t costPerUnit)
{
    Require((size + kCheckEvery) * costPerUnit);
}

}  // namespace

void GrowthCheck::Check(std::size_t size)
{
    RequireGrown(size, cost_);
    next_ = size + kCheckEvery;
}

void ListingCheck::Adding(std::uint64_t units, std::uint64_t lines, std::uint64_t longest)
{
    if (longest >= kCheckEvery)
        RequireGrown(longest, cost_.lineUnit);
    const std::uint64_t cost = units * cost_.batchUnit + lines * cost_.batchLine;
    unchecked_ += cost;
    if (unchecked_ >= step_) {
        unchecked_ = 0;
        Require(pending_ + cost + step_);
    }
    pending_ += cost;
}

}  // namespace components::memory
