#pragma once

#include <cstdint>

namespace game::dto {

/// Body of a friend accept, decline, withdraw or remove.
struct UserBody {
    std::int32_t userId = 0;

    template <class V>
    void Fields(V& v) {
        v("userId", userId);
    }
};

}  // namespace game::dto
