#pragma once

#include <string_view>

// Values fixed when the game is built (CMake cache variables); development builds may override
// them per run through GameOptions.
namespace game::build {

/// The application's version, major.minor.patch: what the phones' version check compares with
/// the published one.
[[nodiscard]] std::string_view AppVersion();
/// The backend base address, without a trailing slash.
[[nodiscard]] std::string_view BackendUrl();
/// The address of the game server that clients connect to.
[[nodiscard]] std::string_view ServerAddress();
/// The fingerprint of the live server's public key (64 lowercase hex digits).
[[nodiscard]] std::string_view ServerKeyFingerprint();

}  // namespace game::build
