#pragma once
// Floating-point values as text.

#include "components/core/classic/sys_utils.h"

// The general number format: the value rounded to 15 significant digits, with
// no trailing zeros and a decimal point only where a fraction remains. Fixed
// notation while the rounded value's decimal exponent is from -4 to 14, so a
// whole number of up to 15 digits shows as its digits alone ("42", "-7");
// beyond that, mantissa and exponent ("1E15", "1.5E-7"). The decimal point is
// always a full stop, whatever the locale.
AnsiString FloatToStr(double value);
