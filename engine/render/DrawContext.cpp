/*
 * Turns quads, panels and fills in float coordinates into whole-pixel SDL draws, or blends quads
 * and panels on the CPU when the target's pixels are in memory. A quad goes through Prepare, which
 * picks a ready-scaled or flipped copy of its texture, then through Draw, which chooses how to put
 * it down. Nine-slice panels are composed into a cached texture first where the renderer allows
 * it. These paths share the clip stack and the active renderer, copies and surface, which
 * BeginLayer redirects and EndLayer puts back. EndFrame closes the counts and frees stale panels.
 */
#include "engine/render/DrawContext.hpp"

#include "engine/log/Log.hpp"
#include "engine/render/PixelBlend.hpp"
#include "engine/render/SoftwareLayer.hpp"
#include "engine/render/TextureCopies.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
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
    // The size is the difference of rounded edges, not a rounded width: x 10.4 with width 5.2
    // spans 10 to 16, so it is 6 wide, and a neighbour starting at 15.6 begins at 16.
    return {left, top, RoundEdge(rect.x + rect.width) - left, RoundEdge(rect.y + rect.height) - top};
}

SDL_Rect Intersect(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect result{0, 0, 0, 0};
    if (SDL_IntersectRect(&a, &b, &result) == SDL_TRUE) return result;
    // No overlap gives a rectangle without size, which IsClippedAway recognises, so draws under it
    // are skipped.
    return {a.x, a.y, 0, 0};
}

/// Where the three slices of one axis begin and end: borders keep their size times scale, and
/// shrink in proportion when they do not fit.
std::array<float, 4> SliceEdges(float start, float length, float first, float last) {
    // Borders of 12 and 8 on a length of 10 are halved to 6 and 4: the two inner edges meet at
    // start + 6 and the middle slice is empty. The test for a positive total keeps the division
    // from dividing by zero.
    const float total = first + last;
    if (total > length && total > 0.0f) {
        first *= length / total;
        last *= length / total;
    }
    return {start, start + first, start + length - last, start + length};
}

// Blown-up copies cost memory: a copy would hold more pixels than this (16 MB), the renderer
// stretches instead. Small pictures drawn large (a vignette of 80 x 45 over the whole screen) are
// blown up: the software renderer's stretched blend of a full screen costs milliseconds.
constexpr std::int64_t MaxBlownPixels = 2048 * 2048;

// A composed panel no draw asked for in this many frames is freed.
constexpr std::uint64_t PanelKeepFrames = 120;

// SDL_Rect has no equality operator, so the four fields are compared one by one.
bool SameRects(const std::array<SDL_Rect, 9>& a, const std::array<SDL_Rect, 9>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), [](const SDL_Rect& left, const SDL_Rect& right) {
        return left.x == right.x && left.y == right.y && left.w == right.w && left.h == right.h;
    });
}

/// A nine-slice panel as drawn: each piece's source in texture pixels and its place relative to
/// the panel's top-left corner. Panels with equal keys have equal pixels.
struct PanelKey {
    // Only the address is compared. Whether it still means the same picture is settled by the
    // owner and version stored in the Panel. The tint is not part of the key, so panels that
    // differ only in tint share one composition.
    const Texture* texture = nullptr;
    bool isWhite = false;
    int width = 0;
    int height = 0;
    std::array<SDL_Rect, 9> sources{};
    std::array<SDL_Rect, 9> pieces{};

    bool operator==(const PanelKey& other) const {
        return texture == other.texture && isWhite == other.isWhite && width == other.width &&
               height == other.height && SameRects(sources, other.sources) && SameRects(pieces, other.pieces);
    }
};

