#pragma once
// How a fuzz target reports a broken rule: it names the rule and aborts, so
// that libFuzzer keeps the input.

#include <cstdio>
#include <cstdlib>

namespace fuzz {

[[noreturn]] inline void Fail(const char* what)
{
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

inline void Check(bool condition, const char* what)
{
    if (!condition)
        Fail(what);
}

}  // namespace fuzz
