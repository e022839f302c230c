#include "engine/render/DrawContext.hpp"

#include "engine/log/Log.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace engine {

namespace {

SDL_Color ToSdl(Color color) {
    const Color32 bytes = Color32::FromColor(color);
    return {bytes.r, bytes.g, bytes.b, bytes.a};
}

// Far beyond any target, so the conversion to int stays defined for wild coordinates.
constexpr float PixelLimit = 1.0e8f;

int RoundEdge(float value) { return static_cast<int>(std::floor(std::clamp(value, -PixelLimit, PixelLimit) + 0.5f)); }

/// Pixel art wants whole pixels: both edges round, so neighbouring quads share their edge.
SDL_Rect ToPixels(const Rect& rect) {
    const int left = RoundEdge(rect.x);
    const int top = RoundEdge(rect.y);
    return {left, top, RoundEdge(rect.x + rect.width) - left, RoundEdge(rect.y + rect.height) - top};
}

SDL_Rect Intersect(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect result{0, 0, 0, 0};
    if (SDL_IntersectRect(&a, &b, &result) == SDL_TRUE) return result;
    return {a.x, a.y, 0, 0};
}

/// Where the three slices of one axis begin and end: borders keep their size times scale, and
/// shrink in proportion when they do not fit.
std::array<float, 4> SliceEdges(float start, float length, float first, float last) {
    const float total = first + last;
    if (total > length && total > 0.0f) {
        first *= length / total;
        last *= length / total;
    }
    return {start, start + first, start + length - last, start + length};
}

// Blown-up copies cost memory: beyond this factor the renderer stretches.
constexpr int MaxWholeScale = 4;

}  // namespace

struct DrawContext::Impl {
    struct TextureDeleter {
        void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
    };
    using TextureHandle = std::unique_ptr<SDL_Texture, TextureDeleter>;

    /// One copy of a texture on this renderer: as drawn or as a white silhouette (for flashes),
    /// at its own size or blown up by a whole factor.
    struct Copy {
        bool isWhite = false;
        int scale = 1;
        TextureHandle texture;
        std::uint64_t version = 0;
    };
    struct CachedTexture {
        std::weak_ptr<const Texture> owner;
        std::vector<Copy> copies;
    };

    SDL_Renderer* renderer;
    bool isSoftware = false;
    std::unordered_map<const Texture*, CachedTexture> textures;
    std::vector<SDL_Rect> clips;

    explicit Impl(SDL_Renderer* target) : renderer(target) {
        SDL_RendererInfo info;
        isSoftware = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    }

    TextureHandle Create(int width, int height) const {
        TextureHandle created(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height));
        if (!created) {
            log::Error("render", "cannot create texture {}x{}: {}", width, height, SDL_GetError());
            return created;
        }
        SDL_SetTextureBlendMode(created.get(), SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(created.get(), SDL_ScaleModeNearest);
        return created;
    }

    /// The pixels of a copy: nearest-neighbour blown up, which equals what point filtering draws.
    static std::vector<Color32> CopyPixels(const Texture& texture, bool isWhite, int scale) {
        const std::size_t width = static_cast<std::size_t>(texture.Width()) * static_cast<std::size_t>(scale);
        const std::size_t height = static_cast<std::size_t>(texture.Height()) * static_cast<std::size_t>(scale);
        std::vector<Color32> pixels(width * height);
        for (std::size_t y = 0; y < height; ++y) {
            for (std::size_t x = 0; x < width; ++x) {
                const Color32 pixel = texture.Pixel(static_cast<int>(x) / scale, static_cast<int>(y) / scale);
                pixels[y * width + x] = isWhite ? Color32{255, 255, 255, pixel.a} : pixel;
            }
        }
        return pixels;
    }

    /// The renderer's copy of a texture, uploaded on first use and after each Apply(). A new
    /// texture at the address of a freed one is recognised by its expired weak reference.
    SDL_Texture* Find(const Texture& texture, bool isWhite, int scale = 1) {
        CachedTexture& cached = textures[&texture];
        if (cached.owner.lock().get() != &texture) {
            cached = CachedTexture{};
            cached.owner = texture.weak_from_this();
        }
        auto found = std::find_if(cached.copies.begin(), cached.copies.end(),
                                  [&](const Copy& copy) { return copy.isWhite == isWhite && copy.scale == scale; });
        if (found == cached.copies.end()) {
            TextureHandle created = Create(texture.Width() * scale, texture.Height() * scale);
            if (!created) return nullptr;
            cached.copies.push_back(Copy{isWhite, scale, std::move(created), 0});
            found = cached.copies.end() - 1;
        }
        if (found->version != texture.Version()) {
            const std::vector<Color32> pixels = isWhite || scale > 1 ? CopyPixels(texture, isWhite, scale)
                                                                     : std::vector<Color32>{};
            const void* data = pixels.empty() ? texture.Pixels().data() : pixels.data();
            SDL_UpdateTexture(found->texture.get(), nullptr, data,
                              texture.Width() * scale * static_cast<int>(sizeof(Color32)));
            found->version = texture.Version();
        }
        return found->texture.get();
    }

