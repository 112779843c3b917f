#pragma once
// The layer's 8-bit text value, from the text layer up.

#include <string>

// 8-bit text in the system's ANSI code page; empty until assigned.
using AnsiString = std::string;
