#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Task.hpp"

namespace engine {
class World;
namespace ui {
class Image;
}
}  // namespace engine

namespace game {

/// Covers the client's screen with a full-screen image and fades it, so that the jumps between
/// the lobby and an arena happen behind an opaque screen. One per World; a second removes itself.
class ScreenFader final : public engine::Component {
public:
    static constexpr float DefaultFadeDuration = 1.0f;

    /// The full-screen image; only its alpha changes.
    engine::Handle<engine::ui::Image> fadeImage;
    float fadeDuration = DefaultFadeDuration;

    /// The registered fader; without one, a fader found in the scene (inactive included) is woken
    /// and registered with a warning. May be none.
    [[nodiscard]] static ScreenFader* Instance(engine::World& world);

    /// Forgets the registered fader; run before the first scene loads.
    static void ResetStatics(engine::World& world);

    void Awake() override;

    /// Routines the caller runs and may wait on: transparent to opaque, and back.
    engine::Task FadeOut();
    engine::Task FadeIn();
    engine::Task Fade(float from, float to);
    void SetAlpha(float alpha);
    [[nodiscard]] float Alpha() const;
    [[nodiscard]] bool HasImage() const;
};

}  // namespace game
