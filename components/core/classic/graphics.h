#pragma once
// Colours as the window descriptions store them: 0x00BBGGRR.

#include "components/core/native.h"

#include <cstdint>

using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clMoneyGreen = 0xC0DCC0;
// The system's window-text colour; black on the classic scheme.
inline constexpr TColor clWindowText = clBlack;

constexpr components::native::Rgb ToRgb(TColor color)
{
    return {static_cast<std::uint8_t>(color & 0xFF), static_cast<std::uint8_t>((color >> 8) & 0xFF),
            static_cast<std::uint8_t>((color >> 16) & 0xFF)};
}
