#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/Image.hpp"

#include <array>

namespace engine {
class Object;
class World;
}  // namespace engine

namespace game {

/// The picture shown while the client is moved into an arena: a dark background, the title, the
/// chosen mode and a loading label with three running dots. It follows the fader's opacity, so it
/// comes up as the screen goes dark and leaves as the fader clears it. Client only, built once on
/// the persistent object "LoadingScreen".
class LoadingScreen final : public engine::Component {
public:
    static constexpr int SortingOrder = 2000;
    static constexpr float MaxShownSeconds = 10.0f;
    static constexpr float DotSeconds = 0.25f;

    /// Start-up hook: makes the loading screen once; nothing when headless.
    static void Boot(engine::World& world);
    [[nodiscard]] static LoadingScreen* Instance(const engine::World& world);
    /// Shows the loading screen if the World has one; a second call restarts it.
    static void Begin(engine::World& world);

    void Awake() override;
    void Update() override;

    [[nodiscard]] bool IsShown() const { return active; }
    [[nodiscard]] bool ReachedBlack() const { return reachedBlack; }
    [[nodiscard]] float ShownTime() const { return shownTime; }
    [[nodiscard]] float Opacity() const;
    /// How many of the three dots show.
    [[nodiscard]] int DotsShown() const;
    [[nodiscard]] engine::Object* CanvasObject() const { return canvasObject.Get(); }
    [[nodiscard]] engine::ui::Image* ModeImage() const { return mode.Get(); }

private:
    void Show();
    void Hide();
    void BuildOverlay();
    engine::ui::Image& AddPicture(engine::Object& parent, const char* name, const char* path, engine::Vec2 position,
                                  float scale);

    engine::Handle<engine::Object> canvasObject;
    engine::Handle<engine::ui::CanvasGroup> group;
    engine::Handle<engine::ui::Image> background;
    engine::Handle<engine::ui::Image> title;
    engine::Handle<engine::ui::Image> mode;
    engine::Handle<engine::ui::Image> loading;
    std::array<engine::Handle<engine::ui::Image>, 3> dots;
    bool active = false;
    bool reachedBlack = false;
    float shownTime = 0.0f;
};

}  // namespace game
