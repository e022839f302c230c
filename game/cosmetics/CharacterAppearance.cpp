/*
 * Redraws a character in a chosen look and face by exchanging sprites each frame after the
 * animation. Awake collects the renderers of the body parts; LateUpdate traces each shown sprite
 * back to its source, asks GetVariantSprite for the replacement and falls back to the source when
 * there is none. GetVariantSprite picks the look's sheet and lets FaceTexture paint the head. The
 * results lie in a cache shared by the characters of a World, so the sprites and textures in it
 * must not be changed for one character.
 */
#include "game/cosmetics/CharacterAppearance.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/Texture.hpp"

#include "game/cosmetics/CharacterSheets.hpp"
#include "game/drop_loot/LootKit.hpp"

#include <algorithm>
#include <memory>
#include <string>

namespace game {
namespace {

constexpr std::string_view HeadPrefix = "CharHead";
constexpr std::string_view Blank = "................";

// FaceTexture indexes the pixels by row * width + column, which stays in range only when the pixel
// count equals width times height.
bool IsReadable(const engine::Texture& texture) {
    return texture.Width() > 0 && texture.Height() > 0 &&
           texture.Pixels().size() == static_cast<std::size_t>(texture.Width()) * static_cast<std::size_t>(texture.Height());
}

}  // namespace

// A character is a colour key for PatternColor and '.' leaves the pixel alone. Column 0 of row 0
// lands at x = HeadX = 24, y = HeadTop + PatternTop = 19 of the sheet. Entry 0 is empty because
// face 0 keeps the head as drawn. SetFace takes its upper limit from this table.
const std::array<CharacterAppearance::Pattern, 7> CharacterAppearance::FacePatterns{{
    {},
    {Blank, Blank, Blank, ".kk.....kkk.....", ".kk.....kkk.....", ".kk.....kkk.....", Blank, Blank, "....k..k........",
     ".....kk.........", Blank},
    {Blank, ".k........k.....", "..k.....kk......", Blank, ".kk.....kkk.....", ".kk.....kkk.....", Blank, Blank,
     ".....kk.........", "....k..k........", Blank},
    {Blank, Blank, Blank, ".kkkkkkkkkkk....", ".kkk....kwkk....", Blank, Blank, Blank, "........k.......",
     ".....kkk........", Blank},
    {Blank, Blank, Blank, ".kk.............", ".kk......k......", ".kk.....k.k.....", Blank, Blank, "....k..k........",
     ".....kk.........", Blank},
    {Blank, Blank, Blank, ".kk.....kkk.....", ".kw.....kwk.....", ".kk.....kkk.....", Blank, ".....kk.........",
     "....krrk........", ".....kk.........", Blank},
    {Blank, "..........x.....", ".........x......", ".kk.....kkk.....", ".kk.....kkk.....", ".kk.....kkk.....",
     "........x.......", ".......x........", Blank, "....kkkk........", Blank},
}};

int CharacterAppearance::SavedChoice(engine::World& world) { return Cosmetics::SavedChoice(world, Cosmetics::Kind::Look); }

void CharacterAppearance::SetSavedChoice(engine::World& world, int index) {
    Cosmetics::SetSavedChoice(world, Cosmetics::Kind::Look, index);
}

engine::Color32 CharacterAppearance::PatternColor(char character) {
    switch (character) {
        case 'k': return {0, 0, 0, 255};
        case 'w': return {255, 255, 255, 255};
        case 'r': return {142, 43, 43, 255};
        case 'p': return {240, 148, 138, 255};
        case 'x': return {181, 80, 74, 255};
        // An unknown key is harmless: the pattern is painted only over Skin pixels, so Skin
        // changes nothing.
        default: return Skin;
    }
}

void CharacterAppearance::Awake() {
    if (LootKit::Headless(GetWorld())) {
        // Without rendering there is nothing to swap; the component is switched off and the
        // renderer list stays empty.
        SetEnabled(false);
        return;
    }
    for (engine::SpriteRenderer* renderer : GetObject().GetAllInChildren<engine::SpriteRenderer>(true)) {
        for (const auto& [part, prefix] : Parts) {
            // The object name must match a part exactly. The stored prefix later serves as the
            // sheet name and as the test for the head.
            if (renderer->GetObject().Name() == part) renderers.emplace_back(renderer, prefix);
        }
    }
}

// Out-of-range numbers are pulled to the nearest entry: with six looks, 9 becomes 5 and -1 becomes
// 0. GetVariantSprite relies on this when it indexes Variants.
void CharacterAppearance::SetVariant(int index) { variant = std::clamp(index, 0, static_cast<int>(Variants.size()) - 1); }

void CharacterAppearance::SetFace(int index) { face = std::clamp(index, 0, static_cast<int>(FacePatterns.size()) - 1); }

void CharacterAppearance::LateUpdate() {
    for (const auto& [handle, prefix] : renderers) {
        engine::SpriteRenderer* renderer = handle.Get();
        if (!renderer || !renderer->sprite) continue;
        // The renderer may still show last frame's replacement if the animation did not set a new
        // sprite, so the work starts from the source.
        const engine::SpritePtr source = SourceOf(renderer->sprite);
        // Only the head gets a face; with face 3, the body and legs ask for face 0 and depend on
        // the look alone.
        const int faceIndex = prefix == HeadPrefix ? face : 0;
        engine::SpritePtr shown = source;
        if (variant > 0 || faceIndex > 0) {
            // Null means that no replacement differs from the source, which then stays. Going back
            // to look 0 and face 0 restores the source the same way.
            if (engine::SpritePtr swapped = GetVariantSprite(source, prefix, faceIndex)) shown = std::move(swapped);
        }
        if (renderer->sprite != shown) renderer->sprite = std::move(shown);
    }
}

CharacterAppearance::Cache& CharacterAppearance::Shared() { return GetWorld().Service<Cache>(); }

// A sprite that is not a known replacement is its own source. Without this lookup a replaced
// sprite would be taken for an original, and a return to look 0 would leave the old look on it.
engine::SpritePtr CharacterAppearance::SourceOf(const engine::SpritePtr& sprite) {
    const auto& originals = Shared().originals;
    const auto found = originals.find(sprite);
    return found == originals.end() ? sprite : found->second;
}

engine::TexturePtr CharacterAppearance::FaceTexture(int variantIndex, int faceIndex, const engine::TexturePtr& baseTex) {
    auto& cached = Shared().faceTextures;
    // baseTex is not part of the key, so a given look and face must come with the same head sheet
    // each time; the first one decides the result.
    const std::pair<int, int> key{variantIndex, faceIndex};
    if (const auto found = cached.find(key); found != cached.end()) return found->second;
    engine::TexturePtr painted;
    if (faceIndex >= 1 && faceIndex < static_cast<int>(FacePatterns.size()) && baseTex) {
        if (!IsReadable(*baseTex)) {
            engine::log::Warn("appearance",
                              "[CharacterAppearance] {0} ist nicht lesbar (Read/Write im Import aktivieren) – Gesicht "
                              "wird nicht gezeigt.",
                              CharacterSheets::Of(GetWorld()).NameOf(baseTex));
        } else {
            std::vector<engine::Color32> pixels = baseTex->Pixels();
            const int width = baseTex->Width();
            // Takes coordinates relative to the face area and gives null outside the sheet, so a
            // small sheet loses part of the face instead of being written out of bounds.
            const auto at = [&](int x, int y) -> engine::Color32* {
                const int column = HeadX + x;
                const int row = HeadTop + y;
                if (column < 0 || column >= width || row < 0 || row >= baseTex->Height()) return nullptr;
                return &pixels[static_cast<std::size_t>(row * width + column)];
            };
            // The drawn eyes and mouth are covered with Skin first. The pattern paints only over
            // Skin, so the old features would otherwise remain and block the new ones. The first
            // rectangle, {1, 6, 2, 3}, clears x 25 to 26 and y 22 to 24.
            for (const FaceRect& feature : DefaultFeatures) {
                for (int y = feature.y; y < feature.y + feature.height; ++y) {
                    for (int x = feature.x; x < feature.x + feature.width; ++x) {
                        if (engine::Color32* pixel = at(x, y)) *pixel = Skin;
                    }
                }
            }
            const Pattern& pattern = FacePatterns[static_cast<std::size_t>(faceIndex)];
            for (int row = 0; row < static_cast<int>(pattern.size()); ++row) {
                const std::string_view line = pattern[static_cast<std::size_t>(row)];
                for (int column = 0; column < 16 && column < static_cast<int>(line.size()); ++column) {
                    const char character = line[static_cast<std::size_t>(column)];
                    if (character == '.') continue;
                    engine::Color32* pixel = at(column, PatternTop + row);
                    // Pixels of another colour, such as hair hanging into the face, stay in front
                    // of the pattern. For face 1, the 'k' at row 3, column 1 goes to x 25, y 22.
                    if (pixel && *pixel == Skin) *pixel = PatternColor(character);
                }
            }
            painted = engine::Texture::FromPixels(width, baseTex->Height(), std::move(pixels));
            CharacterSheets& sheets = CharacterSheets::Of(GetWorld());
            // The painted copy takes over the sheet's name, so a lookup by name treats both alike.
            sheets.SetName(painted, sheets.NameOf(baseTex));
        }
    }
    // Null is stored too, so an unreadable sheet is reported once for each look and face and not
    // every frame.
    cached.emplace(key, painted);
    return painted;
}

engine::SpritePtr CharacterAppearance::GetVariantSprite(const engine::SpritePtr& original, std::string_view texName,
                                                        int faceIndex) {
    if (!original || !original->texture) return nullptr;
    // Guards against a part that shows a sprite from some other sheet: its texture does not carry
    // the expected name, and the sprite is left as it is.
    if (!CharacterSheets::Of(GetWorld()).NameOf(original->texture).starts_with(texName)) return nullptr;
    Cache& shared = Shared();
    // Look and face share one number: look 2 with face 3 gives 203. This stays unambiguous as long
    // as there are fewer than 100 faces.
    const std::pair<int, engine::SpritePtr> key{faceIndex + 100 * variant, original};
    if (const auto found = shared.sprites.find(key); found != shared.sprites.end()) return found->second;
    engine::TexturePtr texture = original->texture;
    if (variant > 0) {
        const std::string path =
            "Characters/" + std::string(Variants[static_cast<std::size_t>(variant)]) + "/" + std::string(texName);
        // When the look has no sheet for this part, the original texture stays and can still
        // receive a face.
        if (engine::TexturePtr sheet = CharacterSheets::Of(GetWorld()).Texture(GetWorld(), path)) texture = sheet;
    }
    if (faceIndex > 0) {
        if (engine::TexturePtr painted = FaceTexture(variant, faceIndex, texture)) texture = painted;
    }
    engine::SpritePtr made;
    if (texture != original->texture) {
        // The copy keeps the frame rectangle and pivot of the original, so a look's sheet must
        // have the same frame layout as the base sheet.
        auto sprite = std::make_shared<engine::Sprite>(*original);
        sprite->texture = texture;
        sprite->name = "var_" + original->name;
        made = sprite;
        // SourceOf needs this way back from the replacement to the original.
        shared.originals.emplace(made, original);
    }
    // A null result is kept as well, so the sheets are not searched again in the next frame.
    shared.sprites.emplace(key, made);
    return made;
}

}  // namespace game
