/*
 * Exercises the log of slow frames and its on-screen overlay with made-up frame facts. A probe
 * hands out the fixture's sample, so a test sets counters there, runs a frame of a chosen length
 * and reads the log lines, hitch count, labels, clipboard or file. Object and message counts in
 * the sample are running totals, and the log prints their change since the frame before. The log
 * tests step the world and then report the frame themselves; the overlay tests build on the same
 * fixture but just step the world, as the overlay does the measuring while its setting is on.
 */
#include "engine/core/DeviceSettings.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/prefs/Preferences.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiRenderer.hpp"

#include "game/audio/ArenaAmbience.hpp"
#include "game/audio/GameSettings.hpp"
#include "game/audio/MatchAtmosphere.hpp"
#include "game/audio/TavernAmbience.hpp"
#include "game/combat/CombatFX.hpp"
#include "game/ui/PerfDebug.hpp"
#include "game/ui/PerfOverlay.hpp"
#include "game/ui/UIFps.hpp"

#include "tests/game/lobby/screens/ScreenSupport.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using game::PerfDebug;

constexpr int Scale = 2;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

/// The line with its wall-clock times written as "hh:mm:ss" and "hh:mm", which the tests cannot know.
std::string MaskClock(const std::string& line) {
    std::string masked = line;
    // Each mask is as long as the time it replaces, so the positions after it hold, and it has no
    // digits, so it is not matched again. Five characters is the shortest match, which also keeps
    // the look at i + 2 inside the text.
    for (std::size_t i = 0; i + 5 <= masked.size(); ++i) {
        // Checks its own bounds, so it may be asked about a place beyond the end.
        const auto pair = [&](std::size_t at) { return at + 2 <= masked.size() && IsDigit(masked[at]) && IsDigit(masked[at + 1]); };
        if (!pair(i) || masked[i + 2] != ':' || !pair(i + 3)) continue;
        // "12:34:56 LOGIN" becomes "hh:mm:ss LOGIN", while in "--- 12:34 LOGIN" a space follows
        // the minutes and just five characters are replaced.
        const bool hasSeconds = i + 8 <= masked.size() && masked[i + 5] == ':' && pair(i + 6);
        masked.replace(i, hasSeconds ? 8 : 5, hasSeconds ? "hh:mm:ss" : "hh:mm");
    }
    return masked;
}

/// A World whose frame facts come from `sample`, with its preferences in a folder of its own.
class PerfDebugTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("qv-perf-debug-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder);
        world.SetService(std::make_unique<engine::Preferences>(folder / "prefs.json"));
        // The probe returns a copy of the sample as it stands when asked, so a change made before
        // a frame shows in that frame.
        PerfDebug::SetProbe(world, [this](engine::World&) { return sample; });
        sample.hasTimings = true;
    }

    void TearDown() override { std::filesystem::remove_all(folder); }

    /// One frame of `ms` milliseconds, stepped and measured.
    void Frame(float ms) {
        // The world goes first, so its clock already includes this frame when it is measured. The
        // pause and announcement tests count on that, and on both calls getting the same length.
        world.Step(ms / 1000.0);
        PerfDebug::Frame(world, ms / 1000.0f);
    }

    // Needs a log with at least one line; the log is empty until a first frame has been measured.
    [[nodiscard]] const std::string& LastLine() { return PerfDebug::Lines(world).back(); }

    engine::World world;
    std::filesystem::path folder;
    PerfDebug::Sample sample;
};

