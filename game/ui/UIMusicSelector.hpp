#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/render/Sprite.hpp"

namespace engine {
class World;
namespace ui {
class Text;
}  // namespace ui
}  // namespace engine

namespace game {

/// A music button with a drawn note in the lobby's top bar, made as a copy of the settings button
/// once both exist, and a label beside it with the selected tavern track and the number of tracks.
/// A tap selects the next track and a toast names it. Client only, on the persistent object
/// "UIMusicSelector".
class UIMusicSelector final : public engine::Component {
public:
    static constexpr float SearchSeconds = 1.0f;
    static constexpr float ButtonX = 420.0f;
    static constexpr float LabelX = 447.0f;
    static constexpr float Down = 6.0f;
    static constexpr float ButtonSide = 24.0f;

    /// Start-up hook: makes the component once; nothing when headless.
    static void Boot(engine::World& world);
    [[nodiscard]] static UIMusicSelector* Instance(const engine::World& world);
    /// A new 10 × 9 note sprite drawn from rows.
    [[nodiscard]] static engine::SpritePtr NoteSprite();

    void Update() override;
    /// The music button's action: the next track, a toast and a sound.
    void NextTrack();

    [[nodiscard]] bool IsBuilt() const { return built; }
    [[nodiscard]] engine::ui::Text* Label() const { return label.Get(); }

private:
    [[nodiscard]] bool TryBuild();

    engine::Handle<engine::ui::Text> label;
    bool built = false;
    float searchTimer = 0.0f;
};

}  // namespace game
