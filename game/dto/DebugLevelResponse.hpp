#pragma once

#include <cstdint>

namespace game::dto {

/// Reply of a developer level call (declared, not read).
struct DebugLevelResponse {
    std::int32_t level = 0;

    template <class V>
    void Fields(V& v) {
        v("level", level);
    }
};

}  // namespace game::dto
