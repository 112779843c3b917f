#include "components/core/system/memory_budget.h"

namespace components::memory {

void GrowthCheck::Check(std::size_t size)
{
    RequireGrown(Available, size, cost_);
    next_ = size + kCheckEvery;
}

}  // namespace components::memory
