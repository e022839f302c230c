#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/ui/Text.hpp"

#include <string>

namespace game {

/// How long a message takes to the server and back, refreshed twice a second; empty while the
/// client is not connected.
class UIPing final : public engine::Component {
public:
    static constexpr float RefreshSeconds = 0.5f;

    engine::Handle<engine::ui::Text> pingText;

    /// "Ping: 42 ms".
    [[nodiscard]] static std::string PingText(double roundTripSeconds);

    void Update() override;

private:
    float timer = 0.0f;
};

}  // namespace game
