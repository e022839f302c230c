#pragma once

#include "engine/math/Vector.hpp"
#include "engine/render/Sprite.hpp"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class World;
}

namespace game {

/// The character sheets of assets/Characters, drawn as rows of characters: each part a strip of
/// 64 x 64 frames facing left (two idle frames, then four walk frames; the head one frame). One
/// per World (a service); sheets are loaded once and kept for its life, a missing one too.
class CharacterSheets {
public:
    static constexpr int FrameSize = 64;
    static constexpr int IdleFrames = 2;
    static constexpr int WalkFrames = 4;
    static constexpr float PixelsPerUnit = 32.0f;
    /// The feet stand on the object's position.
    static constexpr engine::Vec2 Pivot{0.5f, 0.2f};

    struct Frames {
        std::vector<engine::SpritePtr> idle;
        std::vector<engine::SpritePtr> walk;
    };

    [[nodiscard]] static CharacterSheets& Of(engine::World& world);

    /// The texture at the resource path ("Characters/CharHead"), named after its last part; null
    /// when the file is missing or cannot be read.
    [[nodiscard]] engine::TexturePtr Texture(engine::World& world, std::string_view resourcePath);
    /// The base sheet's frames of the part prefix ("CharBody"); empty lists when it is missing. A
    /// sheet of one frame gives that frame for standing and walking.
    [[nodiscard]] const Frames& FramesOf(engine::World& world, std::string_view prefix);

    /// The name a texture of this World was given ("CharHead"); empty for any other.
    [[nodiscard]] const std::string& NameOf(const engine::TexturePtr& texture) const;
    void SetName(const engine::TexturePtr& texture, std::string name);

private:
    /// Named textures are kept alive by these caches and the looks' caches for the World's life.
    std::map<const engine::Texture*, std::string> names;
    std::map<std::string, engine::TexturePtr, std::less<>> textures;
    std::map<std::string, Frames, std::less<>> frames;
};

}  // namespace game
