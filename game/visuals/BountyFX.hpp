#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Color.hpp"
#include "engine/render/Sprite.hpp"

#include <array>

namespace engine {
class SpriteRenderer;
class World;
}  // namespace engine

namespace game {

class LobbyPlayer;
class UIPlayerName;

/// Marks the match's bounty holder: a bobbing pixel crown over the name plate, a pulsing gold glow
/// at the feet and rising gold sparks. Clients only; reads the lobby record's bounty flag.
class BountyFX final : public engine::Component {
public:
    static constexpr engine::Color Gold{1.0f, 200 / 255.0f, 60 / 255.0f, 1.0f};
    static constexpr std::array<const char*, 9> CrownRows{
        "......O......", ".O...OYO...O.", "OYO..OYO..OYO", "OYYO.OYO.OYYO", "OYYYOYYYOYYYO",
        "OYYYYYRYYYYYO", "ODYYYYYYYYYDO", ".ODDDDDDDDDO.", "..OOOOOOOOO.."};

    /// Holds the bounty, is in a match and alive.
    [[nodiscard]] static bool Active(const LobbyPlayer* player);
    /// The crown, made once for every character.
    [[nodiscard]] static const engine::SpritePtr& Crown();

    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

    [[nodiscard]] engine::SpriteRenderer* Mark() const { return mark.Get(); }
    [[nodiscard]] engine::SpriteRenderer* Aura() const { return aura.Get(); }

private:
    void MakeDecorations();
    void Show(bool isShown);
    [[nodiscard]] float CrownHeight() const;

    engine::Handle<LobbyPlayer> lobby;
    engine::Handle<UIPlayerName> nameplate;
    engine::Handle<engine::SpriteRenderer> mark;
    engine::Handle<engine::SpriteRenderer> aura;
    float sparkTimer = 0.0f;
};

}  // namespace game