    /// The software renderer stretches slowly: an unrotated quad drawn at a whole multiple of its
    /// source size draws from a blown-up copy instead (same pixels). 1 when that does not apply.
    [[nodiscard]] int WholeScale(const SDL_Rect& source, const SDL_Rect& destination, const QuadStyle& style) const {
        if (!isSoftware || style.rotation != 0.0f || source.w <= 0 || source.h <= 0) return 1;
        if (destination.w % source.w != 0 || destination.w / source.w != destination.h / source.h) return 1;
        if (destination.h % source.h != 0) return 1;
        const int scale = destination.w / source.w;
        return scale >= 2 && scale <= MaxWholeScale ? scale : 1;
    }

    void PruneExpired() {
        std::erase_if(textures, [](const auto& entry) { return entry.second.owner.expired(); });
    }

    [[nodiscard]] bool IsClippedAway() const { return !clips.empty() && (clips.back().w <= 0 || clips.back().h <= 0); }

    void ApplyClip() {
        if (clips.empty()) {
            SDL_RenderSetClipRect(renderer, nullptr);
        } else {
            SDL_RenderSetClipRect(renderer, &clips.back());
        }
    }

    void Blit(SDL_Texture* texture, const SDL_Rect& source, const SDL_Rect& destination, const QuadStyle& style) {
        const SDL_Color tint = ToSdl(style.tint);
        SDL_SetTextureColorMod(texture, tint.r, tint.g, tint.b);
        SDL_SetTextureAlphaMod(texture, tint.a);
        const int flip = (style.isFlippedX ? SDL_FLIP_HORIZONTAL : 0) | (style.isFlippedY ? SDL_FLIP_VERTICAL : 0);
        if (flip == 0 && style.rotation == 0.0f) {
            SDL_RenderCopy(renderer, texture, &source, &destination);
            return;
        }
        const SDL_Point center{RoundEdge(style.pivot.x), RoundEdge(style.pivot.y)};
        SDL_RenderCopyEx(renderer, texture, &source, &destination, static_cast<double>(style.rotation), &center,
                         static_cast<SDL_RendererFlip>(flip));
    }
};

DrawContext::DrawContext(SDL_Renderer* renderer) : impl(std::make_unique<Impl>(renderer)) {}

DrawContext::~DrawContext() = default;

Vec2 DrawContext::PixelSize() const {
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(impl->renderer, &width, &height);
    return {static_cast<float>(width), static_cast<float>(height)};
}

void DrawContext::DrawTexture(const Texture& texture, const Rect& source, const Rect& destination,
                              const QuadStyle& style) {
    if (impl->IsClippedAway() || style.tint.a <= 0.0f) return;
    const SDL_Rect pixels = ToPixels(destination);
    if (pixels.w <= 0 || pixels.h <= 0) return;
    SDL_Rect from = source.width > 0.0f && source.height > 0.0f ? ToPixels(source)
                                                                 : SDL_Rect{0, 0, texture.Width(), texture.Height()};
    const int scale = impl->WholeScale(from, pixels, style);
    SDL_Texture* uploaded = impl->Find(texture, style.isFlashWhite, scale);
    if (!uploaded) return;
    from = {from.x * scale, from.y * scale, from.w * scale, from.h * scale};
    impl->Blit(uploaded, from, pixels, style);
}

void DrawContext::DrawSprite(const Sprite& sprite, const Rect& destination, const QuadStyle& style) {
    if (sprite.texture) DrawTexture(*sprite.texture, sprite.rect, destination, style);
}

