// The generator: seeded from its clock, even over its range.

#include "components/core/classic/random.h"
#include "components/core/classic/sys_utils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point Reading(std::int64_t ticks)
{
    return Clock::time_point(Clock::duration(ticks));
}

class Generator : public ::testing::Test {
protected:
    void TearDown() override { SetRandomizeClock({}); }

    static void SeedFrom(std::int64_t ticks)
    {
        SetRandomizeClock([ticks] { return Reading(ticks); });
        Randomize();
    }

    static std::vector<int> Draws(int count, int n)
    {
        std::vector<int> draws;
        for (int i = 0; i < count; ++i)
            draws.push_back(Random(n));
        return draws;
    }

    static std::vector<int> BatchFrom(std::int64_t ticks)
    {
        SeedFrom(ticks);
        return Draws(10, 100);
    }
};

TEST_F(Generator, TheSameReadingSeedsTheSameSequence)
{
    for (std::int64_t ticks : {std::int64_t{0}, std::int64_t{1}, std::int64_t{123456789012345}, INT64_MAX}) {
        const std::vector<int> first = BatchFrom(ticks);
        Draws(7, 100);  // whatever was drawn since, a new seed starts over
        EXPECT_EQ(BatchFrom(ticks), first) << ticks;
    }
}

TEST_F(Generator, DifferentReadingsSeedDifferentSequences)
{
    // Neighbouring ticks, and readings whose low 32 bits agree.
    const std::int64_t readings[] = {
        0, 1, 2, 1000, 1001, std::int64_t{1} << 32, (std::int64_t{1} << 32) + 1, std::int64_t{5} << 40, INT64_MAX};
    std::vector<std::vector<int>> batches;
    for (std::int64_t ticks : readings)
        batches.push_back(BatchFrom(ticks));
    for (size_t i = 0; i < batches.size(); ++i)
        for (size_t j = i + 1; j < batches.size(); ++j)
            EXPECT_NE(batches[i], batches[j]) << readings[i] << " and " << readings[j];
}

TEST_F(Generator, RandomizeReadsTheClockEachTime)
{
    int readings = 0;
    SetRandomizeClock([&readings] { return Reading(++readings); });
    Randomize();
    Randomize();
    EXPECT_EQ(readings, 2);
}

TEST_F(Generator, TheSystemClockSeedsAfreshEachTime)
{
    Randomize();
    const std::vector<int> first = Draws(10, 1 << 30);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Randomize();
    EXPECT_NE(Draws(10, 1 << 30), first);
}

TEST_F(Generator, EveryValueOfTheRangeOccursEvenlyAndNoneOutside)
{
    SeedFrom(20240601);
    constexpr int kRange = 100;
    constexpr int kDraws = 100000;
    std::vector<int> counts(kRange);
    for (int i = 0; i < kDraws; ++i) {
        const int r = Random(kRange);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, kRange);
        ++counts[r];
    }
    double chiSquare = 0;
    const double expected = double(kDraws) / kRange;
    for (int value = 0; value < kRange; ++value) {
        EXPECT_GT(counts[value], 0) << value;
        chiSquare += (counts[value] - expected) * (counts[value] - expected) / expected;
    }
    // The upper 0.1% point of the chi-square distribution with 99 degrees of freedom.
    EXPECT_LT(chiSquare, 148.23);
}

TEST_F(Generator, ALargeRangeIsNotBiasedTowardsItsLowValues)
{
    // Taking the engine's 32-bit output modulo 3 * 2^29 would put three
    // quarters of all draws below 2^30, where an even spread puts two thirds.
    SeedFrom(77);
    constexpr int kRange = 3 << 29;
    constexpr int kDraws = 20000;
    int low = 0;
    for (int i = 0; i < kDraws; ++i)
        low += Random(kRange) < (1 << 30) ? 1 : 0;
    EXPECT_NEAR(double(low) / kDraws, 2.0 / 3.0, 0.015);  // about four standard deviations
}

TEST_F(Generator, DrawsStayWithinEveryRange)
{
    SeedFrom(5);
    for (int n : {1, 2, 100, INT_MAX}) {
        for (int r : Draws(1000, n)) {
            ASSERT_GE(r, 0) << n;
            ASSERT_LT(r, n) << n;
        }
    }
    EXPECT_EQ(Draws(50, 1), std::vector<int>(50, 0));
}

TEST_F(Generator, AnEmptyOrNegativeRangeIsAnError)
{
    for (int n : {0, -1, INT_MIN})
        EXPECT_THROW(Random(n), Exception) << n;
}

}  // namespace
