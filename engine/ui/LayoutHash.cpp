/*
 * Hashes a string's length before its characters, so "ab", "c" and "a", "bc" feed different bytes.
 */
#include "engine/ui/LayoutHash.hpp"

namespace engine::ui {

LayoutHash& LayoutHash::Add(std::string_view text) {
    Add(text.size());
    for (const char character : text) Mix(static_cast<unsigned char>(character));
    return *this;
}

}  // namespace engine::ui