// Hashes the fields that PanelKey compares, so equal keys get equal hashes. Multiplying after each
// xor makes the order count: width and height swapped do not simply cancel out. Collisions are
// settled by operator==.
struct PanelKeyHash {
    std::size_t operator()(const PanelKey& key) const {
        std::size_t hash = std::hash<const Texture*>{}(key.texture) ^ (key.isWhite ? 0x9e3779b9U : 0U);
        auto mix = [&hash](int value) { hash = (hash ^ static_cast<std::size_t>(value)) * 1099511628211ULL; };
        mix(key.width);
        mix(key.height);
        for (std::size_t i = 0; i < key.pieces.size(); ++i) {
            for (const SDL_Rect* rect : {&key.sources[i], &key.pieces[i]}) {
                mix(rect->x);
                mix(rect->y);
                mix(rect->w);
                mix(rect->h);
            }
        }
        return hash;
    }
};

}  // namespace

// The state behind DrawContext and the steps its draws share. It keeps two sets of drawing
// handles: renderer, screen and copies stay those of the screen, while active, activeCopies and
// activeSurface follow the layer being drawn.
struct DrawContext::Impl {
    // A composed panel with what is needed to tell whether it is still right: the texture it came
    // from, that texture's version and the last frame that asked for it.
    struct Panel {
        std::weak_ptr<const Texture> owner;
        std::uint64_t version = 0;
        std::uint64_t lastFrame = 0;
        TextureCopies::Handle texture;
        std::vector<Color32> pixels;  ///< read back for blending on the CPU
        std::vector<RowSpan> spans;
    };

    // Neither the renderer nor the screen surface is freed here; both must outlive this object,
    // whose textures belong to the renderer.
    SDL_Renderer* renderer;
    SDL_Surface* screen;  ///< the software target's pixels, when we may blend into them
    bool isSoftware = false;
    bool canTarget = false;
    TextureCopies copies;
    std::unordered_map<PanelKey, Panel, PanelKeyHash> panels;
    // Entries are stored already intersected with the one below, so the last is the whole clip in
    // force and popping it restores the former one.
    std::vector<SDL_Rect> clips;
    std::uint64_t frame = 0;
    DrawCounts counting;
    DrawCounts lastFrameCounts;
    // Compared by address only and never read through, so it may outlive the texture.
    const Texture* lastTexture = nullptr;
    TextureCopies::Handle layer;                   ///< with a screen renderer that draws into textures
    std::unique_ptr<SoftwareLayer> softwareLayer;  ///< with a screen surface
    // Where draws go now: the screen, the layer texture (target) or the software layer.
    SDL_Renderer* active;
    TextureCopies* activeCopies;
    SDL_Surface* activeSurface;
    SDL_Texture* target = nullptr;
    std::vector<Color32> scaledRow;  ///< one row of sampled pixels for stretched blends

    Impl(SDL_Renderer* drawn, SDL_Surface* pixels)
        : renderer(drawn), screen(pixels), copies(drawn), active(drawn), activeCopies(&copies), activeSurface(pixels) {
        SDL_RendererInfo info;
        // If the query fails the renderer counts as not software, and scaling and flipping are
        // left to it.
        isSoftware = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        canTarget = SDL_RenderTargetSupported(renderer) == SDL_TRUE;
    }

    /// The software renderer stretches slowly: an unrotated quad drawn at a whole multiple of its
    /// source size draws from a blown-up copy instead (same pixels). 1 when that does not apply.
    [[nodiscard]] int WholeScale(const Texture& texture, const SDL_Rect& source, const SDL_Rect& destination,
                                 const QuadStyle& style) const {
        // Testing the source size first keeps the remainders below from dividing by zero.
        if (!isSoftware || style.rotation != 0.0f || source.w <= 0 || source.h <= 0) return 1;
        // Both axes must grow by the same whole factor: 16 x 16 onto 48 x 48 gives 3. Onto 48 x 50
        // the integer quotients still agree at 3, and the remainder of the height in the next test
        // rejects it.
        if (destination.w % source.w != 0 || destination.w / source.w != destination.h / source.h) return 1;
        if (destination.h % source.h != 0) return 1;
        const int scale = destination.w / source.w;
        // The copy holds the whole texture, not just the source, so the limit is taken on that:
        // 256 x 256 at 3 is 589,824 pixels and passes, 1024 x 1024 at 3 is over nine million and
        // is stretched. The 64-bit products keep large textures from overflowing.
        const std::int64_t blownPixels = static_cast<std::int64_t>(texture.Width()) * scale *
                                         static_cast<std::int64_t>(texture.Height()) * scale;
        return scale >= 2 && blownPixels <= MaxBlownPixels ? scale : 1;
    }

