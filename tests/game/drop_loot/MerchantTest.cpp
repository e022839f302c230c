/*
 * Plays a visit to the tavern's merchant from one connected client: when his sign is hidden, calm
 * or bouncing, and what makes his shop open or close. TavernGame connects the player and adds the
 * camera and the shop controller that the client World needs. The tests then move the player with
 * Stand, send pointer events in screen coordinates and step the game before they look at the
 * result. Distance, match state, first visit and touch mode are changed one at a time, so each
 * expectation has a single cause.
 */
#include "engine/core/Object.hpp"
#include "engine/input/Input.hpp"
#include "engine/prefs/Preferences.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/ui/EventSystem.hpp"

#include "game/audio/GameSettings.hpp"
#include "game/input/GameInput.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/npcs/Merchant.hpp"
#include "game/npcs/TavernMerchant.hpp"
#include "game/player/Player.hpp"
#include "game/ui/OnboardingHints.hpp"
#include "game/ui/UIMerchant.hpp"

#include "tests/game/combat/CombatGame.hpp"

#include <gtest/gtest.h>

namespace {

using combattest::CombatGame;
using game::Merchant;
using SignState = game::Merchant::SignState;

constexpr engine::Vec2 Fred = game::TavernMerchant::Position;

/// One player on his client in the tavern, with the shop controller by Fred and a camera on him.
struct TavernGame {
    TavernGame() : game(1) {
        engine::World& client = game.ClientWorld(0);
        merchant = client.Find(game::TavernMerchant::ObjectName)->Get<Merchant>();
        engine::Object& eye = client.CreateObject("Main Camera");
        eye.SetTag("MainCamera");
        // Screen below is only right while the camera stays centred on this point.
        eye.SetPosition({Fred.x, Fred.y, -10.0f});
        eye.Add<engine::Camera>();
        engine::Object& shopObject = client.CreateObject("Shop");
        shopObject.SetPosition({Fred.x, Fred.y, 0.0f});
        shop = &shopObject.Add<game::UIMerchant>();
        shop->BindPlayer(game.Own(0)->Get<game::Player>());
    }
    /// Puts the player there and waits until his client has him there.
    void Stand(engine::Vec2 at) {
        game.Place(0, at);
        game.StepUntil([&] {
            return engine::Vec2::Distance({game.Own(0)->Position().x, game.Own(0)->Position().y}, at) < 0.01f;
        });
    }
    /// Screen point of a world point (the camera looks at Fred; 32 pixels a unit).
    static engine::Vec2 Screen(engine::Vec2 world) {
        // The middle of a 640 by 360 screen is (320, 180), with y growing upwards. A point 0.3
        // units above Fred becomes (320, 189.6).
        return {320.0f + (world.x - Fred.x) * 32.0f, 180.0f + (world.y - Fred.y) * 32.0f};
    }
    engine::ui::EventSystem& Events() { return engine::ui::EventSystem::For(game.ClientWorld(0)); }

