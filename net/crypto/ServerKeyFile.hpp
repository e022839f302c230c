#pragma once

#include "engine/core/Result.hpp"
#include "net/crypto/ServerKeyPair.hpp"

#include <filesystem>
#include <string_view>

namespace net {

// A key file is JSON: {"version": 1, "publicKey": base64, "privateKey": base64}.

/// Checks the text of a key file (at most 4 KiB). The failure text names what is wrong, never a key.
[[nodiscard]] engine::Result<ServerKeyPair> ParseServerKeyFile(std::string_view text);

/// Reads and checks a key file. The failure text names what is wrong, never a key.
[[nodiscard]] engine::Result<ServerKeyPair> LoadServerKeyFile(const std::filesystem::path& path);

/// Writes a key file readable by its owner only (mode 0600), atomically: the file is complete
/// or absent. Without overwrite an existing file is kept and the call fails.
[[nodiscard]] engine::Result<void> WriteServerKeyFile(const std::filesystem::path& path, const ServerKeyPair& keys,
                                                      bool overwrite);

}  // namespace net
