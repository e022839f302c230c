#pragma once

#include "engine/core/Result.hpp"

#include <functional>
#include <string>

namespace engine {
class World;
}

namespace game {

/// Lets the game draw into the display cutout (the notch) on Android 9 and later: short edges
/// before Android 11, always from then on. Runs once before the first scene; on any other
/// platform it does nothing. The Android calls go through a bridge that a phone port installs.
class AndroidCutout {
public:
    /// Values of the window attribute layoutInDisplayCutoutMode.
    static constexpr int ShortEdges = 1;
    static constexpr int Always = 3;
    static constexpr int FirstSdk = 28;
    static constexpr int AlwaysSdk = 30;

    /// The activity's side, each call able to fail with a message.
    struct Bridge {
        /// android.os.Build$VERSION.SDK_INT.
        std::function<engine::Result<int>()> readSdkInt;
        /// Hands the task to the Android UI thread (the current activity's runOnUiThread) and
        /// returns without waiting for it.
        std::function<engine::Result<void>(std::function<void()>)> runOnUiThread;
        /// On the UI thread: the window's attributes with layoutInDisplayCutoutMode set, put back.
        std::function<engine::Result<void>(int)> setCutoutMode;
    };

    static void SetBridge(engine::World& world, Bridge bridge);
    /// The mode for an Android version; 0 below Android 9 (nothing to set).
    [[nodiscard]] static int ModeFor(int sdkInt);
    /// Start-up hook; a failure logs "[AndroidCutout] " and its message and changes nothing.
    static void Apply(engine::World& world);
};

}  // namespace game