TEST(PerfDebugCause, TheFirstRuleThatHoldsNamesTheHitch) {
    struct Case {
        const char* name;
        float ms;
        int collections;
        float cpu;
        float gpu;
        int newObjects;
        int messages;
        std::int64_t alloc;
        const char* cause;
    };
    // A share of 0.6 of a 60 ms frame is 36 ms: a GPU time of 35 misses it, and a CPU time of 36
    // meets it. The GPU must also exceed the CPU, so 40 against 40 falls through to the CPU rule.
    const Case cases[] = {
        {"a collection that also spawned", 120.0f, 1, 0.0f, 0.0f, 3, 0, 0, "GC"},
        {"gpu 40 of 60, cpu 20", 60.0f, 0, 20.0f, 40.0f, 0, 0, 0, "GPU"},
        {"gpu below 0.6 of the frame", 60.0f, 0, 20.0f, 35.0f, 0, 0, 0, "UNKNOWN"},
        {"gpu not above cpu", 60.0f, 0, 40.0f, 40.0f, 0, 0, 0, "CPU"},
        {"spawns before the network", 60.0f, 0, 0.0f, 0.0f, 2, 25, 0, "SPAWN"},
        {"a despawn is no spawn", 60.0f, 0, 0.0f, 0.0f, -2, 0, 0, "UNKNOWN"},
        {"twenty messages", 60.0f, 0, 0.0f, 0.0f, 0, 20, 0, "NETWORK"},
        {"nineteen messages", 60.0f, 0, 0.0f, 0.0f, 0, 19, 0, "UNKNOWN"},
        {"over 256 KB allocated", 60.0f, 0, 0.0f, 0.0f, 0, 0, 262145, "ALLOC"},
        {"exactly 256 KB", 60.0f, 0, 0.0f, 0.0f, 0, 0, 262144, "UNKNOWN"},
        {"cpu 36 of 60", 60.0f, 0, 36.0f, 0.0f, 0, 0, 0, "CPU"},
        {"no timings at all", 60.0f, 0, 0.0f, 0.0f, 0, 0, 0, "UNKNOWN"},
    };
    for (const Case& c : cases) {
        // Compares the text; EXPECT_EQ on C strings would compare their addresses.
        EXPECT_STREQ(PerfDebug::GuessCause(c.ms, c.collections, c.cpu, c.gpu, c.newObjects, c.messages, c.alloc), c.cause)
            << c.name;
    }
}

TEST_F(PerfDebugTest, AHitchWritesOneLineWithItsCountersAndFramesAfterAPauseNeverCount) {
    // An ordinary frame writes the header and nothing else.
    Frame(16.0f);
    ASSERT_EQ(PerfDebug::Lines(world).size(), 1u);
    // rfind with position 0 tests for a prefix: it can match at the very start or not at all.
    EXPECT_EQ(PerfDebug::Lines(world).front().rfind("=== Quorvane ", 0), 0u);
    EXPECT_NE(PerfDebug::Lines(world).front().find(" ==="), std::string::npos);

    sample.spawnedObjects = 3;
    sample.cpuMs = 20.4f;
    sample.drawCalls = 42;
    sample.stateChanges = 0;
    sample.messagesReceived = 4;
    // The CPU's 20.4 ms are far below 0.6 of 87.4, and the object total rose from 0 to 3, so the
    // spawn is named. Times are printed in whole milliseconds, and a state change count of 0
    // appears as a dash.
    Frame(87.4f);
    EXPECT_EQ(PerfDebug::HitchCount(world), 1);
    EXPECT_EQ(PerfDebug::LastHitch(world), "87ms SPAWN");
    EXPECT_EQ(MaskClock(LastLine()),
              "hh:mm:ss LOGIN 87ms -> SPAWN | CPU 20 GPU 0 | GC 0 alloc 0KB | net 4 msg, +3 obj | draw 42 setpass -");

    // The total falls from 3 to 1, a change of -2 that is no spawn, so the allocation gets named.
    // The message total stays at 4 and therefore prints as 0.
    sample.spawnedObjects = 1;
    // The odd 1000 bytes show that kilobytes are cut off and not rounded: 300.98 prints as 300.
    sample.allocatedBytes = 300 * 1024 + 1000;
    Frame(50.0f);
    EXPECT_EQ(PerfDebug::LastHitch(world), "50ms ALLOC");
    EXPECT_NE(LastLine().find("alloc 300KB | net 0 msg, -2 obj"), std::string::npos) << LastLine();

    sample.allocatedBytes = 0;
    // Just under the 50 ms from which a frame counts as a hitch; the frame of exactly 50 above did
    // count.
    Frame(49.9f);
    EXPECT_EQ(PerfDebug::HitchCount(world), 2);
    PerfDebug::OnPause(world);
    // This frame ends 0.2 s after the pause and the next one at 0.9 s, so both are skipped. The
    // third ends at 1.1 s and counts.
    Frame(200.0f);
    Frame(700.0f);
    EXPECT_EQ(PerfDebug::HitchCount(world), 2) << "within a second of the pause";
    Frame(200.0f);
    EXPECT_EQ(PerfDebug::HitchCount(world), 3);
}

