/*
 * Tests the settings and help panels against a complete offscreen client: rows copied by the
 * screen builder, volumes, window sizes, cosmetics, keys, sounds and the one-time touch help. The
 * fixture puts preferences, sound clips, renderer, HUD and local player in place before the
 * settings screens are built on top. Tests then call the panel's methods, click its buttons or
 * press keys, and read the result from label texts, colours, stored preferences and the last sound
 * started. Preferences are a real file in a folder per test, which lets the last test start a
 * second world on what the first one saved.
 */
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/SourcePool.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/log/Log.hpp"
#include "engine/prefs/Preferences.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/Toggle.hpp"
#include "engine/ui/UiRenderer.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/audio/GameSettings.hpp"
#include "game/cosmetics/CharacterAppearance.hpp"
#include "game/cosmetics/Cosmetics.hpp"
#include "game/data/ItemDatabase.hpp"
#include "game/input/GameInput.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/Player.hpp"
#include "game/ui/HudBuilder.hpp"
#include "game/ui/SettingsScreenBuilder.hpp"
#include "game/ui/UIMessage.hpp"
#include "game/ui/UIScreenSize.hpp"
#include "game/ui/UISettingsHelp.hpp"

#include "tests/game/lobby/screens/ScreenSupport.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using engine::input::KeyCode;
using game::Cosmetics;
using game::UISettingsHelp;
namespace ui = engine::ui;

constexpr double Frame = 0.05;

/// An offscreen client with the HUD's toast, the settings screens and a local player in the
/// lobby; the preferences live in a folder of the test's own and the panel sounds are recorded.
class SettingsHelpTest : public ::testing::Test {
protected:
    void SetUp() override { Open(engine::Platform::Desktop); }

