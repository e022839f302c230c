/*
 * Keeps images in memory as tightly packed RGBA8 pixels, loaded from files or encoded bytes or
 * built from colours. Both loaders decode with SDL_image and go through FromSurface, which
 * converts and copies the result; FromPixels then checks the size. Every texture therefore holds
 * exactly width * height pixels, and the pixel accessors index on that basis.
 */
#include "engine/render/Texture.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <fmt/format.h>

#include <cstring>

namespace engine {

namespace {

/// Copies a decoded surface into RGBA8 pixels and frees it.
Result<TexturePtr> FromSurface(SDL_Surface* decoded, const std::string& origin) {
    // Takes the loader's result unchecked, so both loaders share this null test.
    if (!decoded) return Failure(fmt::format("cannot decode image {}: {}", origin, IMG_GetError()));
    // Decoded images come in various formats, palettes included; converting makes the row copy
    // below valid for all of them.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(decoded);
    if (!rgba) return Failure(fmt::format("cannot convert image {}: {}", origin, SDL_GetError()));
    std::vector<Color32> pixels(static_cast<std::size_t>(rgba->w) * static_cast<std::size_t>(rgba->h));
    const auto* source = static_cast<const std::uint8_t*>(rgba->pixels);
    const std::size_t rowBytes = static_cast<std::size_t>(rgba->w) * sizeof(Color32);
    // Copies row by row because a surface row may be padded: 3 pixels take 12 bytes, but the pitch
    // can be larger.
    for (int y = 0; y < rgba->h; ++y) {
        std::memcpy(pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba->w),
                    source + static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba->pitch), rowBytes);
    }
    // The size is saved before the surface that holds it is freed.
    const int width = rgba->w;
    const int height = rgba->h;
    SDL_FreeSurface(rgba);
    TexturePtr texture = Texture::FromPixels(width, height, std::move(pixels));
    if (!texture) return Failure(fmt::format("image {} is empty", origin));
    return texture;
}

}  // namespace

static_assert(sizeof(Color32) == 4, "pixels are uploaded as packed RGBA8");

Texture::Texture(PassKey, int textureWidth, int textureHeight, std::vector<Color32> texturePixels)
    : width(textureWidth), height(textureHeight), pixels(std::move(texturePixels)) {}

TexturePtr Texture::FromPixels(int width, int height, std::vector<Color32> pixels) {
    if (width <= 0 || height <= 0) return nullptr;
    // Compared in size_t so that the product of two large ints does not overflow.
    if (pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) return nullptr;
    return std::make_shared<Texture>(PassKey{}, width, height, std::move(pixels));
}

TexturePtr Texture::Filled(int width, int height, Color32 color) {
    // Checked before the vector is built, since a negative size would turn into a huge count.
    if (width <= 0 || height <= 0) return nullptr;
    return FromPixels(width, height,
                      std::vector<Color32>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), color));
}

Result<TexturePtr> Texture::FromFile(const std::string& path) { return FromSurface(IMG_Load(path.c_str()), path); }

Result<TexturePtr> Texture::FromEncoded(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return Failure(std::string("image bytes are empty"));
    // The stream reads the caller's bytes in place; they need to live only until this call
    // returns, as the decoded pixels are copied.
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!stream) return Failure(fmt::format("cannot read image bytes: {}", SDL_GetError()));
    // The 1 makes SDL_image close the stream, even when decoding fails.
    return FromSurface(IMG_Load_RW(stream, 1), "from memory");
}

Color32 Texture::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
}

void Texture::SetPixel(int x, int y, Color32 color) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = color;
}

bool Texture::SetPixels(std::vector<Color32> newPixels) {
    // Only a full replacement of the same pixel count is accepted, because width and height do not
    // change here.
    if (newPixels.size() != pixels.size()) return false;
    pixels = std::move(newPixels);
    return true;
}

}  // namespace engine
