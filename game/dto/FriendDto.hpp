#pragma once

#include <cstdint>
#include <string>

namespace game::dto {

/// One player on a friends list.
struct FriendDto {
    std::int32_t userId = 0;
    std::string name;
    bool online = false;

    template <class V>
    void Fields(V& v) {
        v("userId", userId);
        v("name", name);
        v("online", online);
    }
};

}  // namespace game::dto
