/*
 * Hands on the standard steady clock's reading unconverted; it never runs backwards.
 */
#include "components/core/system/random_clock.h"

namespace components {

std::chrono::steady_clock::time_point HighResolutionReading()
{
    return std::chrono::steady_clock::now();
}

}  // namespace components