TEST_F(PerfDebugTest, AHitchWithinFifteenSecondsOfAnAnnouncementNamesIt) {
    struct Case {
        double secondsAfter;
        bool named;
    };
    for (const Case& c : {Case{14.0, true}, Case{14.9, true}, Case{15.0, false}}) {
        SCOPED_TRACE(c.secondsAfter);
        PerfDebug::NoteAnnounce(world, "Blood moon rises");
        // Leaves out the 0.08 s of the slow frame that follows, so the hitch is measured exactly
        // secondsAfter the announcement.
        world.Step(c.secondsAfter - 0.08);
        Frame(80.0f);
        // The age is cut to whole seconds, so 14.0 and 14.9 both read 14s. At 15.0 the
        // announcement is no longer named.
        const bool isNamed = LastLine().ends_with(" | announce 14s ago: \"Blood moon rises\"");
        EXPECT_EQ(isNamed, c.named) << LastLine();
    }
}

TEST_F(PerfDebugTest, TheLogKeepsItsHeaderAndDropsTheOldestLineBeyondFourHundred) {
    // The header takes one line, so 399 hitches fill the log to its 400.
    for (int i = 0; i < PerfDebug::MaxLines - 1; ++i) Frame(60.0f);
    // A copy, because the next frame changes the log; the reference taken afterwards sees the new
    // state.
    const std::vector<std::string> full = PerfDebug::Lines(world);
    ASSERT_EQ(full.size(), 400u);
    // Gives the last line a cause of its own, so that it can be told from the earlier hitches.
    sample.spawnedObjects = 5;
    Frame(61.0f);  // the 401st line
    const std::vector<std::string>& lines = PerfDebug::Lines(world);
    ASSERT_EQ(lines.size(), 400u);
    EXPECT_EQ(lines.front(), full.front());
    EXPECT_EQ(lines[1], full[2]) << "the second line went";
    EXPECT_NE(lines.back().find("61ms -> SPAWN"), std::string::npos);
}

TEST_F(PerfDebugTest, ClearThenCopyGivesTheHeaderAndOneSummaryOnTheClipboardAndInTheFile) {
    for (int i = 0; i < 3; ++i) Frame(70.0f);
    PerfDebug::Press(world, PerfDebug::Button::ClearLog);
    EXPECT_EQ(PerfDebug::Lines(world).size(), 1u);
    EXPECT_EQ(PerfDebug::HitchCount(world), 0);
    EXPECT_EQ(PerfDebug::LastHitch(world), "");
    // Copying first appends a summary, which is why the log then has two lines.
    PerfDebug::Press(world, PerfDebug::Button::CopyLog);
    const std::vector<std::string>& lines = PerfDebug::Lines(world);
    ASSERT_EQ(lines.size(), 2u);
    // Clearing reset the hitch count and the last hitch but not the running summary, which still
    // covers the three frames of 70 ms: 1000 / 70 = 14.3, printed as 14 FPS.
    EXPECT_EQ(MaskClock(lines[1]), "--- hh:mm LOGIN: 14 FPS, 3 hitches, worst 70ms, CPU 0.0ms GPU 0.0ms, "
                                   "alloc 0.0KB/frame, objects 0 | res 100% fps60 fx on amb on map on");
    // The clipboard and the file beside the preferences must match to the character, including the
    // newline after the last line.
    const std::string copied = lines[0] + "\n" + lines[1] + "\n";
    EXPECT_EQ(world.Service<engine::input::Input>().Clipboard(), copied);
    std::ifstream file(folder / "hitches.txt");
    std::stringstream written;
    written << file.rdbuf();
    EXPECT_EQ(written.str(), copied);
}

TEST_F(PerfDebugTest, ASummaryFollowsSixtySecondsOfMeasuredTime) {
    sample.cpuMs = 4.0f;
    // 2999 frames of 20 ms are 59.98 s, one frame short of the summary.
    for (int i = 0; i < 2999; ++i) Frame(20.0f);
    EXPECT_EQ(PerfDebug::Lines(world).size(), 1u);
    Frame(20.0f);
    ASSERT_EQ(PerfDebug::Lines(world).size(), 2u);
    EXPECT_NE(LastLine().find("LOGIN: 50 FPS, 0 hitches, worst 20ms, CPU 4.0ms GPU 0.0ms"), std::string::npos)
        << LastLine();
}

