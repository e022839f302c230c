/*
 * Runs the update check from end to end: a test publishes a version file in the backend's
 * downloads folder, starts a client on a chosen platform, and then reads the request log, the
 * overlay and the recorded openers. Publishing comes before Start, because the first check runs
 * during the steps Start makes. Later checks are provoked by sending the app to the background and
 * back after a given time. The fixture's members carry the recordings from the client's callbacks
 * to the assertions.
 */
#include "engine/core/ApplicationPause.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/AppStore.hpp"
#include "engine/input/Input.hpp"
#include "engine/log/Log.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Text.hpp"

#include "game/ui/UIUpdateCheck.hpp"

#include "tests/game/lobby/screens/ScreenSupport.hpp"
#include "tests/support/BackendFixture.hpp"
#include "tests/support/GameFixture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using game::UIUpdateCheck;

// The version each client claims to run; the published ones are chosen to lie above, below or on
// it.
constexpr const char* Installed = "0.1.0";
constexpr const char* AndroidFile = "android_latest.txt";
constexpr const char* IosFile = "ios_latest.txt";

/// The game's lobby on one offscreen client of a phone platform at 640 × 360 × 2, with the real
/// backend serving a downloads folder; the browser and the app store are recorded.
class UpdateCheck : public ::testing::Test {
protected:
    // Builds the game and steps it twice, after which the tests expect the first check to be
    // answered. Call it once the wanted file is published, or the check meets a 404.
    void Start(engine::Platform platform) {
        fixture = std::make_unique<testsupport::GameFixture>(testsupport::GameFixtureDef{
            .clientCount = 1, .backendUrl = backend.BaseUrl(), .setup = [this, platform](engine::World& world, const auto&) {
                // A headless world has no screen to open, so it keeps its own platform and
                // version.
                if (world.app.IsHeadless()) return;
                // Set before the lobby opens: the platform decides whether there is a check at
                // all, and the version is what the published one is compared with.
                world.app.platform = platform;
                world.app.version = Installed;
                // A failed ASSERT here leaves only this lambda; Start and the test itself carry
                // on.
                ASSERT_NE(screentest::OpenScreen(world, 2), nullptr);
                // Returning true reports the address as opened, so no real browser is needed.
                world.Service<engine::input::Input>().SetUrlOpener([this](const std::string& url) {
                    opened.push_back(url);
                    return true;
                });
                engine::input::AppStore::SetOpener(world, [this] {
                    ++storeOpenings;
                    return true;
                });
            }});
        fixture->Step(2);
    }
    // Overwrites an earlier version, since the stream truncates the file. The temporary stream
    // closes at the end of the statement, so the text is on disk before the next step.
    void Publish(const std::string& file, const std::string& version) {
        std::filesystem::create_directories(backend.DownloadsFolder());
        std::ofstream(backend.DownloadsFolder() / file) << version;
    }
    engine::World& Client() { return fixture->Client(0); }
    // Null on a platform without a check, so tests assert it before going further.
    UIUpdateCheck* Check() { return UIUpdateCheck::Instance(Client()); }
    /// Real time passes, then the app goes to the background and comes back.
    void ResumeAfter(int seconds) {
        // One step for each second, so ResumeAfter(20) lets 20 s pass before the pause.
        fixture->Step(seconds, 1.0);
        engine::SendApplicationPause(Client(), true);
        fixture->Step();
        engine::SendApplicationPause(Client(), false);
        // The request a resume may start has to be answered within these steps, as the tests look
        // at the log straight afterwards.
        fixture->Step(3);
    }
    // Needs an overlay that has been built: neither the check nor the overlay is tested for null
    // here, so assert IsShown first.
    engine::Object& Panel() { return *Check()->Overlay()->FindChild("Panel"); }
    std::string TextOf(engine::Object& parent, std::string_view name) {
        return parent.FindChild(name)->Get<engine::ui::Text>()->text;
    }
    std::string Save(const std::string& name) {
        fixture->Step(2);
        return screentest::SaveScreen(*Client().FindService<engine::Renderer>(), name);
    }
    // Goes through a real click at the button's centre, so it also fails if something covers the
    // button.
    void ClickDownload() {
        screentest::ClickAt(Client(), screentest::CentreOf(*Panel().FindChild("Download")));
        fixture->Step(2);
    }

    static test::BackendFixtureDef WithDownloads() {
        test::BackendFixtureDef def;
        def.hasDownloads = true;
        return def;
    }

    // Declared before the game so that it is destroyed after it: the client never outlives the
    // server it talks to.
    test::BackendFixture backend{WithDownloads()};
    std::unique_ptr<testsupport::GameFixture> fixture;
    // Captures from the fixture's construction on, so the lines of the first check are in it.
    engine::log::CaptureSink log;
    std::vector<std::string> opened;
    int storeOpenings = 0;
};

