#pragma once
// Text values and the exception types raised by the component layer, by their
// classic names; each is defined in the lowest layer that uses it.

#include "components/core/system/exceptions.h"
#include "components/core/text/ansi_string.h"
