/*
 * Turns the Android SDK number into a cutout mode and has the UI thread set it, through a bridge
 * kept as a World service. SetBridge must run before Apply, which otherwise only logs a warning.
 */
#include "game/ui/AndroidCutout.hpp"

#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"

#include <optional>

namespace game {
namespace {

struct InstalledBridge {
    std::optional<AndroidCutout::Bridge> bridge;
};

void Warn(const std::string& message) { engine::log::Warn("AndroidCutout", "[AndroidCutout] {}", message); }

}  // namespace

void AndroidCutout::SetBridge(engine::World& world, Bridge bridge) {
    world.Service<InstalledBridge>().bridge = std::move(bridge);
}

int AndroidCutout::ModeFor(int sdkInt) {
    // 27 gives 0, 28 and 29 give ShortEdges, 30 and up give Always.
    if (sdkInt < FirstSdk) return 0;
    return sdkInt < AlwaysSdk ? ShortEdges : Always;
}

void AndroidCutout::Apply(engine::World& world) {
    if (world.app.platform != engine::Platform::Android) return;
    const auto* installed = world.FindService<InstalledBridge>();
    if (!installed || !installed->bridge) {
        Warn("no Android activity bridge");
        return;
    }
    const Bridge& bridge = *installed->bridge;
    const engine::Result<int> sdkInt =
        bridge.readSdkInt ? bridge.readSdkInt() : engine::Result<int>(engine::Failure(std::string("SDK_INT unreadable")));
    if (!sdkInt) {
        Warn(sdkInt.error());
        return;
    }
    const int mode = ModeFor(*sdkInt);
    if (mode == 0) return;
    if (!bridge.runOnUiThread || !bridge.setCutoutMode) {
        Warn("the activity cannot run the window task");
        return;
    }
    // Copied into the task, which may run after Apply has returned and so must not refer to the
    // bridge.
    const auto setMode = bridge.setCutoutMode;
    const engine::Result<void> handed = bridge.runOnUiThread([setMode, mode] {
        if (const engine::Result<void> set = setMode(mode); !set) Warn(set.error());
    });
    // Covers the hand-over alone; a failure to set the mode is logged inside the task.
    if (!handed) Warn(handed.error());
}

}  // namespace game