    /// The copy to draw from and the source on it. The software renderer also flips slowly: an
    /// unrotated flipped quad at a whole multiple of its source size draws from a flipped copy
    /// (stretching other sizes before or after the flip picks different pixels).
    TextureCopies::Found Prepare(TextureCopies& from, const Texture& texture, SDL_Rect& source,
                                 const SDL_Rect& destination, QuadStyle& style) {
        TextureVariant variant{style.isFlashWhite, false, false, WholeScale(texture, source, destination, style)};
        // Looser than WholeScale: the axes may have different multiples and the size limit does
        // not count, so 16 x 16 drawn at 32 x 48 uses a flipped copy at scale 1.
        const bool isWholeMultiple = source.w > 0 && source.h > 0 && destination.w % source.w == 0 &&
                                     destination.h % source.h == 0;
        if (isSoftware && style.rotation == 0.0f && isWholeMultiple) {
            variant.isFlippedX = style.isFlippedX;
            variant.isFlippedY = style.isFlippedY;
            // The copy is already flipped; leaving the flags set would turn it back in Blit and
            // also rule out blending on the CPU.
            style.isFlippedX = false;
            style.isFlippedY = false;
        }
        const TextureCopies::Found uploaded = from.Find(texture, variant);
        const int scale = variant.scale;
        // The source moves along with the copy. On a texture 64 wide at scale 2, x 8 and width 16
        // become 16 and 32; mirrored, the same pixels start at 128 - 16 - 32 = 80.
        source = {source.x * scale, source.y * scale, source.w * scale, source.h * scale};
        if (variant.isFlippedX) source.x = texture.Width() * scale - source.x - source.w;
        if (variant.isFlippedY) source.y = texture.Height() * scale - source.y - source.h;
        return uploaded;
    }

    void Prune() {
        copies.Prune();
        if (softwareLayer) softwareLayer->Copies().Prune();
        // EndFrame raises frame before this runs, so a panel last asked for in frame 10 goes when
        // frame reaches 131. lastFrame is never ahead of frame, so the unsigned difference cannot
        // wrap.
        std::erase_if(panels, [this](const auto& entry) {
            return entry.second.owner.expired() || frame - entry.second.lastFrame > PanelKeepFrames;
        });
    }

    // An empty stack means no clip at all, while an empty rectangle on top means nothing can show.
    [[nodiscard]] bool IsClippedAway() const { return !clips.empty() && (clips.back().w <= 0 || clips.back().h <= 0); }

    // Must run after a change to the stack or to the render target, because SDL holds its own clip
    // for the target in use.
    void ApplyClip() {
        if (clips.empty()) {
            SDL_RenderSetClipRect(active, nullptr);
        } else {
            SDL_RenderSetClipRect(active, &clips.back());
        }
    }

    void Count(const Texture* texture) {
        ++counting.drawCalls;
        // Textures A, A, B, A make four draw calls and three state changes. The first draw is
        // tested separately because a fill has a null texture, which equals the value lastTexture
        // starts a frame with.
        if (counting.drawCalls == 1 || texture != lastTexture) ++counting.stateChanges;
        lastTexture = texture;
    }

    static void Blit(SDL_Renderer* onto, SDL_Texture* texture, const SDL_Rect& source, const SDL_Rect& destination,
                     const QuadStyle& style) {
        const SDL_Color tint = ToSdl(style.tint);
        // Tint and alpha stay on the SDL texture, which other draws share, so they are set before
        // each copy rather than assumed.
        SDL_SetTextureColorMod(texture, tint.r, tint.g, tint.b);
        SDL_SetTextureAlphaMod(texture, tint.a);
        const int flip = (style.isFlippedX ? SDL_FLIP_HORIZONTAL : 0) | (style.isFlippedY ? SDL_FLIP_VERTICAL : 0);
        if (flip == 0 && style.rotation == 0.0f) {
            SDL_RenderCopy(onto, texture, &source, &destination);
            return;
        }
        // SDL takes the turning point relative to the destination's top-left corner, not to the
        // target.
        const SDL_Point center{RoundEdge(style.pivot.x), RoundEdge(style.pivot.y)};
        SDL_RenderCopyEx(onto, texture, &source, &destination, static_cast<double>(style.rotation), &center,
                         static_cast<SDL_RendererFlip>(flip));
    }

