#include "components/core/classic/random.h"

#include "components/core/classic/sys_utils.h"
#include "components/core/system/random_clock.h"

#include <cstdint>
#include <random>
#include <string>

namespace {

std::mt19937& Generator()
{
    static std::mt19937 generator;
    return generator;
}

TRandomizeClock& Clock()
{
    static TRandomizeClock clock;
    return clock;
}

}  // namespace

void Randomize()
{
    const auto reading = Clock() ? Clock()() : components::HighResolutionReading();
    const auto ticks = static_cast<std::uint64_t>(reading.time_since_epoch().count());
    // Both halves of the reading go into the seed: readings a multiple of
    // 2^32 ticks apart must not seed alike.
    std::seed_seq seed{static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32)};
    Generator().seed(seed);
}

int Random(int n)
{
    if (n < 1)
        throw Exception("Random range must be at least 1, not " + std::to_string(n));
    // The distribution rejects the engine's surplus values, so no result is
    // favoured the way a remainder would favour the low ones.
    return std::uniform_int_distribution<int>(0, n - 1)(Generator());
}

void SetRandomizeClock(TRandomizeClock clock)
{
    Clock() = std::move(clock);
}
