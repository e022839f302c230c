/*
 * Rasterises single glyphs from a TrueType file through SDL_ttf and keeps them for reuse. GlyphFor
 * looks in the cache first; on a miss it gets a face sized for the line height, opening it if
 * needed, and renders the glyph from it. Failures are cached as null, so they are not retried.
 * Lookups are const but fill the mutable maps.
 */
#include "engine/text/TrueTypeFont.hpp"

#include "engine/log/Log.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <fstream>

namespace engine::text {

struct TrueTypeFont::Face {
    TTF_Font* font = nullptr;
    ~Face() {
        if (font) TTF_CloseFont(font);
    }
};

namespace {

// Picks the point size whose line height comes closest to the wanted one from below.
TTF_Font* OpenForLineHeight(const std::string& path, int lineHeight) {
    // The first opening only measures how tall the face comes out. If size 20 gives a height of
    // 25, the second uses 20 * 20 / 25 = 16.
    TTF_Font* probe = TTF_OpenFont(path.c_str(), lineHeight);
    if (!probe) return nullptr;
    const int probeHeight = std::max(1, TTF_FontHeight(probe));
    TTF_CloseFont(probe);
    const int pointSize = std::max(1, lineHeight * lineHeight / probeHeight);
    return TTF_OpenFont(path.c_str(), pointSize);
}

std::unique_ptr<Glyph> Rasterise(TTF_Font* font, char32_t codePoint, int ascent) {
    int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
    if (TTF_GlyphMetrics32(font, codePoint, &minX, &maxX, &minY, &maxY, &advance) != 0) return nullptr;
    SDL_Surface* rendered = TTF_RenderGlyph32_Blended(font, codePoint, SDL_Color{255, 255, 255, 255});
    if (!rendered) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(rendered);
    if (!rgba) return nullptr;
    auto glyph = std::make_unique<Glyph>();
    glyph->width = rgba->w;
    glyph->height = rgba->h;
    // Puts the face's baseline on the line's: a line ascent of 12 and a face ascent of 15 give -3,
    // so the bitmap starts above the line.
    glyph->top = ascent - TTF_FontAscent(font);
    glyph->advance = advance;
    glyph->coverage.resize(static_cast<std::size_t>(rgba->w) * static_cast<std::size_t>(rgba->h));
    SDL_LockSurface(rgba);
    const auto* pixels = static_cast<const std::uint8_t*>(rgba->pixels);
    for (int y = 0; y < rgba->h; ++y) {
        for (int x = 0; x < rgba->w; ++x) {
            // RGBA32 stores alpha as the fourth byte on any platform. Rows are stepped by pitch,
            // as they may be padded.
            glyph->coverage[static_cast<std::size_t>(y * rgba->w + x)] = pixels[y * rgba->pitch + x * 4 + 3];
        }
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return glyph;
}

}  // namespace

TrueTypeFont::TrueTypeFont(std::string fontPath) : path(std::move(fontPath)) {
    if (!std::ifstream(path).good()) {
        log::Warn("text", "fallback font {} cannot be read; other scripts show boxes", path);
        return;
    }
    if (TTF_Init() != 0) {
        log::Warn("text", "SDL_ttf did not start: {}", TTF_GetError());
        return;
    }
    isReadable = true;
}

TrueTypeFont::~TrueTypeFont() {
    // The fonts must be closed before TTF_Quit; left to member destruction, they would be closed
    // after it.
    faces.clear();
    if (isReadable) TTF_Quit();
}

bool TrueTypeFont::IsLoaded() const { return isReadable; }

TrueTypeFont::Face* TrueTypeFont::FaceFor(int lineHeight) const {
    auto& face = faces[lineHeight];
    if (!face) {
        // The entry stays even if opening fails, so the warning appears once per line height.
        face = std::make_unique<Face>();
        face->font = OpenForLineHeight(path, lineHeight);
        if (!face->font) log::Warn("text", "fallback font {} failed to open: {}", path, TTF_GetError());
    }
    return face->font ? face.get() : nullptr;
}

const Glyph* TrueTypeFont::GlyphFor(char32_t codePoint, int lineHeight, int ascent) const {
    if (!isReadable || lineHeight <= 0) return nullptr;
    // The ascent is part of the key because it sets the glyph's top offset. Height 16, ascent 12
    // and "A" give 0x100C00000041.
    const std::uint64_t key = (static_cast<std::uint64_t>(lineHeight) << 40) |
                              (static_cast<std::uint64_t>(static_cast<std::uint8_t>(ascent)) << 32) | codePoint;
    if (auto cached = cache.find(key); cached != cache.end()) return cached->second.get();
    Face* face = FaceFor(lineHeight);
    std::unique_ptr<Glyph> glyph;
    if (face && TTF_GlyphIsProvided32(face->font, codePoint)) glyph = Rasterise(face->font, codePoint, ascent);
    return cache.emplace(key, std::move(glyph)).first->second.get();
}

}  // namespace engine::text