    /// SDL's software renderer blends slowly; an unscaled, unturned quad onto our own target
    /// surface is blended here instead.
    [[nodiscard]] bool CanBlendDirectly(const SDL_Rect& source, const SDL_Rect& destination, const QuadStyle& style,
                                        int width, int height) const {
        // Equal sizes allow a pixel-for-pixel blend, and the bounds keep the reads inside the
        // copy. A layer texture as target rules this out, because its pixels are not those of
        // activeSurface.
        return activeSurface && !target && style.rotation == 0.0f && !style.isFlippedX && !style.isFlippedY &&
               source.w == destination.w && source.h == destination.h && source.x >= 0 && source.y >= 0 &&
               source.x + source.w <= width && source.y + source.h <= height;
    }

    [[nodiscard]] static PixelArea AreaOf(SDL_Surface* surface) {
        // SDL gives the pitch in bytes and rows may be padded, so the stride comes from it and not
        // from the width: 2560 bytes are 640 pixels. This needs a surface with four bytes a pixel.
        return {static_cast<Color32*>(surface->pixels), surface->w, surface->h,
                surface->pitch / static_cast<int>(sizeof(Color32))};
    }

    void BlendDirectly(const PixelSource& pixels, const SDL_Rect& source, const SDL_Rect& destination, Color tint) {
        // SDL queues its draws. Without the flush, earlier ones would run after these pixels are
        // written and cover them.
        SDL_RenderFlush(active);
        const PixelArea area = AreaOf(activeSurface);
        // SDL's clip has no hold over direct writes, so the clip in force is handed to the blend;
        // without one it is the whole area.
        const PixelRect clip = clips.empty() ? PixelRect{0, 0, area.width, area.height}
                                             : PixelRect{clips.back().x, clips.back().y, clips.back().w, clips.back().h};
        const Color32 bytes = Color32::FromColor(tint);
        BlendPixels(pixels, source.x, source.y, area, {destination.x, destination.y, destination.w, destination.h}, clip,
                    bytes);
    }

    /// A stretched quad (not turned or flipped) onto our own target surface is blended here too:
    /// the software renderer's scaled blend costs several times ours.
    [[nodiscard]] bool CanBlendScaled(const SDL_Rect& source, const QuadStyle& style, int width, int height) const {
        // Unlike the unscaled case the sizes may differ, but the source must not be empty, since
        // the blend samples from it.
        return activeSurface && !target && style.rotation == 0.0f && !style.isFlippedX && !style.isFlippedY &&
               source.w > 0 && source.h > 0 && source.x >= 0 && source.y >= 0 && source.x + source.w <= width &&
               source.y + source.h <= height;
    }

    void BlendScaled(const PixelSource& pixels, const SDL_Rect& source, const SDL_Rect& destination, Color tint) {
        SDL_RenderFlush(active);
        const PixelArea area = AreaOf(activeSurface);
        const PixelRect clip = clips.empty() ? PixelRect{0, 0, area.width, area.height}
                                             : PixelRect{clips.back().x, clips.back().y, clips.back().w, clips.back().h};
        // scaledRow is working space kept between calls, so a stretched draw need not allocate a
        // row anew.
        BlendScaledPixels(pixels, {source.x, source.y, source.w, source.h}, area,
                          {destination.x, destination.y, destination.w, destination.h}, clip, Color32::FromColor(tint),
                          scaledRow);
    }

