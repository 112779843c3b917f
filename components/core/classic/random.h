#pragma once
// The program's one pseudo-random generator.

#include <chrono>
#include <functional>

// What Randomize reads its seed from.
using TRandomizeClock = std::function<std::chrono::steady_clock::time_point()>;

// Seeds the generator from the clock's current reading.
void Randomize();

// An integer spread evenly over 0 to n - 1; n must be at least 1.
int Random(int n);

// Replaces the clock Randomize reads, so that a seed can be fixed; an empty
// clock restores the system's high-resolution monotonic clock.
void SetRandomizeClock(TRandomizeClock clock);
