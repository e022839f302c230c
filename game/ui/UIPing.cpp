/*
 * Writes the client's round-trip time into a label at intervals of RefreshSeconds, and clears the
 * label while there is no connection.
 */
#include "game/ui/UIPing.hpp"

#include "engine/core/World.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"

#include <cmath>

namespace game {

std::string UIPing::PingText(double roundTripSeconds) {
    // Seconds become whole milliseconds, so 0.0424 gives "Ping: 42 ms".
    return "Ping: " + std::to_string(static_cast<long long>(std::nearbyint(roundTripSeconds * 1000.0))) + " ms";
}

void UIPing::Update() {
    engine::ui::Text* label = pingText.Get();
    if (!label) return;
    engine::World& world = GetWorld();
    auto* context = world.FindService<net::NetworkContext>();
    if (!context || !context->Client().IsConnected()) {
        label->text.clear();
        return;
    }
    // Counts connected time only, as the return above skips it.
    timer += world.GetTime().deltaTime;
    if (timer < RefreshSeconds) return;
    label->text = PingText(context->Client().RoundTripSeconds());
    timer = 0.0f;
}

}  // namespace game
