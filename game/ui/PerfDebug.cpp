#include "game/ui/PerfDebug.hpp"

#include "engine/core/World.hpp"

namespace game {
namespace {

struct PerfDebugState {
    PerfDebug::Announcement lastAnnounce;
};

}  // namespace

void PerfDebug::NoteAnnounce(engine::World& world, const std::string& message) {
    world.Service<PerfDebugState>().lastAnnounce = {message, world.GetTime().unscaledTime};
}

PerfDebug::Announcement PerfDebug::LastAnnounce(const engine::World& world) {
    const PerfDebugState* state = world.FindService<PerfDebugState>();
    return state ? state->lastAnnounce : Announcement{};
}

}  // namespace game
