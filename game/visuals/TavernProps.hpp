#pragma once

#include "engine/math/Vector.hpp"
#include "engine/render/Sprite.hpp"

#include <span>
#include <vector>

namespace engine {
class Object;
}

namespace game {

/// The tavern's living lights: flames that loop in the hearth and on the wall torches, each with a
/// flickering glow. Client presentation only: a headless World gets none.
class TavernProps {
public:
    static constexpr const char* HearthFlamesName = "HearthFlames";
    static constexpr const char* HearthGlowName = "HearthGlow";
    static constexpr const char* TorchName = "WallTorch";
    static constexpr const char* TorchFlameName = "TorchFlame";
    static constexpr const char* TorchGlowName = "TorchGlow";
    /// The hearth's flames sit this far above the fireplace's bottom edge (their centre).
    static constexpr float HearthFlamesHeight = 9.5f / 32.0f;

    /// Places the hearth's flames and glow over the fireplace whose bottom centre is `hearth`, and
    /// a torch at each of `torches` (the bottom of its bracket), under `area`.
    static void Build(engine::Object& area, engine::Vec2 hearth, std::span<const engine::Vec2> torches);

    /// The four frames of the hearth's fire (16 × 9 pixels, opaque soot behind the flames).
    [[nodiscard]] static const std::vector<engine::SpritePtr>& HearthFrames();
    /// The four frames of a torch's flame (6 × 8 pixels, pivot at the bottom).
    [[nodiscard]] static const std::vector<engine::SpritePtr>& TorchFrames();
    /// A white oval, opaque toward the centre and fading in four alpha steps, for a tint to colour.
    [[nodiscard]] static engine::SpritePtr Glow(int width, int height);

private:
    static void BuildHearth(engine::Object& area, engine::Vec2 hearth);
    static void BuildTorch(engine::Object& area, engine::Vec2 at);
};

}  // namespace game