    // The order matters: the preference store and the sounds are in place before the screens that
    // use them, and the local player has started before the settings are built.
    void Open(engine::Platform platform) {
        // The test's own name keeps tests that run side by side out of each other's preferences.
        // The folder is emptied first as well, in case an aborted run left one behind.
        folder = std::filesystem::temp_directory_path() /
                 ("qv-settings-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder);
        world = std::make_unique<engine::World>();
        world->app.platform = platform;
        world->SetService(std::make_unique<engine::Preferences>(folder / "prefs.json"));
        // Each clip is 2205 mono samples at 22050 Hz, a tenth of a second, and carries the name
        // under which it is registered, so LastSound can tell which one ran. Each name gets a list
        // with a single clip, which leaves no choice between variants.
        for (const char* name : {"ui_open", "ui_close", "pickup_common", "equip"}) {
            clips[name] = engine::audio::AudioClip::FromSamples(std::vector<float>(2205, 0.1f), 1, 22050, name);
            game::GameAudio::Register(*world, name,
                                      std::make_shared<const std::vector<game::SoundCache::ClipPtr>>(1, clips[name]));
        }
        game::GameAudio::Get(*world);
        renderer = screentest::OpenScreen(*world, 2);
        ASSERT_NE(renderer, nullptr);
        renderer->clearColor = engine::Color32{60, 90, 60, 255}.ToColor();
        ASSERT_TRUE(ui::UiRenderer::Attach(*world));
        world->CreateObject("Database").Add<game::ItemDatabase>();
        game::HudBuilder::Build(*world);
        world->Build("Me", [this](engine::Object& object) {
            record = &object.Add<game::LobbyPlayer>();
            object.Add<game::Player>();
        });
        world->FindFirst<game::Player>()->OnStartLocalPlayer();
        settings = game::SettingsScreenBuilder::Build(*world);
        ASSERT_NE(settings, nullptr);
    }

    void TearDown() override {
        // The world owns the preference store, so it goes first and nothing still uses the file
        // when the folder is removed.
        world.reset();
        std::filesystem::remove_all(folder);
    }

    void Step(double seconds = Frame) {
        // The margin keeps rounding in the running sum from adding a frame. BeginFrame follows the
        // world step, so a key pressed before the call is still fresh during the first step and no
        // longer in the next.
        for (double done = 0.0; done < seconds - 1e-6; done += Frame) {
            world->Step(Frame);
            world->Service<engine::input::Input>().BeginFrame(static_cast<float>(Frame));
        }
    }

    // The key is held for one frame and then released, so pressing it again later counts as a new
    // press.
    void Press(KeyCode key) {
        auto& input = world->Service<engine::input::Input>();
        input.PressKey(key);
        Step();
        input.ReleaseKey(key);
    }

    /// The name of the sound the last play request started, or empty when none was made since.
    [[nodiscard]] std::string LastSound() const {
        game::GameAudio* audio = game::GameAudio::Get(*world);
        // Next() is the slot the next sound will take, so the latest one lies just before it.
        // Adding PoolSize - 1 instead of subtracting one keeps the result from going negative:
        // slot 0 leads back to the last slot.
        const int last = (audio->Next() + game::GameAudio::PoolSize - 1) % game::GameAudio::PoolSize;
        const auto& clip = audio->Pool().At(last).Clip();
        return clip ? clip->Name() : "";
    }
    // The slot number works as a count only as long as fewer than PoolSize sounds have played,
    // which the short tests keep to.
    [[nodiscard]] int PlayedCount() const { return game::GameAudio::Get(*world)->Next(); }

    engine::Object& Settings() { return *settings->settingsPanel.Get(); }
    engine::Object& Help() { return *settings->helpPanel.Get(); }
    engine::Object& Child(const char* name) {
        engine::Object* found = Settings().FindChild(name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    // The first test reads these texts before it opens the panel, so the search has to reach
    // children of a closed panel too.
    ui::Text& TextOf(const char* name) { return *Child(name).GetInChildren<ui::Text>(true); }
    void Click(const char* name) { Child(name).Get<ui::Button>()->Press(); }
    // Positions are measured downward from the top as negative values, so a lower row has a
    // smaller number.
    static float Top(engine::Object& object) { return ui::RectOf(object).AnchoredPosition().y; }

    /// The id of the cosmetic item of that kind and index.
    int ItemOf(Cosmetics::Kind kind, int index) {
        const auto item = Cosmetics::Find(*world, kind, index);
        EXPECT_NE(item, nullptr);
        // Id 0 lets a test carry on to its next check after the failed expectation above.
        return item ? item->ItemID : 0;
    }

    std::filesystem::path folder;
    std::unique_ptr<engine::World> world;
    std::map<std::string, game::SoundCache::ClipPtr> clips;
    engine::Renderer* renderer = nullptr;
    game::LobbyPlayer* record = nullptr;
    UISettingsHelp* settings = nullptr;
};

TEST_F(SettingsHelpTest, TheLookRowIsCopiedAsFaceAndAuraAndTheShakeAndHelpButtonsGainFpsAndAccount) {
    // The look row stays where it is and serves as the reference; the copies follow at a pitch of
    // 18.
    const float look = Top(Child("UIK_LookValue"));
    EXPECT_FLOAT_EQ(Top(Child("UIK_FaceValue")), look - 18.0f);
    EXPECT_FLOAT_EQ(Top(Child("UIK_AuraValue")), look - 36.0f);
    for (const char* part : {"Label", "Prev", "Next"}) {
        EXPECT_FLOAT_EQ(Top(Child(("UIK_Face" + std::string(part)).c_str())), Top(Child(("UIK_Look" + std::string(part)).c_str())) - 18.0f);
    }
    EXPECT_EQ(TextOf("UIK_LookLabel").text, "LOOK");
    EXPECT_EQ(TextOf("UIK_FaceLabel").text, "FACE");
    EXPECT_EQ(TextOf("UIK_AuraLabel").text, "AURA");
    // The panel must write to the copied labels; a reference left on the look row would overwrite
    // the look's own name.
    EXPECT_EQ(settings->faceText.Get(), &TextOf("UIK_FaceValue"));
    EXPECT_EQ(settings->auraText.Get(), &TextOf("UIK_AuraValue"));

    // Everything below the look row made room for both copies.
    engine::Object& shake = Child("Shake");
    // One row pitch of 18, the 36 taken by the two copies and a gap of 4 put this button 58 below
    // the look row.
    EXPECT_FLOAT_EQ(Top(shake), look - 18.0f - 36.0f - 4.0f);
    engine::Object* fpsLabel = nullptr;
    // Several children are named "Label", so a search by name could stop at a different one; the
    // text singles it out.
    for (engine::Object* child : Settings().Children()) {
        if (child->Name() == "Label" && child->Get<ui::Text>()->text == "FPS") fpsLabel = child;
    }
    ASSERT_NE(fpsLabel, nullptr);
    const engine::Vec2 shakeAt = ui::RectOf(shake).AnchoredPosition();
    EXPECT_EQ(ui::RectOf(*fpsLabel).AnchoredPosition(), (engine::Vec2{shakeAt.x + 48.0f, shakeAt.y}));
    EXPECT_FLOAT_EQ(ui::RectOf(*fpsLabel).SizeDelta().x, 26.0f);
    // The button starts where its label ends: 48 + 26 = 74.
    EXPECT_EQ(ui::RectOf(Child("Fps")).AnchoredPosition(), (engine::Vec2{shakeAt.x + 74.0f, shakeAt.y}));
    EXPECT_EQ(settings->fpsText.Get(), Child("Fps").GetInChildren<ui::Text>(true));
    EXPECT_FLOAT_EQ(Top(Child("AccountButton")), Top(Child("HelpButton")) - 26.0f);
    EXPECT_EQ(TextOf("AccountButton").text, "ACCOUNT");
    // The negated position is the depth of the last button below the panel's top edge, and the
    // height is that depth plus 16.
    EXPECT_FLOAT_EQ(ui::RectOf(Settings()).SizeDelta().y, -Top(Child("AccountButton")) + 16.0f)
        << "the panel grew by 18 + 18 + 26 and still ends 8 below the last button";

    // Each copied button has one fresh action of its own row.
    for (const char* name : {"UIK_FacePrev", "UIK_FaceNext", "UIK_AuraPrev", "UIK_AuraNext", "Fps", "AccountButton"}) {
        // A copy that kept its source's listener would have two here, and a click would change the
        // look as well.
        EXPECT_EQ(Child(name).Get<ui::Button>()->onClick.ListenerCount(), 1u) << name;
    }
    // A player can step only to owned choices. Without this unlock the click below would leave
    // face 0 in place and prove nothing.
    record->unlockedCosmetics.Add(ItemOf(Cosmetics::Kind::Face, 1));
    settings->ToggleSettings();
    Click("UIK_FaceNext");
    EXPECT_EQ(Cosmetics::SavedChoice(*world, Cosmetics::Kind::Face), 1);
    EXPECT_EQ(Cosmetics::SavedChoice(*world, Cosmetics::Kind::Look), 0) << "the look row's own action did not run";
    EXPECT_EQ(settings->faceText->text, "HAPPY");
    Click("Fps");
    EXPECT_TRUE(game::GameSettings::Of(*world).ShowFps);
    EXPECT_EQ(settings->fpsText->text, "ON");
}

TEST_F(SettingsHelpTest, RefreshShowsEachVolumeAsANumberAndLitSegmentsAndLightsTheWindowScaleOfTheScreen) {
    struct Case {
        float volume;
        const char* shown;
        int lit;
    };
    // Halves round to the even number: 0.25 lights 2.5 and so 2 segments, while 0.75 lights 7.5
    // and so 8. The number beside them needs no such rounding.
    const Case cases[] = {{0.5f, "50", 5}, {0.25f, "25", 2}, {0.75f, "75", 8}, {1.0f, "100", 10}, {0.0f, "0", 0}};
    for (const Case& c : cases) {
        for (int row = 0; row < 3; ++row) {
            auto& stored = game::GameSettings::Of(*world);
            (row == 0 ? stored.Master : row == 1 ? stored.Music : stored.Sfx) = c.volume;
            settings->Refresh();
            const UISettingsHelp::VolumeRow& shown = settings->volumes[static_cast<std::size_t>(row)];
            EXPECT_EQ(shown.value->text, c.shown) << c.volume;
            ASSERT_EQ(shown.segments.size(), 10u);
            for (std::size_t segment = 0; segment < 10; ++segment) {
                // Segments light from the first one up, so the index is compared with the number
                // that should be lit.
                EXPECT_EQ(shown.segments[segment]->color, static_cast<int>(segment) < c.lit ? settings->segmentOn
                                                                                               : settings->segmentOff)
                    << c.volume << " segment " << segment;
            }
        }
    }
    struct Height {
        int pixels;
        // Index of the label that lights up, or -1 for none.
        int active;
    };
    // The scale is the height divided by 360, and the labels stand for 2x, 3x and 4x. Halves go to
    // the even number again: 900 is 2.5 and lights 2x, 1260 is 3.5 and lights 4x. Scales 1 and 6
    // have no label.
    const Height heights[] = {{720, 0}, {1080, 1}, {1440, 2}, {900, 0}, {1260, 2}, {360, -1}, {2160, -1}};
    for (const Height& h : heights) {
        // Multiplying before dividing keeps the width exact in whole numbers: 1080 x 16 / 9 =
        // 1920.
        world->Service<engine::input::Input>().SetScreenSize(h.pixels * 16 / 9, h.pixels);
        settings->Refresh();
        for (int index = 0; index < 3; ++index) {
            EXPECT_EQ(settings->sizeTexts[static_cast<std::size_t>(index)]->color,
                      index == h.active ? settings->textActive : settings->textNormal)
                << h.pixels << " label " << index;
        }
    }
}

TEST_F(SettingsHelpTest, VolumeButtonsStepByATenthAndOnlyTheMusicRowPlaysNoSample) {
    settings->ToggleSettings();
    auto& stored = game::GameSettings::Of(*world);
    stored.SetVolume(0, 0.5f);
    settings->VolumeUp(0);
    EXPECT_FLOAT_EQ(stored.Master, 0.6f);
    EXPECT_EQ(settings->volumes[0].value->text, "60");
    EXPECT_EQ(LastSound(), "pickup_common");
    // The count is taken right before the music step, so an equal count afterwards means that this
    // step started no sound.
    const int played = PlayedCount();
    settings->VolumeDown(1);
    EXPECT_FLOAT_EQ(stored.Music, 0.9f);
    EXPECT_EQ(PlayedCount(), played) << "the music row plays no sample";
    // Twelve steps of a tenth would take a full volume to -0.2; it has to stop at zero.
    for (int i = 0; i < 12; ++i) settings->VolumeDown(2);
    EXPECT_FLOAT_EQ(stored.Sfx, 0.0f);
    EXPECT_EQ(settings->volumes[2].value->text, "0");
    // The fallback of 1 would show up if the key had never been written, so reading zero proves
    // that the value was stored.
    EXPECT_EQ(game::GameSettings::Store(*world).GetFloat(game::GameSettings::KeySfx, 1.0f), 0.0f) << "saved";
    settings->ToggleShake();
    EXPECT_FALSE(stored.ScreenShake);
    EXPECT_EQ(settings->shakeText->text, "OFF");
}

TEST_F(SettingsHelpTest, PanelsOpenAloneWithTheirSoundsAndF1AndEscapeFollowWhatIsOpen) {
    EXPECT_FALSE(settings->IsOpen());
    EXPECT_FALSE(settings->dim->IsActiveSelf());
    Press(KeyCode::Escape);
    EXPECT_EQ(PlayedCount(), 0) << "Escape with nothing open does nothing";

    settings->ToggleSettings();
    EXPECT_TRUE(Settings().IsActiveSelf());
    EXPECT_TRUE(settings->dim->IsActiveSelf());
    EXPECT_EQ(LastSound(), "ui_open");
    EXPECT_EQ(TextOf("HelpButton").text, "CONTROLS  (F1)");
    // With the settings open, the key switches to the help instead of closing everything.
    // Something stays open throughout, so neither the opening nor the closing sound is due.
    Press(KeyCode::F1);
    EXPECT_FALSE(Settings().IsActiveSelf()) << "the help closes the settings";
    EXPECT_TRUE(Help().IsActiveSelf());
    EXPECT_EQ(PlayedCount(), 1) << "still open: no second sound";
    // The help is the open panel now, so the same key closes it.
    Press(KeyCode::F1);
    EXPECT_FALSE(settings->IsOpen());
    EXPECT_EQ(LastSound(), "ui_close");

    // The help can also be opened with nothing else showing, and Escape then closes it and takes
    // the dimming away.
    settings->ToggleHelp();
    Press(KeyCode::Escape);
    EXPECT_FALSE(settings->IsOpen());
    EXPECT_FALSE(settings->dim->IsActiveSelf());
}

TEST_F(SettingsHelpTest, TheHelpListsTheDesktopRowsOrElevenTouchRowsAndTheControlsTextDropsItsKey) {
    settings->OpenHelp();
    // There must be more rows than the touch list has, so that the checks below see at least one
    // of them hidden.
    ASSERT_GE(settings->HelpRowCount(), 12u);
    std::vector<engine::Object*> keys;
    std::vector<engine::Object*> texts;
    // Keys and descriptions are collected in child order, so the same index in both lists belongs
    // to one row.
    for (engine::Object* child : Help().Children()) {
        if (child->Name() == "UIK_Key") keys.push_back(child);
        if (child->Name() == "UIK_Text") texts.push_back(child);
    }
    ASSERT_EQ(keys.size(), settings->HelpRowCount());
    // A copy of the text, not a reference, since the touch rows will overwrite this very label.
    const std::string firstDesktopKey = keys[0]->GetInChildren<ui::Text>(true)->text;
    EXPECT_FALSE(screentest::SaveScreen(*renderer, "settings_help_desktop_x2").empty());
    Step();
    EXPECT_FALSE(screentest::SaveScreen(*renderer, "settings_help_desktop_x2").empty());

    game::GameInput::SetForceTouch(*world, true, false);
    settings->ToggleSettings();
    EXPECT_EQ(TextOf("HelpButton").text, "CONTROLS");
    // The rows are filled when the help opens, so it is opened anew after each change of input
    // mode.
    settings->OpenHelp();
    for (std::size_t row = 0; row < keys.size(); ++row) {
        // Rows past the end of the touch list are switched off, not destroyed, because the desktop
        // list needs them again.
        const bool shown = row < UISettingsHelp::TouchRows.size();
        EXPECT_EQ(keys[row]->IsActiveSelf(), shown) << row;
        EXPECT_EQ(texts[row]->IsActiveSelf(), shown) << row;
        if (!shown) continue;
        EXPECT_EQ(keys[row]->GetInChildren<ui::Text>(true)->text, UISettingsHelp::TouchRows[row].key);
        EXPECT_EQ(texts[row]->Get<ui::Text>()->text, UISettingsHelp::TouchRows[row].description);
    }
    Step();
    EXPECT_FALSE(screentest::SaveScreen(*renderer, "settings_help_touch_x2").empty());

    game::GameInput::SetForceTouch(*world, false, false);
    settings->CloseAll();
    // Leaving touch mode must undo both changes: the hidden rows return, and the overwritten ones
    // get their first texts back.
    settings->OpenHelp();
    EXPECT_TRUE(keys.back()->IsActiveSelf());
    EXPECT_EQ(keys[0]->GetInChildren<ui::Text>(true)->text, firstDesktopKey) << "the scene's own rows come back";
}

TEST_F(SettingsHelpTest, CosmeticsStepToTheNextOwnedChoiceAndStayWhenNothingElseIsOwned) {
    settings->ToggleSettings();
    // The search goes round all the auras, finds nothing else owned and ends where it began. The
    // equip sound plays all the same.
    settings->AuraNext();
    EXPECT_EQ(settings->auraText->text, "NONE") << "only NONE owned";
    EXPECT_EQ(LastSound(), "equip");
    settings->AuraPrev();
    // The aura row stores its choice under the Trail kind.
    EXPECT_EQ(Cosmetics::SavedChoice(*world, Cosmetics::Kind::Trail), 0);

    // Only 0 and 3 are owned now: stepping on from 0 passes over 1 and 2, and from 3 it passes
    // over 4 and wraps to 0.
    record->unlockedCosmetics.Add(ItemOf(Cosmetics::Kind::Trail, 3));
    settings->AuraNext();
    EXPECT_EQ(settings->auraText->text, "FROST") << "skips the auras not owned";
    settings->AuraNext();
    EXPECT_EQ(settings->auraText->text, "NONE") << "round the end";
    settings->AuraPrev();
    EXPECT_EQ(settings->auraText->text, "FROST");

    // Looks 0 and 1 are free: stepping back from the first wraps to the second.
    settings->LookPrev();
    EXPECT_EQ(game::CharacterAppearance::SavedChoice(*world), 1);
    EXPECT_EQ(settings->lookText->text, "BROWN HAIR");
    settings->LookNext();
    EXPECT_EQ(settings->lookText->text, "ORIGINAL");
}

TEST(SettingsAuraLabels, AnIndexOutsideTheTableShowsNone) {
    // The table ends at index 4, so 5 is the first one past it.
    EXPECT_EQ(UISettingsHelp::AuraLabel(4), "SHADOW");
    EXPECT_EQ(UISettingsHelp::AuraLabel(5), "NONE");
    EXPECT_EQ(UISettingsHelp::AuraLabel(-1), "NONE");
}

TEST_F(SettingsHelpTest, AWindowScaleTheMonitorCannotHoldShowsAnErrorAndOneThatFitsRefreshesAMomentLater) {
    auto& input = world->Service<engine::input::Input>();
    // This sets the monitor's size, which is separate from the window size set further down. 4x
    // needs 1440 lines and the monitor has 1080, while 3x is 1920 x 1080 and fits exactly.
    input.SetResolution({1920, 1080, 60});
    settings->ToggleSettings();
    settings->SetWindowScale(4);
    const game::UIMessage* toast = game::UIMessage::Instance(*world);
    ASSERT_NE(toast, nullptr);
    EXPECT_TRUE(toast->IsShown());
    EXPECT_NE(toast->ShownText().find("4x does not fit your monitor"), std::string::npos);

    // The window changes size; the labels follow 0.1 s later.
    settings->SetWindowScale(3);
    // The test resizes the window itself. One frame of 0.05 s is still inside the delay, and 0.15
    // s in all is past it. Label 1 is the 3x one.
    input.SetScreenSize(1920, 1080);
    Step(0.05);
    EXPECT_EQ(settings->sizeTexts[1]->color, settings->textNormal);
    Step(0.1);
    EXPECT_EQ(settings->sizeTexts[1]->color, settings->textActive);
}

TEST_F(SettingsHelpTest, ScreenSizeTogglesFollowTheMonitorAndWarnWhenTheChosenSizeDoesNotFit) {
    auto* sizes = world->FindFirst<game::UIScreenSize>();
    ASSERT_NE(sizes, nullptr);
    // The sink collects the log for as long as it lives, so its counts cover both Start calls
    // below.
    engine::log::CaptureSink capture;
    world->Service<engine::input::Input>().SetResolution({1920, 1080, 60});
    // Start is called by hand because it is what compares the sizes with the monitor; it is run
    // again after the monitor changes.
    sizes->Start();
    EXPECT_TRUE(sizes->mediumToggle->interactable);
    EXPECT_FALSE(sizes->largeToggle->interactable);
    EXPECT_EQ(capture.Count("passt nicht"), 0) << "2x fits";
    world->Service<engine::input::Input>().SetResolution({1280, 700, 60});
    sizes->Start();
    // At 700 lines even the smallest size, 720 high, is too tall. It stays chosen all the same,
    // and a warning is logged.
    EXPECT_FALSE(sizes->mediumToggle->interactable);
    EXPECT_EQ(capture.Count("passt nicht"), 1);
    EXPECT_TRUE(capture.Contains(engine::log::Level::Warning, "Auflösung 1280x720 passt nicht auf den Monitor (1280x700)."));
    // Setting the toggle from code works although it is greyed out for this monitor, and the new
    // choice is checked and warned about in the same way.
    sizes->largeToggle->SetIsOn(true);
    EXPECT_FALSE(sizes->smallToggle->IsOn()) << "one size at a time";
    EXPECT_TRUE(capture.Contains("Auflösung 2560x1440 passt nicht auf den Monitor (1280x700)."));
    // Switching off the only chosen size has no effect.
    sizes->largeToggle->SetIsOn(false);
    EXPECT_TRUE(sizes->largeToggle->IsOn()) << "one size always on";
}

TEST_F(SettingsHelpTest, ATouchPlayerGetsTheHelpOnceInTheLobbyAlsoAfterARestart) {
    game::GameInput::SetForceTouch(*world, true, false);
    // Touch mode is already on, so the match is all that holds the help back here.
    record->currentMatchId.Set(2);
    Step();
    EXPECT_FALSE(settings->IsOpen()) << "not in a match";
    EXPECT_TRUE(settings->matchButtons->IsActiveSelf());
    // Back in the lobby, the next frame opens the help unasked and stores that it was shown.
    record->currentMatchId.Set(-1);
    Step();
    EXPECT_TRUE(Help().IsActiveSelf());
    EXPECT_FALSE(settings->matchButtons->IsActiveSelf());
    EXPECT_EQ(game::GameSettings::Store(*world).GetInt(UISettingsHelp::TouchHelpPref), 1);
    settings->CloseAll();
    // Player, lobby and touch mode are as they were when the help opened, so only the record of
    // having shown it keeps it closed.
    Step();
    EXPECT_FALSE(settings->IsOpen()) << "once per run";

    // A new run with the same preferences.
    const std::filesystem::path kept = folder / "prefs.json";
    // The old panel dies with its world, so the pointer is cleared before the world is replaced.
    settings = nullptr;
    auto store = std::make_unique<engine::Preferences>(kept);
    // The old world still exists here, so the value must have reached the file when it was set and
    // not during shutdown.
    ASSERT_EQ(store->GetInt(UISettingsHelp::TouchHelpPref), 1);
    // The assignment destroys the first world. The player record pointer is set again in the
    // callback below, before anything reads it.
    world = std::make_unique<engine::World>();
    world->SetService(std::move(store));
    world->CreateObject("Database").Add<game::ItemDatabase>();
    world->Build("Me", [this](engine::Object& object) {
        record = &object.Add<game::LobbyPlayer>();
        object.Add<game::Player>();
    });
    world->FindFirst<game::Player>()->OnStartLocalPlayer();
    ASSERT_NE(screentest::OpenScreen(*world, 1), nullptr);
    settings = game::SettingsScreenBuilder::Build(*world);
    // The second run meets the same conditions that opened the help before, a touch player in the
    // lobby, so the stored value alone decides.
    game::GameInput::SetForceTouch(*world, true, false);
    Step();
    EXPECT_FALSE(settings->IsOpen());
}

}  // namespace
