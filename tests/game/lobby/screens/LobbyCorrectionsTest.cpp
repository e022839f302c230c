/*
 * Checks how the lobby looks and behaves once its layout corrections are in place: tab widths, top
 * bar, ready button, list panel, mode tooltip and the bag's open state. SetUp logs one player in
 * and steps until the layout is applied, the inventory is bound and the lobby menu is active, so
 * the tests start from a finished lobby. The helpers act through the event system, the server's
 * spawns or the menu's active flag, and results are read after further steps. Sizes and anchored
 * positions are in reference pixels, while rects on the screen are twice as large.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/Rect.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/Toggle.hpp"

#include "net/core/NetworkServer.hpp"

#include "game/input/GameInput.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/player/PlayerTemplate.hpp"
#include "game/ui/LobbyLayout.hpp"
#include "game/ui/ModeTabTooltip.hpp"
#include "game/ui/UIEquipmentController.hpp"
#include "game/ui/UIInventoryController.hpp"
#include "game/ui/UILobby.hpp"
#include "game/ui/UIManager.hpp"

#include "tests/game/lobby/screens/LobbyScreenTest.hpp"
#include "tests/game/lobby/screens/ScreenSupport.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using engine::Rect;
using game::LobbyLayout;
using game::ModeTabTooltip;

constexpr const char* Password = "correct horse";

TEST(LobbyLayoutRules, AShortTabIsItsLabelPlusThirtyFourAndNeverBelowFortyEight) {
    struct Case {
        float labelWidth;
        float tabWidth;
    };
    // The sum is rounded up to a whole number: 14.2 + 34 = 48.2 gives 49. A label of 13.2 makes
    // 47.2 and is lifted to the minimum of 48, and 14 lands on it exactly.
    const Case cases[] = {{0.0f, 48.0f}, {13.2f, 48.0f}, {14.0f, 48.0f}, {14.2f, 49.0f}, {22.0f, 56.0f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(LobbyLayout::ShortTabWidth(c.labelWidth), c.tabWidth) << c.labelWidth;
}

// Corners 0 and 2 lie diagonally opposite, the lowest and the highest, which is enough for an
// upright rect.
Rect ScreenRectOf(engine::Object& object) {
    const auto corners = engine::ui::RectOf(object).WorldCorners();
    return Rect::FromMinMax(corners[0], corners[2]);
}

/// The lobby scene on one offscreen client at 640 × 360 × 2, logged in, its corrections applied.
class LobbyCorrections : public screentest::LobbyScreenTest {
protected:
    void SetUp() override {
        LobbyScreenTest::SetUp();
        // A fatal failure in the base SetUp does not stop this one by itself; without the check
        // the account would be made on a half-built fixture.
        if (HasFatalFailure()) return;
        game::dto::TokenResponse login;
        CreateAccount("mira", Password, login);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(fixture->StartClient(0, login.token, login.sessionId));
        // The condition also does work: as soon as both the local player and the inventory
        // controller exist, it binds them, and repeats that on later steps only while the
        // controller is not initialised. Pointers are tested before they are used, since on early
        // steps the player, the layout or the controller may not be there yet.
        ASSERT_TRUE(fixture->StepUntil([this] {
            game::Player* local = game::Player::LocalPlayer(Client());
            auto* controller = Client().FindFirst<game::UIInventoryController>(true);
            if (local && controller && !controller->IsInitialized()) game::UIManager::Instance(Client())->BindPlayer(*local);
            return Layout() && Layout()->IsApplied() && controller && controller->IsInitialized() &&
                   Lobby().lobbyMenu->IsActiveInHierarchy();
        }));
        fixture->Step(2);
    }
    game::UILobby& Lobby() { return *game::UILobby::Instance(Client()); }
    LobbyLayout* Layout() { return LobbyLayout::Instance(Client()); }
    engine::Object& Tab(bool team) {
        return (team ? Lobby().teamDeathmatchToggle : Lobby().deathmatchToggle)->GetObject();
    }
    // Two levels up from the rows' parent: first the view that holds the rows, then the panel
    // around it.
    engine::Object& ListPanel() { return *Lobby().playerListParent->Parent()->Parent(); }
    // Counts active children only, so a row that is merely switched off does not count as shown.
    int ShownRows() {
        int shown = 0;
        for (engine::Object* child : Lobby().playerListParent->Children()) shown += child->IsActiveSelf() ? 1 : 0;
        return shown;
    }
    engine::Object& BagPage() { return *game::UIManager::Instance(Client())->inventoryUI.Get(); }
    // The step after the move lets the hover take effect before the caller looks at the result.
    void MoveTo(engine::Vec2 point) {
        engine::ui::EventSystem::For(Client()).PointerMove(engine::ui::EventSystem::MouseLeftId, point);
        fixture->Step();
    }
    void Tap(engine::Object& object) {
        screentest::ClickAt(Client(), screentest::CentreOf(object));
        fixture->Step();
    }
    // Bots are made and spawned on the server and get their names there after spawning. The client
    // shows them only after later steps, so callers wait for the row count.
    void SpawnBots(int count) {
        for (int i = 0; i < count; ++i) {
            engine::Object* bot = fixture->Server().Instantiate(game::PlayerTemplate::Name, {});
            ASSERT_NE(bot, nullptr);
            fixture->ServerManager().Server().Spawn(*bot);
            bot->Get<game::LobbyPlayer>()->isBot = true;
            bot->Get<game::PlayerAccount>()->playerName = "Bot" + std::to_string(i);
            bots.push_back(bot);
        }
    }
    /// What the lobby and the match show of the bag: the lobby menu goes away while in a match.
    void EnterMatch(bool inMatch) {
        // No match is started here: the active state of the lobby menu is the whole difference,
        // and two steps let the bag react to it.
        Lobby().lobbyMenu->SetActive(!inMatch);
        fixture->Step(2);
    }

    // Kept so that a test can destroy its bots on the server again.
    std::vector<engine::Object*> bots;
};

TEST_F(LobbyCorrections, TheTabsShortenTheBarSlimsAndTheReadyButtonSitsAtTheBottomCentre) {
    for (bool team : {false, true}) {
        engine::ui::Text* label = Tab(team).GetInChildren<engine::ui::Text>(true);
        EXPECT_EQ(label->text, team ? "TDM" : "DM");
        // The expected width comes from the live label's own measure, so the check holds for
        // whatever font the label uses.
        EXPECT_FLOAT_EQ(engine::ui::RectOf(Tab(team)).SizeDelta().x, LobbyLayout::ShortTabWidth(label->PreferredWidth()));
    }
    engine::Object* bar = Lobby().lobbyMenu->FindChild(LobbyLayout::TopBarName);
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(engine::ui::RectOf(*bar).SizeDelta().y, LobbyLayout::TopBarHeight);
    EXPECT_FLOAT_EQ(bar->Get<engine::ui::Image>()->color.a, LobbyLayout::PanelAlpha);
    EXPECT_LT(ScreenRectOf(Tab(false)).Max().x, ScreenRectOf(Tab(true)).x) << "the tab row keeps them apart";

    engine::Object& ready = Lobby().readyButton->GetObject();
    // The parent is checked first because the anchored position below means something only
    // relative to it.
    EXPECT_EQ(ready.Parent(), Lobby().lobbyMenu.Get());
    const auto& rect = engine::ui::RectOf(ready);
    EXPECT_EQ(rect.SizeDelta(), (engine::Vec2{132.0f, 30.0f}));
    EXPECT_EQ(rect.AnchoredPosition(), (engine::Vec2{0.0f, 8.0f}));
    EXPECT_FALSE(Save("lobby_after_layout_x2").empty());
}

TEST_F(LobbyCorrections, TheListPanelStartsThirtySixBelowTheTopAndFollowsItsRows) {
    const auto top = [&] {
        const Rect menu = ScreenRectOf(*Lobby().lobbyMenu.Get());
        // Distance between the two upper edges, with y rising: a gap of 72 screen pixels comes out
        // as 36.
        return (menu.Max().y - ScreenRectOf(ListPanel()).Max().y) / 2.0f;  // reference pixels at × 2
    };
    const auto height = [&] { return engine::ui::RectOf(ListPanel()).Size().y; };
    EXPECT_FLOAT_EQ(top(), LobbyLayout::PanelTop);
    EXPECT_FLOAT_EQ(ListPanel().Get<engine::ui::Image>()->color.a, LobbyLayout::PanelAlpha);
    // The height with the local player's row alone, the base for both comparisons below.
    const float one = height();
    SpawnBots(3);
    // The local player and three bots make four rows.
    ASSERT_TRUE(fixture->StepUntil([&] { return ShownRows() == 4; }));
    // The count can be right before the panel has taken its new height, so a few more frames run
    // first.
    fixture->Step(3);
    // Each row adds 18 and a spacing of 2, so three rows add 60. The upper edge must stay where it
    // was: the panel grows downwards.
    EXPECT_FLOAT_EQ(height(), one + 3 * 20.0f) << "three more rows of 18 with their spacing";
    EXPECT_FLOAT_EQ(top(), LobbyLayout::PanelTop);
    for (engine::Object* bot : bots) fixture->ServerManager().Server().Destroy(*bot);
    // With the bots gone the panel has to shrink back to the height it had, not just stop growing.
    ASSERT_TRUE(fixture->StepUntil([&] { return ShownRows() == 1; }));
    fixture->Step(3);
    EXPECT_FLOAT_EQ(height(), one);
}

TEST_F(LobbyCorrections, TheTooltipFollowsTheMouseOnADesktopAndATapForThreeSecondsOnTouch) {
    MoveTo(screentest::CentreOf(Tab(false)));
    engine::Object* tip = ModeTabTooltip::Tip(Client());
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->IsActiveSelf());
    // Both tabs share a single tip object, so the owner tells which of them is showing it.
    EXPECT_EQ(ModeTabTooltip::Owner(Client()), Tab(false).Get<ModeTabTooltip>());
    EXPECT_EQ(tip->GetInChildren<engine::ui::Text>()->text,
              "<color=#f2c45a>DEATHMATCH</color>\nEveryone for themselves.\nLast one standing wins.");
    fixture->Step(2);
    const Rect tab = ScreenRectOf(Tab(false));
    const Rect shown = ScreenRectOf(*tip);
    EXPECT_NEAR(shown.x, tab.x, 2.0f) << "aligned with the tab's left edge";
    // Screen y rises, so this is the tab's lower edge minus the tip's upper edge: 3 reference
    // pixels are 6 on the screen, give or take 2.
    EXPECT_NEAR(tab.y - shown.Max().y, 3.0f * 2.0f, 2.0f) << "3 below the tab";
    EXPECT_FALSE(Save("lobby_mode_tooltip_x2").empty());
    MoveTo({640.0f, 400.0f});
    EXPECT_FALSE(tip->IsActiveSelf());

    game::GameInput::SetForceTouch(Client(), true, false);
    MoveTo(screentest::CentreOf(Tab(true)));
    EXPECT_FALSE(tip->IsActiveSelf()) << "hovering means nothing on touch";
    Tap(Tab(false));
    EXPECT_EQ(ModeTabTooltip::Owner(Client()), Tab(false).Get<ModeTabTooltip>());
    // Still within the three seconds of the first tap, so the tip is up when the other tab takes
    // it over.
    fixture->Step(100, 0.02);  // 2 s
    Tap(Tab(true));
    EXPECT_EQ(ModeTabTooltip::Owner(Client()), Tab(true).Get<ModeTabTooltip>()) << "the other tab takes it over";
    EXPECT_TRUE(Lobby().teamDeathmatchToggle->IsOn());
    // 140 steps of 0.02 make 2.8 s. Had the second tap not restarted the time, the tip would have
    // gone about one second after it.
    fixture->Step(140, 0.02);  // 2.8 s after the second tap
    EXPECT_TRUE(tip->IsActiveSelf());
    // 15 more steps bring the total to 3.1 s, just past the limit.
    fixture->Step(15, 0.02);
    EXPECT_FALSE(tip->IsActiveSelf());
}

TEST_F(LobbyCorrections, TheBagKeepsItsOwnOpenStateInTheLobbyAndInAMatch) {
    EXPECT_TRUE(BagPage().IsActiveSelf()) << "the first pass opens the bag";
    game::UIManager& hub = *game::UIManager::Instance(Client());
    // The lobby and the match each remember their own state. This closes the bag for the lobby
    // only, so it shows again once the menu is away.
    hub.CloseInventory();
    EnterMatch(true);
    EXPECT_TRUE(BagPage().IsActiveSelf()) << "the match's flag is still on";
    // Now the match's state is closed as well, and going back must find the lobby's still closed.
    hub.CloseInventory();
    EnterMatch(false);
    EXPECT_FALSE(BagPage().IsActiveSelf()) << "closed in the lobby as it was left";
    // Opens it for the lobby alone: the match that follows still has it closed, and the last
    // return to the lobby shows it open.
    hub.OpenInventory();
    EnterMatch(true);
    EXPECT_FALSE(BagPage().IsActiveSelf()) << "closed in the match as it was left";
    EnterMatch(false);
    EXPECT_TRUE(BagPage().IsActiveSelf());
}

}  // namespace
