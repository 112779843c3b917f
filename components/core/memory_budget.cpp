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

}  // namespace components::memory