    CombatGame game;
    Merchant* merchant = nullptr;
    game::UIMerchant* shop = nullptr;
};

TEST(Merchant, TheSignShowsNearbyOnHoverAndBouncesWhileTheVisitIsPending) {
    TavernGame tavern;
    ASSERT_TRUE(tavern.game.isConnected);
    ASSERT_NE(tavern.merchant, nullptr);
    ASSERT_NE(tavern.merchant->Hint(), nullptr);
    engine::World& client = tavern.game.ClientWorld(0);
    ASSERT_NE(game::OnboardingHints::Instance(client), nullptr);
    // A pending first visit would make the sign bounce and hide the calm state that is checked
    // next.
    game::OnboardingHints::MarkSeen(client, game::OnboardingHints::FredKey);
    tavern.Stand({Fred.x - 3.0f, Fred.y});
    tavern.game.Step(2);
    // Three units away shows the sign and five hides it, so the limit lies somewhere between.
    EXPECT_EQ(tavern.merchant->CurrentSignState(), SignState::Calm);
    EXPECT_TRUE(tavern.merchant->Hint()->IsEnabled());
    tavern.Stand({Fred.x - 5.0f, Fred.y});
    tavern.game.Step(2);
    EXPECT_EQ(tavern.merchant->CurrentSignState(), SignState::Hidden);
    EXPECT_FALSE(tavern.merchant->Hint()->IsEnabled());

    // Until the first shop visit the merchant's sign bounces; the visit is kept in the preferences.
    game::GameSettings::Store(client).DeleteKey("quorvane_onb_fred_visited");
    // No step lies between deleting the key and this check, so the state is worked out when asked
    // for. The pending visit also outweighs distance: the player still stands five units away,
    // where the sign was hidden a moment ago.
    EXPECT_EQ(tavern.merchant->CurrentSignState(), SignState::Bounce);
    game::OnboardingHints::MarkSeen(client, game::OnboardingHints::FredKey);
    EXPECT_EQ(tavern.merchant->CurrentSignState(), SignState::Hidden);

    // In a match the sign shows only under the pointer.
    tavern.Stand({Fred.x - 1.0f, Fred.y});
    // Match id 0 already counts as being in a match. It is set on the server, so the client has to
    // be stepped until its own copy agrees.
    tavern.game.Server(0)->Get<game::LobbyPlayer>()->currentMatchId = 0;
    ASSERT_TRUE(tavern.game.StepUntil([&] { return tavern.game.Own(0)->Get<game::LobbyPlayer>()->IsInMatch(); }));
    // One unit away would show the sign in the lobby; here the match alone hides it.
    EXPECT_EQ(tavern.merchant->CurrentSignState(), SignState::Hidden);
    tavern.Events().PointerMove(engine::ui::EventSystem::MouseLeftId, TavernGame::Screen({Fred.x, Fred.y + 0.3f}));
    tavern.game.Step(2);
    EXPECT_TRUE(tavern.merchant->IsHovered());
    EXPECT_EQ(tavern.merchant->CurrentSignState(), SignState::Calm);
    tavern.Events().PointerMove(engine::ui::EventSystem::MouseLeftId,
                                TavernGame::Screen({Fred.x + 3.0f, Fred.y + 3.0f}));
    tavern.game.Step(2);
    EXPECT_FALSE(tavern.merchant->IsHovered());
}

TEST(Merchant, AMousePressOnHimOpensTheShopNearbyButNotInTouchMode) {
    TavernGame tavern;
    ASSERT_TRUE(tavern.game.isConnected);
    const engine::Vec2 onFred = TavernGame::Screen({Fred.x, Fred.y + 0.3f});
    tavern.Stand({Fred.x - 6.0f, Fred.y});
    // Press and release hit the same spot as in the later attempts, so only the player's distance
    // makes this one fail.
    tavern.Events().PointerDown(engine::ui::EventSystem::MouseLeftId, onFred);
    tavern.Events().PointerUp(engine::ui::EventSystem::MouseLeftId, onFred);
    tavern.game.Step(2);
    EXPECT_FALSE(tavern.shop->IsOpen());  // too far from the shop

    tavern.Stand({Fred.x - 1.0f, Fred.y});
    tavern.Events().PointerDown(engine::ui::EventSystem::MouseLeftId, onFred);
    tavern.Events().PointerUp(engine::ui::EventSystem::MouseLeftId, onFred);
    tavern.game.Step(2);
    EXPECT_TRUE(tavern.shop->IsOpen());
    EXPECT_EQ(tavern.shop->CurrentMerchant(), tavern.merchant->inventoryData);
    // Bounds the stock from above only; its exact content isn't fixed here.
    EXPECT_LE(tavern.merchant->inventoryData->Items.size(), game::TavernMerchant::MaxStock);
    // Walking away closes it.
    tavern.Stand({Fred.x - 6.0f, Fred.y});
    // Nothing closes the shop by hand: the steps after the move are enough.
    tavern.game.Step(2);
    EXPECT_FALSE(tavern.shop->IsOpen());

    tavern.Stand({Fred.x - 1.0f, Fred.y});
    // The player is back in range, where the same press worked before, so touch mode is the only
    // difference.
    game::GameInput::SetForceTouch(tavern.game.ClientWorld(0), true, false);
    tavern.Events().PointerDown(engine::ui::EventSystem::MouseLeftId, onFred);
    tavern.Events().PointerUp(engine::ui::EventSystem::MouseLeftId, onFred);
    tavern.game.Step(2);
    EXPECT_FALSE(tavern.shop->IsOpen());
    // Calling the merchant directly skips the pointer and opens at once, without a step. Touch
    // mode therefore blocks just the mouse route, not the shop.
    tavern.merchant->OpenShop();  // the tap path
    EXPECT_TRUE(tavern.shop->IsOpen());
}

}  // namespace
