#pragma once

#include "engine/render/PixelBlend.hpp"
#include "engine/render/Texture.hpp"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

/// Which copy of a texture to draw from. The software renderer flips and stretches slowly, so it
/// draws from copies made once: flipped, blown up by a whole factor, or as a white silhouette.
struct TextureVariant {
    bool isWhite = false;
    bool isFlippedX = false;
    bool isFlippedY = false;
    int scale = 1;

    bool operator==(const TextureVariant&) const = default;
};

/// The textures one SDL renderer holds for our CPU-side textures: uploaded on first use and again
/// after each Apply(). A new texture at the address of a freed one is recognised by its expired
/// weak reference; Prune() frees the copies of freed textures.
class TextureCopies {
public:
    explicit TextureCopies(SDL_Renderer* renderer);
    ~TextureCopies();
    TextureCopies(const TextureCopies&) = delete;
    TextureCopies& operator=(const TextureCopies&) = delete;

    /// A copy on the renderer and the pixels it was made from.
    struct Found {
        SDL_Texture* texture = nullptr;
        PixelSource pixels;
        int width = 0;
        int height = 0;
    };
    /// Nothing (with a log line) when the copy cannot be created.
    Found Find(const Texture& texture, const TextureVariant& variant);
    void Prune();

    struct SdlTextureDeleter {
        void operator()(SDL_Texture* texture) const;
    };
    using Handle = std::unique_ptr<SDL_Texture, SdlTextureDeleter>;
    /// A texture for drawing into (access target) or uploading to (access static), blended, point filtered.
    static Handle Create(SDL_Renderer* renderer, int width, int height, bool isTarget = false);

private:
    struct Copy {
        TextureVariant variant;
        Handle texture;
        std::uint64_t version = 0;
        std::vector<Color32> pixels;
        std::vector<RowSpan> spans;
    };
    struct Cached {
        std::weak_ptr<const Texture> owner;
        std::vector<Copy> copies;
    };

    SDL_Renderer* renderer;
    std::unordered_map<const Texture*, Cached> textures;
};

}  // namespace engine
