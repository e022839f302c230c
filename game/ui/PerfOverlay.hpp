#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

#include <cstdint>

namespace engine {
class World;
}

namespace game {

/// The small box in the top-left corner that shows the frame rate of the last half second, the
/// worst frame, smoothed frame times and the hitches while the frame-rate setting is on; a tap
/// opens the debug panel. Client only, on the persistent object "PerfOverlay".
class PerfOverlay final : public engine::Component {
public:
    static constexpr float Window = 0.5f;
    static constexpr int SortingOrder = 32760;

    /// Start-up hook: loads the settings and builds the overlay once; nothing when headless.
    static void Boot(engine::World& world);
    [[nodiscard]] static PerfOverlay* Instance(const engine::World& world);

    void Awake() override;
    void Update() override;

    [[nodiscard]] engine::ui::Canvas* Canvas() const { return canvas.Get(); }
    [[nodiscard]] engine::ui::Text* Label() const { return label.Get(); }
    [[nodiscard]] engine::ui::RectTransform* Box() const { return box.Get(); }

private:
    void Build();
    void RestartWindow();
    void ShowReadout();

    engine::Handle<engine::ui::Canvas> canvas;
    engine::Handle<engine::ui::Text> label;
    engine::Handle<engine::ui::RectTransform> box;
    float elapsed = 0.0f;
    int frames = 0;
    float worst = 0.0f;
    std::uint64_t focusChanges = 0;
};

}  // namespace game
