#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"

#include <string>

namespace engine {
class World;
namespace ui {
class Text;
}
}  // namespace engine

namespace game {

class WorldBorder;

/// The seconds left in the current step of the local player's zone, four times a second.
class UIZoneTimer final : public engine::Component {
public:
    static constexpr const char* NoZoneText = "--:--";

    engine::Handle<engine::ui::Text> timerText;
    float refreshInterval = 0.25f;

    /// "{0}:{1:00}" of the seconds rounded up.
    [[nodiscard]] static std::string TimeText(float secondsRemaining);
    /// The first zone of the match, or none.
    [[nodiscard]] static WorldBorder* FindBorder(engine::World& world, int matchId);

    void Update() override;

private:
    engine::Handle<WorldBorder> border;
    int borderMatchId = -1;
    double nextRefresh = 0.0;
};

}  // namespace game
