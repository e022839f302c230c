#pragma once

#include <string>

namespace game::dto {

/// Body of the login.
struct LoginRequest {
    std::string username;
    std::string password;

    template <class V>
    void Fields(V& v) {
        v("username", username);
        v("password", password);
    }
};

}  // namespace game::dto
