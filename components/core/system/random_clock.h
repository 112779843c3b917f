#pragma once
// The system's high-resolution clock, which seeds the generator; one
// implementation per system.

#include <chrono>

namespace components {

std::chrono::steady_clock::time_point HighResolutionReading();

}  // namespace components
