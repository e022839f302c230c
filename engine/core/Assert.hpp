#pragma once

#include <string_view>

namespace engine {

/// Checks one of our own invariants (never input): aborts in debug builds, logs an error otherwise.
/// The place of the call comes from the compiler's builtins rather than std::source_location, which
/// clang 14 (the fuzz build) cannot provide with the standard library of this system.
void Assert(bool condition, std::string_view what, const char* file = __builtin_FILE(), int line = __builtin_LINE());

}  // namespace engine
