// Floating-point values in the general number format.

#include "components/core/classic/float_format.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(FloatToStr, GeneralNumberFormat)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        // Whole numbers: their digits alone.
        {0, "0"},
        {-0.0, "0"},
        {7, "7"},
        {42, "42"},
        {99, "99"},
        {100, "100"},
        {-42, "-42"},
        {2147483647, "2147483647"},
        // Fractions: no trailing zeros, rounded to 15 significant digits.
        {0.5, "0.5"},
        {-2.25, "-2.25"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {123456.789, "123456.789"},
        {99.99999999999999, "100"},
        // Fifteen digits still show whole; beyond, the exponent takes over.
        {999999999999999, "999999999999999"},
        {-999999999999999, "-999999999999999"},
        {1e15, "1E15"},
        {999999999999999.9, "1E15"},
        {1234567890123456789.0, "1.23456789012346E18"},
        {-1.5e300, "-1.5E300"},
        {std::numeric_limits<double>::max(), "1.79769313486232E308"},
        // Small values: fixed down to the fourth decimal place.
        {0.0001, "0.0001"},
        {0.00012345, "0.00012345"},
        {0.00001, "1E-5"},
        {-1.5e-7, "-1.5E-7"},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
        // Values with no digits.
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStr(c.value), c.text) << c.text;
}

}  // namespace
