#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Color.hpp"

#include <optional>
#include <string>

namespace engine {
class Object;
class World;
namespace ui {
class Text;
}
}  // namespace engine

namespace game {

/// "READY?", then 3, 2, 1 and "GO!" around the network time at which the match goes live. The
/// go time is one per World; every client reads the same network clock.
class UIMatchCountdown final : public engine::Component {
public:
    static constexpr double NoCountdown = -1.0;
    static constexpr float TickVolume = 0.45f;
    static constexpr float GoVolume = 0.6f;

    struct Label {
        std::string text;
        bool isGo = false;
        bool isReady = false;
    };

    engine::Handle<engine::Object> visual;
    engine::Handle<engine::ui::Text> text;
    engine::Handle<engine::ui::Text> shadow;
    engine::Color numberColor{0.9490196f, 0.76862746f, 0.3529412f, 1.0f};
    engine::Color goColor{0.4862745f, 0.8392157f, 0.2901961f, 1.0f};
    float goVisibleSeconds = 1.0f;
    float baseScale = 2.0f;
    float punchScale = 2.75f;
    float punchSeconds = 0.18f;

    /// Stores the network time at which the match goes live.
    static void Begin(engine::World& world, double networkGoTime);
    [[nodiscard]] static double GoTime(const engine::World& world);
    /// The label `remaining` seconds before the go (negative after it); none past "GO!".
    [[nodiscard]] static std::optional<Label> LabelFor(double remaining, float goVisibleSeconds);
    /// The label now, on the World's network clock; ends the countdown when the local player is
    /// not in a match or "GO!" is over.
    [[nodiscard]] std::optional<Label> CurrentLabel();

    [[nodiscard]] const std::string& Shown() const { return shown; }

    void Update() override;
    void OnDisable() override;

private:
    void ShowLabel(const Label& label);
    void ApplyPunch(float unscaledDelta);

    std::string shown;
    float punchTimer = 0.0f;
};

}  // namespace game