    void Draw(const TextureCopies::Found& found, const SDL_Rect& source, const SDL_Rect& destination,
              const QuadStyle& style) {
        // Tries the unscaled blend, then the stretched one, and leaves the rest to SDL. A copy
        // that could not be made is skipped, and one without CPU pixels goes straight to Blit.
        if (!found.texture) return;
        if (found.pixels.pixels && CanBlendDirectly(source, destination, style, found.width, found.height)) {
            BlendDirectly(found.pixels, source, destination, style.tint);
            return;
        }
        if (found.pixels.pixels && CanBlendScaled(source, style, found.width, found.height)) {
            BlendScaled(found.pixels, source, destination, style.tint);
            return;
        }
        Blit(active, found.texture, source, destination, style);
    }

    /// Draws the pieces once into a texture of the panel's size, replacing what is there.
    bool Compose(const Texture& texture, const PanelKey& key, Panel& panel) {
        // A panel whose picture changed keeps its texture: the size is part of the key, so it
        // still fits.
        if (!panel.texture) panel.texture = TextureCopies::Create(renderer, key.width, key.height, true);
        if (!panel.texture || SDL_SetRenderTarget(renderer, panel.texture.get()) != 0) return false;
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        // Cleared to transparent, so an unfilled centre or a missing border lets the background
        // through.
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
        SDL_RenderClear(renderer);
        const QuadStyle plain{.isFlashWhite = key.isWhite};
        for (std::size_t i = 0; i < key.pieces.size(); ++i) {
            if (key.pieces[i].w <= 0 || key.pieces[i].h <= 0) continue;
            SDL_Rect source = key.sources[i];
            QuadStyle style = plain;
            const TextureCopies::Found uploaded = Prepare(copies, texture, source, key.pieces[i], style);
            if (!uploaded.texture) continue;
            // Pieces are copied with their alpha, not blended. White at alpha 128 blended onto the
            // clear texture would be stored as grey 128, then lose half its brightness again when
            // the panel is drawn.
            SDL_SetTextureBlendMode(uploaded.texture, SDL_BLENDMODE_NONE);
            Blit(renderer, uploaded.texture, source, key.pieces[i], style);
            // The copy is shared with ordinary quads, which need blending back on.
            SDL_SetTextureBlendMode(uploaded.texture, SDL_BLENDMODE_BLEND);
        }
        panel.pixels.clear();
        panel.spans.clear();
        // The pixels must be read while the panel is still the render target. They are also what
        // reaches a software layer, whose own renderer cannot draw a texture belonging to the
        // screen's.
        if (screen) {
            panel.pixels.resize(static_cast<std::size_t>(key.width) * static_cast<std::size_t>(key.height));
            SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, panel.pixels.data(),
                                 key.width * static_cast<int>(sizeof(Color32)));
            panel.spans = VisibleSpans(panel.pixels.data(), key.width, key.height);
        }
        SDL_SetRenderTarget(renderer, target);
        // With a software layer active the clips are in that layer's coordinates and must not be
        // set on the screen's renderer.
        if (active == renderer) ApplyClip();
        // A texture that no shared_ptr holds leaves the owner expired, so its panel is composed
        // again on each draw.
        panel.owner = texture.weak_from_this();
        panel.version = texture.Version();
        return true;
    }

    /// The composed panel for key, drawn again only when its texture changed; nothing when the
    /// renderer cannot draw into textures.
    TextureCopies::Found FindPanel(const Texture& texture, const PanelKey& key) {
        if (!canTarget) return {};
        // Adds an empty entry for a new key; a failed composition removes it again, and the caller
        // then draws piece by piece.
        Panel& panel = panels[key];
        panel.lastFrame = frame;
        // A live owner of a panel keyed by this address is this texture.
        const bool isCurrent = panel.texture && !panel.owner.expired() && panel.version == texture.Version();
        if (!isCurrent && !Compose(texture, key, panel)) {
            panels.erase(key);
            return {};
        }
        // These point into the panel's own vectors, so the result is good only until the panel is
        // composed again or erased.
        const PixelSource pixels{panel.pixels.empty() ? nullptr : panel.pixels.data(), key.width, panel.spans.data()};
        return {panel.texture.get(), pixels, key.width, key.height};
    }
};

