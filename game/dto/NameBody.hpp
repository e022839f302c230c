#pragma once

#include <string>

namespace game::dto {

/// Body of a friend request.
struct NameBody {
    std::string name;

    template <class V>
    void Fields(V& v) {
        v("name", name);
    }
};

}  // namespace game::dto
