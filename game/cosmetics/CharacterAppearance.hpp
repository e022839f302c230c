#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Color.hpp"
#include "engine/render/Sprite.hpp"

#include "game/cosmetics/Cosmetics.hpp"

#include <array>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {
class SpriteRenderer;
class World;
}  // namespace engine

namespace game {

/// Swaps a character's body-part sprites for the chosen look's sheets and paints the chosen face
/// into the head, after the animation has picked this frame's sprites. Variant sprites and painted
/// heads are made once per World and reused. Off on a headless process.
class CharacterAppearance final : public engine::Component {
public:
    struct FaceRect {
        int x;
        int y;
        int width;
        int height;
    };
    using Pattern = std::array<std::string_view, 11>;

    static constexpr const std::array<std::string_view, 6>& Variants = Cosmetics::Looks;
    static constexpr std::array<std::string_view, 6> Titles{"ORIGINAL", "BROWN HAIR", "BLOND",
                                                            "BANDANA",  "BEARDED",    "REDHEAD"};
    static constexpr const char* PrefKey = Cosmetics::LookPrefKey;
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> Parts{
        {{"Head", "CharHead"}, {"Body", "CharBody"}, {"LegLeft", "CharLegsLeft"}, {"LegRight", "CharLegsRight"}}};
    static constexpr engine::Color32 Skin{248, 204, 139, 255};
    static constexpr int HeadX = 24;
    static constexpr int HeadTop = 16;
    static constexpr int PatternTop = 3;
    static constexpr std::array<FaceRect, 3> DefaultFeatures{{{1, 6, 2, 3}, {8, 6, 3, 3}, {4, 12, 4, 1}}};
    static const std::array<Pattern, 7> FacePatterns;

    /// The device's saved look, clamped to the table.
    [[nodiscard]] static int SavedChoice(engine::World& world);
    static void SetSavedChoice(engine::World& world, int index);
    [[nodiscard]] static engine::Color32 PatternColor(char character);

    void Awake() override;
    void LateUpdate() override;

    void SetVariant(int index);
    void SetFace(int index);
    [[nodiscard]] int Variant() const { return variant; }
    [[nodiscard]] int Face() const { return face; }

    /// The head sheet of the look with the face painted in; none for face 0 or a missing sheet.
    [[nodiscard]] engine::TexturePtr FaceTexture(int variantIndex, int faceIndex, const engine::TexturePtr& baseTex);
    /// The source sprite cut from the current look's sheet, with the face painted for a head; none
    /// when nothing would differ from the source.
    [[nodiscard]] engine::SpritePtr GetVariantSprite(const engine::SpritePtr& original, std::string_view texName,
                                                     int faceIndex);

private:
    /// What every character of a World shares.
    struct Cache {
        std::map<std::pair<int, engine::SpritePtr>, engine::SpritePtr> sprites;
        std::map<std::pair<int, int>, engine::TexturePtr> faceTextures;
        std::map<engine::SpritePtr, engine::SpritePtr> originals;
    };

    [[nodiscard]] Cache& Shared();
    [[nodiscard]] engine::SpritePtr SourceOf(const engine::SpritePtr& sprite);

    int variant = 0;
    int face = 0;
    std::vector<std::pair<engine::Handle<engine::SpriteRenderer>, std::string_view>> renderers;
};

}  // namespace game
