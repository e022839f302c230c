#include "engine/strings/Wipe.hpp"

namespace engine::strings {

void Wipe(std::string& text) {
    // Volatile writes, so the overwrite of a buffer about to be released is not optimised away.
    volatile char* bytes = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = '\0';
    text.clear();
    text.shrink_to_fit();
}

}  // namespace engine::strings