DrawContext::DrawContext(SDL_Renderer* renderer, SDL_Surface* screen) : impl(std::make_unique<Impl>(renderer, screen)) {}

// Defined here because destroying the unique_ptr needs the complete Impl.
DrawContext::~DrawContext() = default;

Vec2 DrawContext::PixelSize() const {
    int width = 0;
    int height = 0;
    // While a layer is open this is the layer's size, whether it is a texture or in memory, so
    // drawables lay themselves out for it.
    if (impl->target) {
        SDL_QueryTexture(impl->target, nullptr, nullptr, &width, &height);
    } else {
        SDL_GetRendererOutputSize(impl->active, &width, &height);
    }
    return {static_cast<float>(width), static_cast<float>(height)};
}

void DrawContext::DrawTexture(const Texture& texture, const Rect& source, const Rect& destination,
                              const QuadStyle& style) {
    // Invisible quads return before Count, so they do not appear in the draw counts.
    if (impl->IsClippedAway() || style.tint.a <= 0.0f) return;
    const SDL_Rect pixels = ToPixels(destination);
    if (pixels.w <= 0 || pixels.h <= 0) return;
    // A source without area stands for the whole texture.
    SDL_Rect from = source.width > 0.0f && source.height > 0.0f ? ToPixels(source)
                                                                 : SDL_Rect{0, 0, texture.Width(), texture.Height()};
    impl->Count(&texture);
    QuadStyle drawn = style;
    // Draw takes from and drawn by reference, so it sees the source and flags that Prepare has
    // rewritten, whatever the order of the arguments.
    impl->Draw(impl->Prepare(*impl->activeCopies, texture, from, pixels, drawn), from, pixels, drawn);
}

void DrawContext::DrawSprite(const Sprite& sprite, const Rect& destination, const QuadStyle& style) {
    if (sprite.texture) DrawTexture(*sprite.texture, sprite.rect, destination, style);
}

void DrawContext::DrawNineSlice(const Texture& texture, const Rect& source, const Border& border,
                                const Rect& destination, const QuadStyle& style, float borderScale, bool fillCenter) {
    constexpr std::size_t Centre = 4;
    if (impl->IsClippedAway() || style.tint.a <= 0.0f) return;
    const SDL_Rect outer = ToPixels(destination);
    if (outer.w <= 0 || outer.h <= 0) return;
    const Rect from = source.width > 0.0f && source.height > 0.0f
                          ? source
                          : Rect{0.0f, 0.0f, static_cast<float>(texture.Width()), static_cast<float>(texture.Height())};
    // borderScale applies only to the destination. A border of 8 in a source 24 wide cuts it at 0,
    // 8, 16 and 24; at scale 2 on a panel 100 wide at 0, the drawn cuts are 0, 16, 84 and 100.
    const auto sourceColumns = SliceEdges(from.x, from.width, border.left, border.right);
    const auto sourceRows = SliceEdges(from.y, from.height, border.top, border.bottom);
    const auto columns = SliceEdges(destination.x, destination.width, border.left * borderScale, border.right * borderScale);
    const auto rows = SliceEdges(destination.y, destination.height, border.top * borderScale, border.bottom * borderScale);
    PanelKey key{&texture, style.isFlashWhite, outer.w, outer.h, {}, {}};
    for (std::size_t row = 0; row < 3; ++row) {
        for (std::size_t column = 0; column < 3; ++column) {
            const Rect piece{sourceColumns[column], sourceRows[row], sourceColumns[column + 1] - sourceColumns[column],
                             sourceRows[row + 1] - sourceRows[row]};
            // Skipped pieces keep their zero rectangles in the key, which Compose and the loop
            // below pass over.
            if (piece.width <= 0.0f || piece.height <= 0.0f) continue;
            if (row * 3 + column == Centre && !fillCenter) continue;
            // Rounded at its real place, so pieces meet without gaps, then made relative to the
            // panel: one that moves by whole pixels finds the same key again.
            SDL_Rect target = ToPixels(Rect::FromMinMax({columns[column], rows[row]}, {columns[column + 1], rows[row + 1]}));
            target.x -= outer.x;
            target.y -= outer.y;
            key.sources[row * 3 + column] = ToPixels(piece);
            key.pieces[row * 3 + column] = target;
        }
    }
    // The composed pixels already hold the white flash, so only the tint is passed on with them.
    QuadStyle plain{.tint = style.tint};
    const TextureCopies::Found panel = impl->FindPanel(texture, key);
    if (panel.texture) {
        impl->Draw(panel, {0, 0, outer.w, outer.h}, outer, plain);
        return;
    }
    // Without a composed panel the flash has to come from the copy used for each piece.
    plain.isFlashWhite = style.isFlashWhite;
    for (std::size_t i = 0; i < key.pieces.size(); ++i) {
        const SDL_Rect& piece = key.pieces[i];
        if (piece.w <= 0 || piece.h <= 0) continue;
        // Back from panel coordinates to those of the target.
        const SDL_Rect placed{piece.x + outer.x, piece.y + outer.y, piece.w, piece.h};
        SDL_Rect pieceSource = key.sources[i];
        QuadStyle drawn = plain;
        impl->Draw(impl->Prepare(*impl->activeCopies, texture, pieceSource, placed, drawn), pieceSource, placed, drawn);
    }
}