TEST_F(PerfDebugTest, ButtonsStepTheirSettingLogItAndRelabel) {
    struct Press {
        PerfDebug::Button button;
        const char* label;
    };
    // The order matters, as a press steps on from the state the last one left: the resolution goes
    // 100, 75, 50 and back to 100.
    const Press presses[] = {
        {PerfDebug::Button::Resolution, "RESOLUTION 75%"}, {PerfDebug::Button::Resolution, "RESOLUTION 50%"},
        {PerfDebug::Button::Resolution, "RESOLUTION 100%"}, {PerfDebug::Button::FpsLimit, "FPS LIMIT 30"},
        {PerfDebug::Button::Particles, "PARTICLES OFF"},    {PerfDebug::Button::Ambience, "AMBIENCE OFF"},
        {PerfDebug::Button::Minimap, "MINIMAP OFF"},
    };
    EXPECT_EQ(PerfDebug::Label(world, PerfDebug::Button::FpsLimit), "FPS LIMIT 60");
    for (const Press& press : presses) {
        PerfDebug::Press(world, press.button);
        EXPECT_EQ(PerfDebug::Label(world, press.button), press.label);
        EXPECT_EQ(MaskClock(LastLine()), "### hh:mm:ss " + std::string(press.label));
    }
    // The limit must reach the device settings and not just the button's label.
    EXPECT_EQ(world.Service<engine::DeviceSettings>().targetFrameRate, 30);
    EXPECT_TRUE(PerfDebug::ParticlesOff(world));
    EXPECT_EQ(PerfDebug::SwitchesText(world), "res 100% fps30 fx off amb off map off");
    // Close and clear leave no setting line.
    const std::size_t count = PerfDebug::Lines(world).size();
    PerfDebug::Press(world, PerfDebug::Button::Close);
    EXPECT_EQ(PerfDebug::Lines(world).size(), count);
}

TEST_F(PerfDebugTest, TheAmbienceSwitchReachesInactiveObjectsAndParticlesStopSpawning) {
    std::vector<engine::Component*> ambience;
    world.Build("Atmosphere", [&](engine::Object& object) {
        ambience.push_back(&object.Add<game::MatchAtmosphere>());
        ambience.push_back(&object.Add<game::ArenaAmbience>());
        ambience.push_back(&object.Add<game::TavernAmbience>());
        // Switched off after its parts were added, so a search through active objects alone would
        // miss all three. The parts' own enabled flags are checked, which do not depend on the
        // object being active.
        object.SetActive(false);
    });
    PerfDebug::Press(world, PerfDebug::Button::Ambience);
    for (const engine::Component* part : ambience) EXPECT_FALSE(part->IsEnabled());
    PerfDebug::Press(world, PerfDebug::Button::Ambience);
    for (const engine::Component* part : ambience) EXPECT_TRUE(part->IsEnabled());

    game::CombatFX::Sparks(world, {0.0f, 0.0f}, {1.0f, 0.0f}, 6, engine::Color::White);
    const std::size_t made = game::CombatFX::Get(world)->Particles().size();
    // Makes sure that sparks do appear while particles are on; without this the check at the end
    // would prove little.
    EXPECT_GT(made, 0u);
    // Sparks still alive from the first burst would have enabled renderers and fail the loop
    // below.
    world.Step(2.0);  // every spark has gone out
    PerfDebug::SetParticlesOff(world, true);
    game::CombatFX::Sparks(world, {0.0f, 0.0f}, {1.0f, 0.0f}, 6, engine::Color::White);
    // Looks at the renderers and not at the number of particles, since entries of the first burst
    // may still be in the list.
    for (const auto& particle : game::CombatFX::Get(world)->Particles()) EXPECT_FALSE(particle.sr->IsEnabled());
}

TEST(UIFps, TheCounterShowsTheSmoothedFrameRate) {
    engine::World world;
    engine::ui::Text* text = nullptr;
    world.Build("Fps", [&](engine::Object& object) {
        text = &object.Add<engine::ui::Text>();
        object.Add<game::UIFps>().fpsText = *text;
    });
    // Four seconds of even frames give the smoothing time to settle at 1 / 0.02 = 50.
    for (int i = 0; i < 200; ++i) world.Step(0.02);
    EXPECT_EQ(text->text, "FPS: 50");
}

