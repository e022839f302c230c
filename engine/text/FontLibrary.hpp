#pragma once

#include "engine/text/Font.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine::text {

class TrueTypeFont;

/// The fonts of one World by name (a World service). Holds our four pixel fonts and the
/// TrueType fallback they share for other scripts.
class FontLibrary {
public:
    static constexpr std::string_view Regular8 = "PixelOperator8 Raster 8";
    static constexpr std::string_view Bold8 = "PixelOperator8-Bold Raster 8";
    static constexpr std::string_view Heading16 = "PixelOperatorHB Raster 16";
    static constexpr std::string_view Bold16 = "PixelOperator-Bold Raster 16";
    static constexpr std::string_view DefaultFallbackDirectory = "/usr/share/fonts/truetype/dejavu";

    FontLibrary();
    /// `fallbackDirectory` holds "DejaVuSans.ttf" and "DejaVuSans-Bold.ttf".
    explicit FontLibrary(const std::string& fallbackDirectory);
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    [[nodiscard]] const Font* Find(std::string_view name) const;
    /// "PixelOperator8 Raster 8", what a text without a font name uses.
    [[nodiscard]] const Font& Default() const { return *fonts.front(); }
    [[nodiscard]] bool HasFallback() const;

private:
    std::unique_ptr<TrueTypeFont> fallback;
    std::unique_ptr<TrueTypeFont> boldFallback;
    std::vector<std::unique_ptr<Font>> fonts;
};

}  // namespace engine::text
