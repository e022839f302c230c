#pragma once

#include <source_location>
#include <string_view>

namespace engine {

/// Checks one of our own invariants (never input): aborts in debug builds, logs an error otherwise.
void Assert(bool condition, std::string_view what, std::source_location where = std::source_location::current());

}  // namespace engine
