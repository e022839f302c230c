/*
 * Logs a failed condition with its call site first, then aborts unless NDEBUG is defined.
 */
#include "engine/core/Assert.hpp"

#include "engine/log/Log.hpp"

#include <cstdlib>

namespace engine {

void Assert(bool condition, std::string_view what, const char* file, int line) {
    if (condition) return;
    log::Error("assert", "{} at {}:{}", what, file, line);
#ifndef NDEBUG
    std::abort();
#endif
}

}  // namespace engine
