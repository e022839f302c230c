// Reads arbitrary text as a server key file. A file that loads must hold a consistent pair;
// nothing may crash or read past the input.

#include "net/crypto/ServerKeyFile.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto keys = net::ParseServerKeyFile(text);
    if (keys && !keys->IsConsistent()) std::abort();
    return 0;
}
