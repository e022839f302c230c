#pragma once

#include <string>

namespace game::dto {

/// Body of a password change.
struct ChangePasswordBody {
    std::string oldPassword;
    std::string newPassword;

    template <class V>
    void Fields(V& v) {
        v("oldPassword", oldPassword);
        v("newPassword", newPassword);
    }
};

}  // namespace game::dto
