#pragma once

#include "game/dto/FriendDto.hpp"

#include <vector>

namespace game::dto {

/// Reply of every friends call; a missing list reads as empty.
struct FriendList {
    std::vector<FriendDto> friends;
    std::vector<FriendDto> incoming;
    std::vector<FriendDto> outgoing;

    template <class V>
    void Fields(V& v) {
        v("friends", friends);
        v("incoming", incoming);
        v("outgoing", outgoing);
    }
};

}  // namespace game::dto
