#pragma once
// The page's share of the web budget: what the page's own elements hold
// outside the WebAssembly heap (a textarea's text and layout), which only the
// backend that fills them can count.

#include <cstdint>

namespace components::memory {

// The elements now hold `bytes` more (fewer, where negative).
void PageHolds(std::int64_t bytes) noexcept;

}  // namespace components::memory