void DrawContext::DrawSlicedSprite(const Sprite& sprite, const Rect& destination, const QuadStyle& style,
                                   float borderScale, bool fillCenter) {
    if (!sprite.texture) return;
    // Without borders there is nothing to slice: a plain quad avoids caching a panel, and
    // borderScale and fillCenter have no effect.
    if (sprite.border.IsZero()) {
        DrawSprite(sprite, destination, style);
        return;
    }
    DrawNineSlice(*sprite.texture, sprite.rect, sprite.border, destination, style, borderScale, fillCenter);
}

void DrawContext::FillRect(const Rect& rect, Color color) {
    if (impl->IsClippedAway() || color.a <= 0.0f) return;
    const SDL_Rect pixels = ToPixels(rect);
    if (pixels.w <= 0 || pixels.h <= 0) return;
    impl->Count(nullptr);
    const SDL_Color bytes = ToSdl(color);
    // Set for each fill, because Compose and BeginLayer leave the renderer's draw mode at NONE.
    SDL_SetRenderDrawBlendMode(impl->active, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(impl->active, bytes.r, bytes.g, bytes.b, bytes.a);
    SDL_RenderFillRect(impl->active, &pixels);
}

void DrawContext::DrawMesh(std::span<const MeshVertex> vertices, std::span<const int> indices, const Texture* texture) {
    if (impl->IsClippedAway() || indices.empty()) return;
    // One bad index drops the whole mesh, since SDL would read past the vertices. With 4 vertices
    // index 4 fails, and so does a list of 7 indices.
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
        // Positions keep their fractions here, unlike quads, whose edges are rounded.
        converted.push_back({{vertex.position.x, vertex.position.y}, ToSdl(vertex.color), {vertex.uv.x, vertex.uv.y}});
    }
    impl->Count(texture);
    SDL_Texture* uploaded = texture ? impl->activeCopies->Find(*texture, {}).texture : nullptr;
    if (uploaded) {
        // Clears the tint an earlier quad may have left on the shared copy; a mesh takes its
        // colours from its vertices.
        SDL_SetTextureColorMod(uploaded, 255, 255, 255);
        SDL_SetTextureAlphaMod(uploaded, 255);
    }
    SDL_SetRenderDrawBlendMode(impl->active, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(impl->active, uploaded, converted.data(), static_cast<int>(converted.size()), indices.data(),
                       static_cast<int>(indices.size()));
}

void DrawContext::PushClip(const Rect& rect) {
    const SDL_Rect pixels = ToPixels(rect);
    // A nested clip can only shrink: 50 to 150 inside 0 to 100 leaves 50 to 100.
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

// The totals as of the last EndFrame, so they hold still while the current frame is being counted.
DrawContext::DrawCounts DrawContext::LastFrameCounts() const { return impl->lastFrameCounts; }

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
    // Raised before Prune, so ages are measured from the frame about to start.
    ++impl->frame;
    impl->lastFrameCounts = impl->counting;
    impl->counting = {};
    impl->lastTexture = nullptr;
    impl->Prune();
}

bool DrawContext::BeginLayer(int width, int height, Color32 background) {
    // Layers do not nest: active differs from renderer inside a software layer, and target is set
    // inside a texture layer. On false nothing is redirected and draws go where they went before.
    if (impl->active != impl->renderer || impl->target || width <= 0 || height <= 0) return false;
    if (impl->screen) {
        // In memory, so that quads can be blended into it and it can be blown up without copies.
        SoftwareLayer* layer = impl->softwareLayer.get();
        // Kept between frames while the size stays the same, together with its texture copies;
        // another size replaces both.
        if (!layer || layer->Width() != width || layer->Height() != height) {
            impl->softwareLayer = SoftwareLayer::Create(width, height);
            layer = impl->softwareLayer.get();
        }
        if (!layer) return false;
        impl->active = layer->Renderer();
        impl->activeCopies = &layer->Copies();
        impl->activeSurface = layer->Surface();
    } else {
        if (!impl->canTarget) return false;
        int layerWidth = 0;
        int layerHeight = 0;
        if (impl->layer) SDL_QueryTexture(impl->layer.get(), nullptr, nullptr, &layerWidth, &layerHeight);
        // Without a layer texture the sizes are still 0, so the first use creates one here as
        // well.
        if (layerWidth != width || layerHeight != height) {
            impl->layer = TextureCopies::Create(impl->renderer, width, height, true);
        }
        if (!impl->layer || SDL_SetRenderTarget(impl->renderer, impl->layer.get()) != 0) {
            // Dropped on failure, so the next call starts with a new texture.
            impl->layer.reset();
            return false;
        }
        impl->target = impl->layer.get();
    }
    // Clips pushed before the layer are in the outer target's pixels, so they are discarded;
    // EndLayer does not bring them back.
    impl->clips.clear();
    impl->ApplyClip();
    SDL_SetRenderDrawBlendMode(impl->active, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(impl->active, background.r, background.g, background.b, background.a);
    SDL_RenderClear(impl->active);
    return true;
}

void DrawContext::EndLayer(int scale) {
    impl->clips.clear();
    if (impl->active != impl->renderer) {
        // Queued layer draws must reach the surface before its pixels are read below.
        SDL_RenderFlush(impl->active);
        impl->active = impl->renderer;
        impl->activeCopies = &impl->copies;
        impl->activeSurface = impl->screen;
        impl->ApplyClip();
        // Draws queued earlier on the screen must land before the layer is written over them, or
        // they would end up on top of it.
        SDL_RenderFlush(impl->renderer);
        const SDL_Surface* layer = impl->softwareLayer->Surface();
        BlowUpPixels(static_cast<const Color32*>(layer->pixels), layer->w, layer->h, scale, Impl::AreaOf(impl->screen));
        return;
    }
    if (!impl->target) return;
    impl->target = nullptr;
    // The layer has to stop being the target before it can be drawn from.
    SDL_SetRenderTarget(impl->renderer, nullptr);
    impl->ApplyClip();
    int width = 0;
    int height = 0;
    SDL_QueryTexture(impl->layer.get(), nullptr, nullptr, &width, &height);
    // Copied as it is: blending would let the screen show through wherever the layer's alpha is
    // below full.
    SDL_SetTextureBlendMode(impl->layer.get(), SDL_BLENDMODE_NONE);
    // A layer of 320 x 180 at scale 4 covers 1280 x 720 from the top-left corner.
    const SDL_Rect destination{0, 0, width * scale, height * scale};
    SDL_RenderCopy(impl->renderer, impl->layer.get(), nullptr, &destination);
}

}  // namespace engine