TEST_F(UpdateCheck, ANewerVersionOnAndroidAsksForTheDownloadAndStaysForTheRestOfTheRun) {
    // The blanks and the line break must be gone from the log line and the message below.
    Publish(AndroidFile, "  0.2.0\n");
    Start(engine::Platform::Android);
    ASSERT_NE(Check(), nullptr);
    ASSERT_TRUE(Check()->IsShown());
    EXPECT_TRUE(log.Contains("[UpdateCheck] Neue Version 0.2.0 (installiert: 0.1.0)"));
    EXPECT_EQ(log.Count("GET /downloads/android_latest.txt 200"), 1);
    engine::Object& overlay = *Check()->Overlay();
    EXPECT_EQ(overlay.Name(), "UpdateCanvas");
    EXPECT_EQ(overlay.Get<engine::ui::Canvas>()->sortingOrder, 500);
    EXPECT_EQ(TextOf(Panel(), "Title"), "UPDATE AVAILABLE");
    EXPECT_EQ(TextOf(Panel(), "Message"), "Version <noparse>0.2.0</noparse> is ready.\nPlease install it to keep playing.");
    EXPECT_EQ(TextOf(*Panel().FindChild("Download"), "Label"), "DOWNLOAD");
    EXPECT_FALSE(Save("update_overlay_android_x2").empty());

    // The dim takes every pointer outside the panel: nothing of the lobby below can be touched.
    const auto& events = engine::ui::EventSystem::For(Client());
    // The screen is 1280 × 720 real pixels, so these points lie near two opposite corners and on
    // the middle column close to an edge.
    for (const engine::Vec2 point : {engine::Vec2{20.0f, 20.0f}, engine::Vec2{1260.0f, 700.0f}, engine::Vec2{640.0f, 40.0f}}) {
        EXPECT_EQ(events.Raycast(point), overlay.FindChild("Dim")) << point.x << ", " << point.y;
    }
    ClickDownload();
    // Comparing the whole list also catches a second opening from the same click.
    EXPECT_EQ(opened, (std::vector<std::string>{backend.BaseUrl() + "/downloads/Quorvane.apk"}));
    EXPECT_EQ(storeOpenings, 0);
    EXPECT_TRUE(overlay.IsActiveInHierarchy()) << "there is no way to close it";

    // Once shown, a return to the foreground never checks again nor builds a second overlay.
    Publish(AndroidFile, "0.3.0");
    // 40 s is beyond the thirty-second wait, so only the overlay already shown can hold the
    // request back.
    ResumeAfter(40);
    EXPECT_EQ(log.Count("GET /downloads/android_latest.txt"), 1);
    EXPECT_EQ(Check()->GetObject().ChildCount(), 1u);
}

TEST_F(UpdateCheck, OnIosTheButtonOpensTheAppStore) {
    Publish(IosFile, "1.0");
    // Older than the installed 0.1.0, so an overlay can only come from the iOS file.
    Publish(AndroidFile, "0.0.1");
    Start(engine::Platform::IOS);
    ASSERT_TRUE(Check() && Check()->IsShown());
    EXPECT_EQ(log.Count("GET /downloads/ios_latest.txt 200"), 1);
    EXPECT_EQ(TextOf(Panel(), "Message"), "Version <noparse>1.0</noparse> is ready.\nPlease update in the App Store.");
    EXPECT_EQ(TextOf(*Panel().FindChild("Download"), "Label"), "APP STORE");
    EXPECT_FALSE(Save("update_overlay_ios_x2").empty());
    ClickDownload();
    EXPECT_EQ(storeOpenings, 1);
    EXPECT_TRUE(opened.empty());
}

TEST_F(UpdateCheck, TheSameVersionShowsNothingAndAResumeChecksAgainOnlyAfterThirtySeconds) {
    Publish(AndroidFile, Installed);
    Start(engine::Platform::Android);
    ASSERT_NE(Check(), nullptr);
    EXPECT_FALSE(Check()->IsShown());
    EXPECT_EQ(Check()->Overlay(), nullptr);
    EXPECT_EQ(log.Count("GET /downloads/android_latest.txt 200"), 1);

    // Published before the early resume, so what keeps the overlay away there is the missing
    // request and not an old file.
    Publish(AndroidFile, "0.1.1");
    ResumeAfter(20);
    EXPECT_EQ(log.Count("GET /downloads/android_latest.txt"), 1) << "20 s after the check: none";
    EXPECT_FALSE(Check()->IsShown());
    // 20 s and 11 s add up to 31 s since the first check. Had the early resume restarted the wait,
    // only 11 s would have passed.
    ResumeAfter(11);
    EXPECT_EQ(log.Count("GET /downloads/android_latest.txt"), 2) << "31 s after the check: one";
    EXPECT_TRUE(Check()->IsShown());
    EXPECT_TRUE(log.Contains("[UpdateCheck] Neue Version 0.1.1 (installiert: 0.1.0)"));
}

TEST_F(UpdateCheck, AFailedCheckWarnsShowsNothingAndIsRetriedOnALaterResume) {
    // Nothing is published, so the backend answers 404.
    Start(engine::Platform::Android);
    ASSERT_NE(Check(), nullptr);
    EXPECT_TRUE(log.Contains(engine::log::Level::Warning, "[UpdateCheck] Version nicht abrufbar: HTTP 404"));
    EXPECT_FALSE(Check()->IsShown());
    EXPECT_EQ(Check()->Overlay(), nullptr);

    Publish(AndroidFile, "9.0");
    // The count of 2 below includes the failed request; the failure must not block the next check.
    ResumeAfter(31);
    EXPECT_EQ(log.Count("GET /downloads/android_latest.txt"), 2);
    EXPECT_TRUE(Check()->IsShown());
}

TEST_F(UpdateCheck, ADesktopNeverChecks) {
    // A newer version is on offer, so the missing check is due to the platform alone.
    Publish(AndroidFile, "9.0");
    Start(engine::Platform::Desktop);
    EXPECT_EQ(Check(), nullptr);
    EXPECT_EQ(Client().Find("UpdateCheck"), nullptr);
    ResumeAfter(31);
    // Matches a request for either platform's file, whatever its status.
    EXPECT_EQ(log.Count("/downloads/"), 0);
}

}  // namespace
