#pragma once

#include "engine/core/Result.hpp"
#include "engine/math/Color.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

/// RGBA8 pixels kept on the CPU, row 0 on top. A renderer uploads them on first draw (point
/// filtered, clamped) and again after Apply(), so logic without a window can build textures.
/// Always owned through std::shared_ptr: renderers recognise a texture by its weak reference.
class Texture : public std::enable_shared_from_this<Texture> {
    struct PassKey {};

public:
    Texture(PassKey, int width, int height, std::vector<Color32> pixels);

    /// Pixels row by row from the top; a size mismatch or a non-positive size gives nothing.
    [[nodiscard]] static std::shared_ptr<Texture> FromPixels(int width, int height, std::vector<Color32> pixels);
    /// A texture of one colour.
    [[nodiscard]] static std::shared_ptr<Texture> Filled(int width, int height, Color32 color);
    /// PNG and the other formats SDL2_image reads.
    [[nodiscard]] static Result<std::shared_ptr<Texture>> FromFile(const std::string& path);
    [[nodiscard]] static Result<std::shared_ptr<Texture>> FromEncoded(std::span<const std::uint8_t> bytes);

    [[nodiscard]] int Width() const { return width; }
    [[nodiscard]] int Height() const { return height; }
    [[nodiscard]] const std::vector<Color32>& Pixels() const { return pixels; }
    /// Transparent black outside the texture.
    [[nodiscard]] Color32 Pixel(int x, int y) const;
    /// Ignored outside the texture. Call Apply() to have renderers upload the change.
    void SetPixel(int x, int y, Color32 color);
    /// Replaces all pixels; false (and nothing changed) when the count does not match.
    [[nodiscard]] bool SetPixels(std::vector<Color32> newPixels);
    /// Marks the pixels changed so that each renderer uploads them again before the next draw.
    void Apply() { ++version; }
    [[nodiscard]] std::uint64_t Version() const { return version; }

private:
    int width;
    int height;
    std::vector<Color32> pixels;
    std::uint64_t version = 1;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace engine
