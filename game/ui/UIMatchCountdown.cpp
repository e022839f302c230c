#include "game/ui/UIMatchCountdown.hpp"

#include "engine/core/World.hpp"

namespace game {
namespace {

struct CountdownState {
    double goTime = 0.0;
};

}  // namespace

double UIMatchCountdown::GoTime(const engine::World& world) {
    const CountdownState* state = world.FindService<CountdownState>();
    return state ? state->goTime : 0.0;
}

void UIMatchCountdown::SetGoTime(engine::World& world, double goTime) { world.Service<CountdownState>().goTime = goTime; }

}  // namespace game
