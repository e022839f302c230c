// The match HUD's health bar on an offscreen client of a real server: bound to the local player,
// shown only in a match, following the damage the server deals, in the colour of its threshold.
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

#include "game/combat/Health.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/Player.hpp"
#include "game/ui/UIHealthBar.hpp"
#include "game/ui/UIManager.hpp"

#include "tests/game/lobby/screens/ScreenSupport.hpp"
#include "tests/game/player/ItemsFixture.hpp"
#include "tests/support/MatchSetup.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using game::DamagePopup;

struct HudGame {
    HudGame()
        : fixture(1, [this](engine::World& world) {
              if (!world.app.IsHeadless()) renderer = screentest::OpenScreen(world, 2);
          }) {
        account = fixture.CreateAccount("warden");
        isReady = fixture.Connect(0, account) && fixture.StepUntil([&] {
            const game::Player* local = game::Player::LocalPlayer(Client());
            return local && Bar() && Bar()->BoundHealth() == local->Health();
        });
    }

    engine::World& Client() { return fixture.game->Client(0); }
    engine::World& Server() { return fixture.game->Server(); }
    game::UIHealthBar* Bar() {
        const game::UIManager* hub = game::UIManager::Instance(Client());
        engine::Object* menu = hub ? hub->matchMenu.Get() : nullptr;
        engine::Object* bar = menu ? menu->FindChild("HealthBar") : nullptr;
        return bar ? bar->Get<game::UIHealthBar>() : nullptr;
    }
    bool IsShown() { return Bar()->GetObject().IsActiveInHierarchy(); }
    /// The server moves the player between lobby and match as a match start or end does.
    void Transition(bool inMatch) {
        auto& record = *fixture.ServerPlayer(account.userId)->Get<game::LobbyPlayer>();
        record.TargetMatchTransition(record.ConnectionToClient(), record.GetObject().Position(), inMatch);
    }
    game::Health& ServerHealth() { return *fixture.ServerPlayer(account.userId)->Get<game::Health>(); }
    /// The fill's width on screen in pixels.
    float FillWidth() {
        const engine::ui::RectTransform& rect = Bar()->fillImage.Get()->Rect();
        const engine::Rect local = rect.GetRect();
        return rect.LocalToScreen(local.Max()).x - rect.LocalToScreen(local.Min()).x;
    }

    engine::Renderer* renderer = nullptr;
    testsupport::ItemsFixture fixture;
    testsupport::TestAccount account;
    bool isReady = false;
};

TEST(HudHealthBar, DamageDealtByTheServerMovesTheLocalPlayersBarWhichShowsOnlyInAMatch) {
    HudGame hud;
    ASSERT_TRUE(hud.isReady);
    EXPECT_FALSE(hud.IsShown());
    engine::Object* own = hud.fixture.ClientPlayer(0);
    testsupport::SeatInMatch(hud.Server(), 0, {hud.fixture.ServerPlayer(hud.account.userId)});
    hud.Transition(true);
    ASSERT_TRUE(hud.fixture.StepUntil([&] { return hud.IsShown(); }));

    game::Health& health = hud.ServerHealth();
    const float max = health.maxHealth.Get();
    ASSERT_GT(max, 0.0f);
    const game::UIHealthBar& bar = *hud.Bar();
    const engine::ui::Image& fill = *bar.fillImage.Get();
    struct Blow {
        float share;  // of the maximum, dealt at once
        engine::SpritePtr expectedFill;
    };
    for (const Blow& blow : {Blow{0.38f, bar.highFill}, Blow{0.12f, bar.midFill}, Blow{0.25f, bar.lowFill}}) {
        const int amount = static_cast<int>(std::lround(blow.share * max));
        const float before = health.currentHealth.Get();
        health.ApplyDamage(amount, nullptr, DamagePopup::PopupType::Damage, {});
        const float after = before - static_cast<float>(amount);
        SCOPED_TRACE(after);
        ASSERT_TRUE(hud.fixture.StepUntil([&] { return own->Get<game::Health>()->currentHealth.Get() == after; }));
        EXPECT_EQ(bar.healthText.Get()->text, std::to_string(static_cast<int>(std::ceil(after))) + "/" +
                                                  std::to_string(static_cast<int>(std::ceil(max))));
        EXPECT_EQ(fill.sprite, blow.expectedFill);
        const float width = hud.FillWidth();
        EXPECT_GT(width, 100.0f);  // 78 units at twice the size
        const float pixels = fill.fillAmount * width;
        EXPECT_NEAR(pixels, std::round(pixels), 1e-3f);  // whole pixels
        EXPECT_GE(pixels + 1e-3f, after / max * width);
        EXPECT_LT(pixels, after / max * width + 1.0f);
    }

    hud.fixture.Step(60);  // the fade back in is over
    ASSERT_NE(hud.renderer, nullptr);
    engine::Renderer& renderer = *hud.renderer;
    const std::string png = screentest::SaveScreen(renderer, "hud_health_bar_low_x2");
    EXPECT_FALSE(png.empty());
    // The red part is drawn; beyond it the dark back shows. Corners count y up, pixels y down.
    const auto corners = engine::ui::RectOf(fill.GetObject()).WorldCorners();
    const int y = static_cast<int>(renderer.PixelSize().y - (corners[0].y + corners[2].y) / 2.0f);
    const engine::Color32 filled = renderer.ReadPixel(static_cast<int>(corners[0].x) + 3, y);
    const engine::Color32 empty = renderer.ReadPixel(static_cast<int>(corners[2].x) - 3, y);
    // The low fill's main colour (224, 90, 72), a shade darker under the low-health mood.
    EXPECT_GT(filled.r, 200);
    EXPECT_LT(filled.g, 100);
    EXPECT_LT(filled.b, 80);
    EXPECT_LT(empty.r, 60);

    testsupport::SeatInLobby(*hud.fixture.ServerPlayer(hud.account.userId));
    hud.Transition(false);
    EXPECT_TRUE(hud.fixture.StepUntil([&] { return !hud.IsShown(); }));
}

}  // namespace
