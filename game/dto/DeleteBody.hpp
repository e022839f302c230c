#pragma once

#include <string>

namespace game::dto {

/// Body of an account deletion: name and password identify the account.
struct DeleteBody {
    std::string username;
    std::string password;

    template <class V>
    void Fields(V& v) {
        v("username", username);
        v("password", password);
    }
};

}  // namespace game::dto
