/*
 * Runs the cutout code against a fake activity bridge, so no Android device is needed. Each world
 * gets a platform and mostly a bridge; Apply reads the SDK number through it and hands the mode
 * change to the UI thread. The fake holds that task back until RunUiThread, which lets the tests
 * tell a queued change from one that has been made. A log sink shows which failures end as
 * warnings.
 */
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"

#include "game/ui/AndroidCutout.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using game::AndroidCutout;

/// An activity that records what it was asked; the UI thread's tasks wait until run.
struct FakeActivity {
    engine::Result<int> sdk = 30;
    std::optional<std::string> setFailure;
    std::vector<std::function<void()>> uiTasks;
    std::vector<int> modesSet;

    // The lambdas capture this and read sdk and setFailure when called, so the fake must stay
    // alive and unmoved while a world may still call the bridge.
    AndroidCutout::Bridge Bridge() {
        return {.readSdkInt = [this] { return sdk; },
                .runOnUiThread = [this](std::function<void()> task) -> engine::Result<void> {
                    uiTasks.push_back(std::move(task));
                    return {};
                },
                .setCutoutMode = [this](int mode) -> engine::Result<void> {
                    // A failure returns before the mode is recorded, so modesSet lists successful
                    // changes only.
                    if (setFailure) return engine::Failure(*setFailure);
                    modesSet.push_back(mode);
                    return {};
                }};
    }
    void RunUiThread() {
        // A task must not queue another one here: push_back during this loop could invalidate its
        // iterators.
        for (auto& task : uiTasks) task();
        uiTasks.clear();
    }
};

TEST(AndroidCutout, AndroidNineSetsShortEdgesElevenAlwaysAndEightNothing) {
    struct Case {
        int sdk;
        std::vector<int> modes;
    };
    // SDK 28 and 29 give mode 1, 30 and above give mode 3, and 27 queues nothing that sets a mode.
    for (const Case& c : std::vector<Case>{{27, {}}, {28, {1}}, {29, {1}}, {30, {3}}, {34, {3}}}) {
        engine::World world;
        world.app.platform = engine::Platform::Android;
        FakeActivity activity;
        activity.sdk = c.sdk;
        AndroidCutout::SetBridge(world, activity.Bridge());
        AndroidCutout::Apply(world);
        EXPECT_TRUE(activity.modesSet.empty()) << "set on the UI thread only, sdk " << c.sdk;
        activity.RunUiThread();
        EXPECT_EQ(activity.modesSet, c.modes) << "sdk " << c.sdk;
    }
}

TEST(AndroidCutout, FailuresAreWarnedAndADesktopAsksNothing) {
    engine::log::CaptureSink log;
    engine::World world;
    FakeActivity activity;
    AndroidCutout::SetBridge(world, activity.Bridge());
    AndroidCutout::Apply(world);  // a desktop
    activity.RunUiThread();
    EXPECT_TRUE(activity.modesSet.empty());
    EXPECT_TRUE(log.Lines().empty());

    world.app.platform = engine::Platform::Android;
    // The warning for a failed SDK read is expected straight after Apply, without running the UI
    // thread.
    activity.sdk = engine::Failure(std::string("ClassNotFoundException: android.os.Build$VERSION"));
    AndroidCutout::SetBridge(world, activity.Bridge());
    AndroidCutout::Apply(world);
    EXPECT_TRUE(log.Contains(engine::log::Level::Warning,
                             "[AndroidCutout] ClassNotFoundException: android.os.Build$VERSION"));
    activity.sdk = 30;
    activity.setFailure = "window gone";
    AndroidCutout::SetBridge(world, activity.Bridge());
    AndroidCutout::Apply(world);
    activity.RunUiThread();
    EXPECT_TRUE(log.Contains(engine::log::Level::Warning, "[AndroidCutout] window gone"));
    EXPECT_TRUE(activity.modesSet.empty());

    // A world that was never given a bridge warns instead of failing.
    engine::World bare;
    bare.app.platform = engine::Platform::Android;
    AndroidCutout::Apply(bare);
    EXPECT_TRUE(log.Contains(engine::log::Level::Warning, "[AndroidCutout] no Android activity bridge"));
}

}  // namespace
