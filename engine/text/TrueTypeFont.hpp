#pragma once

#include "engine/text/Font.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace engine::text {

/// A TrueType face (SDL_ttf) rasterised glyph by glyph on first use and kept in a cache, for
/// the scripts our pixel fonts do not draw. A code point the face lacks gives no glyph.
class TrueTypeFont {
public:
    /// Logs a warning and stays empty (every lookup gives no glyph) when the file cannot be read.
    explicit TrueTypeFont(std::string path);
    ~TrueTypeFont();
    TrueTypeFont(const TrueTypeFont&) = delete;
    TrueTypeFont& operator=(const TrueTypeFont&) = delete;

    [[nodiscard]] bool IsLoaded() const;
    /// The glyph for a line `lineHeight` pixels high whose baseline lies `ascent` pixels down.
    [[nodiscard]] const Glyph* GlyphFor(char32_t codePoint, int lineHeight, int ascent) const;

private:
    struct Face;
    [[nodiscard]] Face* FaceFor(int lineHeight) const;

    std::string path;
    bool isReadable = false;
    mutable std::unordered_map<int, std::unique_ptr<Face>> faces;  // by line height
    mutable std::unordered_map<std::uint64_t, std::unique_ptr<Glyph>> cache;
};

}  // namespace engine::text