/// The overlay on an offscreen client screen.
class PerfOverlayTest : public PerfDebugTest {
protected:
    void SetUp() override {
        // The base comes first: it installs the preferences and the probe before the overlay
        // boots.
        PerfDebugTest::SetUp();
        renderer = screentest::OpenScreen(world, Scale);
        ASSERT_NE(renderer, nullptr);
        renderer->clearColor = engine::Color32{90, 140, 90, 255}.ToColor();
        ASSERT_TRUE(engine::ui::UiRenderer::Attach(world));
        game::PerfOverlay::Boot(world);
        overlay = game::PerfOverlay::Instance(world);
        ASSERT_NE(overlay, nullptr);
    }

    // Moves, presses and releases at the middle of the rectangle, taken from two opposite corners.
    // The point stays the same, so the tap cannot turn into a drag, and the step afterwards lets
    // the world react.
    void Tap(engine::Object& object) {
        const auto corners = engine::ui::RectOf(object).WorldCorners();
        const engine::Vec2 point{(corners[0].x + corners[2].x) / 2.0f, (corners[0].y + corners[2].y) / 2.0f};
        auto& events = engine::ui::EventSystem::For(world);
        events.PointerMove(engine::ui::EventSystem::MouseLeftId, point);
        events.PointerDown(engine::ui::EventSystem::MouseLeftId, point);
        events.PointerUp(engine::ui::EventSystem::MouseLeftId, point);
        world.Step(0.02);
    }

    engine::Renderer* renderer = nullptr;
    game::PerfOverlay* overlay = nullptr;
};

TEST_F(PerfOverlayTest, TheSettingShowsTheBoxATapOpensThePanelAndTurningItOffHidesBoth) {
    world.Step(0.02);
    EXPECT_FALSE(overlay->Canvas()->IsEnabled());
    EXPECT_TRUE(PerfDebug::Lines(world).empty()) << "nothing is measured while hidden";

    game::GameSettings::Of(world).ShowFps = true;
    sample.cpuMs = 6.0f;
    // 24 × 0.02 + 0.08 = 0.56 s, and 25 / 0.56 = 44.6 is shown as 45 FPS. The three frames after
    // the hitch do not enter the label any more.
    for (int i = 0; i < 24; ++i) world.Step(1.0 / 50.0);
    world.Step(0.08);  // one hitch
    for (int i = 0; i < 3; ++i) world.Step(1.0 / 50.0);
    EXPECT_TRUE(overlay->Canvas()->IsEnabled());
    // 25 frames in 0.56 s; the CPU time is smoothed, 6 × (1 − 0.95^25) after 25 frames.
    EXPECT_EQ(overlay->Label()->text, "<color=#f2c45a>45 FPS</color>  max 80ms  GC 0  CPU 4 GPU 0\n"
                                      "<color=#b8b8c8>hitches 1  last 80ms UNKNOWN  (tap)</color>");

    Tap(overlay->Box()->GetObject());
    engine::Object* panel = PerfDebug::Panel(world);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->IsActiveInHierarchy());
    std::vector<std::string> labels;
    // Labels are gathered in child order, so the comparison also fixes the order of the buttons.
    for (const engine::Object* child : panel->Children()) labels.push_back(child->GetInChildren<engine::ui::Text>()->text);
    const std::vector<std::string> expected{"COPY LOG",      "CLEAR LOG",    "RESOLUTION 100%", "FPS LIMIT 60",
                                            "PARTICLES ON", "AMBIENCE ON", "MINIMAP ON",      "CLOSE"};
    EXPECT_EQ(labels, expected);
    // A tap on a button runs it and relabels.
    Tap(*panel->Children()[4]);
    // Child 4 is the particles button, fifth in the list above.
    EXPECT_EQ(panel->Children()[4]->GetInChildren<engine::ui::Text>()->text, "PARTICLES OFF");
    for (int i = 0; i < 30; ++i) world.Step(1.0 / 50.0);
    EXPECT_FALSE(screentest::SaveScreen(*renderer, "perf_overlay_panel_x2").empty());

    game::GameSettings::Of(world).ShowFps = false;
    world.Step(0.02);
    EXPECT_FALSE(overlay->Canvas()->IsEnabled());
    // Asks for the panel's own flag: it must be closed itself and not merely hidden along with the
    // canvas.
    EXPECT_FALSE(panel->IsActiveSelf());
}

}  // namespace
