#pragma once

#include <cstdint>

namespace game::dto {

/// Body of a developer level call (declared, not sent).
struct DebugLevelRequest {
    std::int32_t userId = 0;
    std::int32_t level = 0;

    template <class V>
    void Fields(V& v) {
        v("userId", userId);
        v("level", level);
    }
};

}  // namespace game::dto
