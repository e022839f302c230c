#include "engine/core/Assert.hpp"

#include "engine/log/Log.hpp"

#include <cstdlib>

namespace engine {

void Assert(bool condition, std::string_view what, std::source_location where) {
    if (condition) return;
    log::Error("assert", "{} at {}:{}", what, where.file_name(), where.line());
#ifndef NDEBUG
    std::abort();
#endif
}

}  // namespace engine