void DrawContext::DrawNineSlice(const Texture& texture, const Rect& source, const Border& border,
                                const Rect& destination, const QuadStyle& style, float borderScale) {
    if (impl->IsClippedAway() || style.tint.a <= 0.0f) return;
    const Rect from = source.width > 0.0f && source.height > 0.0f
                          ? source
                          : Rect{0.0f, 0.0f, static_cast<float>(texture.Width()), static_cast<float>(texture.Height())};
    const auto sourceColumns = SliceEdges(from.x, from.width, border.left, border.right);
    const auto sourceRows = SliceEdges(from.y, from.height, border.top, border.bottom);
    const auto columns = SliceEdges(destination.x, destination.width, border.left * borderScale, border.right * borderScale);
    const auto rows = SliceEdges(destination.y, destination.height, border.top * borderScale, border.bottom * borderScale);
    QuadStyle plain = style;
    plain.rotation = 0.0f;
    plain.isFlippedX = false;
    plain.isFlippedY = false;
    for (std::size_t row = 0; row < 3; ++row) {
        for (std::size_t column = 0; column < 3; ++column) {
            const Rect piece{sourceColumns[column], sourceRows[row], sourceColumns[column + 1] - sourceColumns[column],
                             sourceRows[row + 1] - sourceRows[row]};
            if (piece.width <= 0.0f || piece.height <= 0.0f) continue;
            const Rect target = Rect::FromMinMax({columns[column], rows[row]}, {columns[column + 1], rows[row + 1]});
            DrawTexture(texture, piece, target, plain);
        }
    }
}

void DrawContext::DrawSlicedSprite(const Sprite& sprite, const Rect& destination, const QuadStyle& style,
                                   float borderScale) {
    if (!sprite.texture) return;
    if (sprite.border.IsZero()) {
        DrawSprite(sprite, destination, style);
        return;
    }
    DrawNineSlice(*sprite.texture, sprite.rect, sprite.border, destination, style, borderScale);
}

void DrawContext::FillRect(const Rect& rect, Color color) {
    if (impl->IsClippedAway() || color.a <= 0.0f) return;
    const SDL_Rect pixels = ToPixels(rect);
    if (pixels.w <= 0 || pixels.h <= 0) return;
    const SDL_Color bytes = ToSdl(color);
    SDL_SetRenderDrawBlendMode(impl->renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(impl->renderer, bytes.r, bytes.g, bytes.b, bytes.a);
    SDL_RenderFillRect(impl->renderer, &pixels);
}

void DrawContext::DrawMesh(std::span<const MeshVertex> vertices, std::span<const int> indices, const Texture* texture) {
    if (impl->IsClippedAway() || indices.empty()) return;
    const bool isValid = indices.size() % 3 == 0 && std::all_of(indices.begin(), indices.end(), [&](int index) {
        return index >= 0 && static_cast<std::size_t>(index) < vertices.size();
    });
    if (!isValid) {
        log::Warn("render", "mesh dropped: {} indices do not name triangles of {} vertices", indices.size(), vertices.size());
        return;
    }
    std::vector<SDL_Vertex> converted;
    converted.reserve(vertices.size());
    for (const MeshVertex& vertex : vertices) {
        converted.push_back({{vertex.position.x, vertex.position.y}, ToSdl(vertex.color), {vertex.uv.x, vertex.uv.y}});
    }
    SDL_Texture* uploaded = texture ? impl->Find(*texture, false) : nullptr;
    if (uploaded) {
        SDL_SetTextureColorMod(uploaded, 255, 255, 255);
        SDL_SetTextureAlphaMod(uploaded, 255);
    }
    SDL_SetRenderDrawBlendMode(impl->renderer, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(impl->renderer, uploaded, converted.data(), static_cast<int>(converted.size()), indices.data(),
                       static_cast<int>(indices.size()));
}

void DrawContext::PushClip(const Rect& rect) {
    const SDL_Rect pixels = ToPixels(rect);
    impl->clips.push_back(impl->clips.empty() ? pixels : Intersect(impl->clips.back(), pixels));
    impl->ApplyClip();
}

void DrawContext::PopClip() {
    if (impl->clips.empty()) {
        log::Warn("render", "PopClip without a pushed clip ignored");
        return;
    }
    impl->clips.pop_back();
    impl->ApplyClip();
}

std::size_t DrawContext::ClipDepth() const { return impl->clips.size(); }

void DrawContext::BeginFrame() {
    impl->clips.clear();
    impl->ApplyClip();
}

void DrawContext::EndFrame() {
    if (!impl->clips.empty()) {
        log::Warn("render", "{} clips left pushed at the end of the frame; cleared", impl->clips.size());
        impl->clips.clear();
        impl->ApplyClip();
    }
    impl->PruneExpired();
}

}  // namespace engine
