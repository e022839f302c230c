/*
 * Turns CPU textures into SDL textures, one per requested mix of mirroring, whiteness and scale.
 * Find is the way in: it takes the entry stored under the texture's address, discards it if its
 * owner has expired, creates a missing variant through Create, and refills pixels, spans and SDL
 * texture together when the version differs. Entries of freed textures stay until Prune runs or
 * their address is looked up again.
 */
#include "engine/render/TextureCopies.hpp"

#include "engine/log/Log.hpp"

#include <SDL.h>

#include <algorithm>

namespace engine {

namespace {

/// The pixels of a copy: nearest-neighbour blown up and mirrored, which equals what point
/// filtering draws.
void CopyPixels(const Texture& texture, const TextureVariant& variant, std::vector<Color32>& pixels) {
    const int width = texture.Width() * variant.scale;
    const int height = texture.Height() * variant.scale;
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::size_t index = 0;
    for (int y = 0; y < height; ++y) {
        // Mirroring happens in enlarged coordinates, before the division. With 3 source rows and
        // scale 2, y = 0 flipped gives (6 - 1 - 0) / 2 = 2, the last source row.
        const int row = (variant.isFlippedY ? height - 1 - y : y) / variant.scale;
        for (int x = 0; x < width; ++x) {
            const int column = (variant.isFlippedX ? width - 1 - x : x) / variant.scale;
            const Color32 pixel = texture.Pixel(column, row);
            pixels[index++] = variant.isWhite ? Color32{255, 255, 255, pixel.a} : pixel;
        }
    }
}

}  // namespace

void TextureCopies::SdlTextureDeleter::operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }

TextureCopies::TextureCopies(SDL_Renderer* target) : renderer(target) {}

// The handles destroy their SDL textures here, so this object has to go before its SDL renderer,
// which frees its own textures when destroyed.
TextureCopies::~TextureCopies() = default;

TextureCopies::Handle TextureCopies::Create(SDL_Renderer* renderer, int width, int height, bool isTarget) {
    const int access = isTarget ? SDL_TEXTUREACCESS_TARGET : SDL_TEXTUREACCESS_STATIC;
    Handle created(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, access, width, height));
    if (!created) {
        log::Error("render", "cannot create texture {}x{}: {}", width, height, SDL_GetError());
        return created;
    }
    SDL_SetTextureBlendMode(created.get(), SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(created.get(), SDL_ScaleModeNearest);
    return created;
}

TextureCopies::Found TextureCopies::Find(const Texture& texture, const TextureVariant& variant) {
    Cached& cached = textures[&texture];
    // A default weak reference counts as expired, so an entry just inserted by the lookup takes
    // this path too.
    if (cached.owner.expired()) {  // new, or a freed texture's copies at a reused address
        cached = Cached{};
        cached.owner = texture.weak_from_this();
    }
    auto found = std::find_if(cached.copies.begin(), cached.copies.end(),
                              [&](const Copy& copy) { return copy.variant == variant; });
    const int width = texture.Width() * variant.scale;
    if (found == cached.copies.end()) {
        Handle created = Create(renderer, width, texture.Height() * variant.scale);
        // No copy is stored on failure, so the next call tries again.
        if (!created) return {};
        // Version 0 differs from a texture's starting version of 1, which makes the check below
        // fill the new copy.
        cached.copies.push_back(Copy{variant, std::move(created), 0, {}, {}});
        found = cached.copies.end() - 1;
    }
    if (found->version != texture.Version()) {
        CopyPixels(texture, variant, found->pixels);
        found->spans = VisibleSpans(found->pixels.data(), width, texture.Height() * variant.scale);
        SDL_UpdateTexture(found->texture.get(), nullptr, found->pixels.data(), width * static_cast<int>(sizeof(Color32)));
        found->version = texture.Version();
    }
    // The pixel and span pointers lead into this copy's own vectors, so they must not be used
    // after the copy is refilled or its entry dropped.
    return {found->texture.get(), {found->pixels.data(), width, found->spans.data()}, width,
            texture.Height() * variant.scale};
}

void TextureCopies::Prune() {
    std::erase_if(textures, [](const auto& entry) { return entry.second.owner.expired(); });
}

}  // namespace engine
