#include "components/core/memory_budget.h"

#include <new>

namespace components::memory {

void Require(std::uint64_t bytes)
{
    if (bytes > Available())
        throw std::bad_alloc();
}

void GrowthCheck::Check(std::size_t size)
{
    Require((std::uint64_t{size} + kCheckEvery) * cost_);
    next_ = size + kCheckEvery;
}

void ListingCheck::Adding(std::uint64_t units, std::uint64_t lines, std::uint64_t longest)
{
    if (longest >= kCheckEvery)
        Require((longest + kCheckEvery) * cost_.lineUnit);
    const std::uint64_t cost = units * cost_.batchUnit + lines * cost_.batchLine;
    unchecked_ += cost;
    if (unchecked_ >= step_) {
        unchecked_ = 0;
        Require(pending_ + cost + step_);
    }
    pending_ += cost;
}

}  // namespace components::memory
