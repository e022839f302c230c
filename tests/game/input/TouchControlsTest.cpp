/*
 * Runs the on-screen touch controls in a complete offscreen world, from the pixels of their
 * generated sprites to drinking a potion. The fixture sets up the screen, renderer, HUD, bag and a
 * hand-made local player, and then boots the controls. Tests feed pointer events in screen pixels,
 * step the world so that the controls react, and read the shared input state or the interface
 * objects. Sizes in the checks are mostly canvas units, turned into pixels by the canvas scale.
 * Some tests also save a picture.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/Texture.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/PointerEventData.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiRenderer.hpp"

#include "game/combat/Health.hpp"
#include "game/data/ItemDatabase.hpp"
#include "game/input/GameInput.hpp"
#include "game/input/QuickPotion.hpp"
#include "game/input/TouchButton.hpp"
#include "game/input/TouchControls.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/monsters/Monster.hpp"
#include "game/npcs/Merchant.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/player/PlayerInventory.hpp"
#include "game/player/PlayerMove.hpp"
#include "game/ui/BagScreenBuilder.hpp"
#include "game/ui/HudBuilder.hpp"
#include "game/ui/UIManager.hpp"
#include "game/ui/UIMerchant.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using engine::Vec2;
using game::GameInput;
using game::QuickPotion;
using game::TouchControls;

constexpr int SmallPotion = 5001;  // heals 25
constexpr int HealthPotion = 5002;  // heals 50
constexpr int HastePotion = 5003;   // heals nothing

// Returns the path written, or an empty string when saving fails, which is what the callers check.
// The folder is created on demand, under the working directory if the variable is not set.
std::string SavePng(engine::Renderer& renderer, const std::string& name) {
    const char* buildDir = std::getenv("QUORVANE_BUILD_DIR");
    const auto folder = std::filesystem::path(buildDir ? buildDir : ".") / "screens";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / (name + ".png")).string();
    return renderer.SaveScreenshot(path) ? path : std::string();
}

// ---- Pictures and numbers ----

TEST(TouchControlsArt, DiscAndRingAreOutlinedLitOnTopAndTheRingIsHollow) {
    // The first argument is the radius in pixels, so 24 gives a 48 by 48 texture. The second sets
    // the hole: 0 makes a full disc.
    const engine::SpritePtr disc = TouchControls::Circle(24, 0.0f);
    const engine::SpritePtr ring = TouchControls::Circle(24, 0.65f);
    ASSERT_NE(disc, nullptr);
    ASSERT_NE(ring, nullptr);
    const engine::Texture& d = *disc->texture;
    const engine::Texture& r = *ring->texture;
    ASSERT_EQ(d.Width(), 48);
    ASSERT_EQ(d.Height(), 48);
    constexpr engine::Color32 Outline{30, 21, 18, 255};
    constexpr engine::Color32 Lit{255, 255, 255, 255};
    constexpr engine::Color32 Shade{225, 225, 225, 255};
    constexpr engine::Color32 Clear{0, 0, 0, 0};
    struct Case {
        const engine::Texture* texture;
        int x, row;  // row 0 is the top
        engine::Color32 expected;
    };
    // Row counts from the top and y from the bottom, so y is 47 - row: rows 20 and 21 are y 27 and
    // 26, on either side of the highlight line at 26.4. Distances are taken from pixel centres to
    // (24, 24). Pixel (23, 0) is 23.505 away, just beyond 23.5 and therefore clear, while (23, 1)
    // is 22.506 away and belongs to the outline.
    const std::vector<Case> cases{
        {&d, 0, 0, Clear},       // corner outside the circle
        {&d, 23, 0, Clear},      // the top row's centres lie just beyond r - 0.5
        {&d, 23, 1, Outline},    // top edge
        {&d, 1, 23, Outline},    // left edge
        {&d, 23, 10, Lit},       // upper part: y from the bottom is 37 > 26.4
        {&d, 23, 20, Lit},       // y = 27
        {&d, 23, 21, Shade},     // y = 26 is below the highlight line
        {&d, 23, 40, Shade},
        {&r, 23, 23, Clear},     // the hole
        {&r, 23, 8, Outline},    // inner rim: 15.5 from the centre, within 1.5 of the hole's 14.3
        {&r, 23, 4, Lit},        // between the rims
        {&r, 23, 1, Outline},
    };
    for (const Case& c : cases) {
        const engine::Color32 pixel = c.texture->Pixel(c.x, c.row);
        EXPECT_EQ(pixel, c.expected) << (c.texture == &d ? "disc " : "ring ") << c.x << "," << c.row;
    }
    const engine::SpritePtr dodge = TouchControls::DodgeIcon();
    ASSERT_NE(dodge, nullptr);
    // Compares the pointers, so a second sprite with equal pixels would fail here.
    EXPECT_EQ(dodge, TouchControls::DodgeIcon());  // made once
    EXPECT_EQ(dodge->texture->Width(), 10);
    EXPECT_EQ(dodge->texture->Height(), 7);
    EXPECT_EQ(dodge->texture->Pixel(2, 0), Outline);
    EXPECT_EQ(dodge->texture->Pixel(2, 1), (engine::Color32{255, 248, 230, 255}));
    EXPECT_EQ(dodge->texture->Pixel(0, 0), Clear);
}

TEST(TouchControlsStick, TheKnobStopsAtTheRadiusAndTheDeadZoneCutsWithoutRescaling) {
    struct Case {
        Vec2 drag;
        Vec2 knob;
        float length;
    };
    // The knob is held within 22 units and the joystick is the drag as a part of 22. The dead zone
    // ends between 3/22 = 0.136 and 4/22 = 0.182. Inside it the knob still follows the finger
    // while the joystick reads 0, and just outside the value starts at 0.182 instead of growing
    // from 0. The diagonal (11, 11) is 15.56 long and gives 0.707.
    const std::vector<Case> cases{
        {{50.0f, 0.0f}, {22.0f, 0.0f}, 1.0f},
        {{0.0f, -30.0f}, {0.0f, -22.0f}, 1.0f},
        {{3.0f, 0.0f}, {3.0f, 0.0f}, 0.0f},           // 3 / 22 is inside the dead zone
        {{4.0f, 0.0f}, {4.0f, 0.0f}, 4.0f / 22.0f},   // just outside it, not rescaled
        {{2.5f, 1.5f}, {2.0f, 2.0f}, 0.0f},           // knob coordinates round half to even
        {{11.0f, 11.0f}, {11.0f, 11.0f}, std::sqrt(242.0f) / 22.0f},
    };
    for (const Case& c : cases) {
        const TouchControls::Deflection deflection = TouchControls::Deflect(c.drag);
        EXPECT_EQ(deflection.knob, c.knob) << c.drag.x << "," << c.drag.y;
        EXPECT_NEAR(deflection.joystick.Length(), c.length, 1e-5f) << c.drag.x << "," << c.drag.y;
    }
}

// ---- A client World with the controls, a hand-made local player and the bag screens ----

class TouchWorld : public ::testing::Test {
protected:
    static constexpr int Width = 1280;
    static constexpr int Height = 720;

    void SetUp() override { Open(Width, Height); }

    // The order follows what each part needs: the renderer before the interface renderer attached
    // to it, the HUD before the bag screens that take its canvas and hub, and the local player
    // before the step after which the controls are fetched. A failed ASSERT leaves only this
    // function.
    void Open(int width, int height) {
        // Android puts the world in touch mode without the forced switch.
        world.app.platform = engine::Platform::Android;
        Input().SetScreenSize(width, height);
        renderer = engine::Renderer::Open(world, {.width = width, .height = height, .isOffscreen = true});
        ASSERT_NE(renderer, nullptr);
        renderer->clearColor = engine::Color32{70, 110, 70, 255}.ToColor();
        ASSERT_TRUE(engine::ui::UiRenderer::Attach(world));
        world.CreateObject("Database").Add<game::ItemDatabase>();
        const game::HudObjects built = game::HudBuilder::Build(world);
        hub = built.hub;
        game::BagScreenBuilder::Build(world, *built.canvas, *hub);
        world.Build("Main Camera", [](engine::Object& object) { object.Add<engine::Camera>(); });
        // Pointer events come from the tests by hand, so the event system must not read the input
        // device as well.
        engine::ui::EventSystem::For(world).isReadingInput = false;
        TouchControls::Boot(world);
        local = &AddPlayer();
        // There is no network to announce the local player, so the call is made directly.
        local->Get<game::Player>()->OnStartLocalPlayer();
        Step();
        controls = TouchControls::Instance(world);
        ASSERT_NE(controls, nullptr);
    }

    // The player starts in the lobby, match -1, with 100 health and no position set, which leaves
    // it at the origin that the monster distances below rely on.
    engine::Object& AddPlayer() {
        engine::Object* built = nullptr;
        world.Build("Me", [&](engine::Object& object) {
            object.Add<game::Health>().currentHealth.Set(100.0f);
            object.Add<game::LobbyPlayer>().currentMatchId.Set(-1);
            object.Add<game::PlayerAccount>().playerName.Set("me");
            object.Add<game::PlayerInventory>();
            object.Add<game::Player>();
            built = &object;
        });
        return *built;
    }

    engine::Object& AddMonster(Vec2 at) {
        engine::Object* built = nullptr;
        world.Build("Monster", [&](engine::Object& object) {
            object.SetPosition({at.x, at.y, 0.0f});
            object.Add<game::Health>().currentHealth.Set(100.0f);
            // The same match id that EnterMatch gives the player; with another one the monster
            // would not be a target.
            object.Add<game::Monster>().matchId.Set(1);
            built = &object;
        });
        return *built;
    }

    void EnterMatch() { local->Get<game::LobbyPlayer>()->currentMatchId.Set(1); }
    void SetHealth(float current) { local->Get<game::Health>()->currentHealth.Set(current); }
    // Item 0 with quantity 0 empties the slot.
    void Fill(int slot, int itemId, int quantity) {
        local->Get<game::PlayerInventory>()->InventoryData().SetItemAt(slot, itemId, quantity);
    }

    engine::input::Input& Input() { return world.Service<engine::input::Input>(); }
    engine::ui::EventSystem& Events() { return engine::ui::EventSystem::For(world); }
    GameInput::State& State() { return GameInput::StateOf(world); }
    // Pixels per canvas unit. It reads the controls, so it works only after Open has finished.
    float Scale() const { return controls->TouchCanvas()->ScaleFactor(); }

    /// The screen point of a canvas point of the safe area (canvas units from its bottom-left).
    Vec2 Screen(Vec2 canvasPoint) const { return canvasPoint * Scale(); }
    // The cast is needed because RectOf takes a mutable object; nothing is changed through it.
    Vec2 Centre(const engine::Object& object) const {
        const auto& rect = engine::ui::RectOf(const_cast<engine::Object&>(object));
        return rect.LocalToScreen(rect.GetRect().Center());
    }

    // One frame is 0.02 s unless told otherwise, so 50 frames make one second of cooldown or
    // message time.
    void Step(int frames = 1, double seconds = 0.02) {
        for (int i = 0; i < frames; ++i) world.Step(seconds);
    }

    engine::World world;
    engine::Renderer* renderer = nullptr;
    game::UIManager* hub = nullptr;
    TouchControls* controls = nullptr;
    engine::Object* local = nullptr;
};

TEST_F(TouchWorld, TheLobbyShowsOnlyTheStickAMatchAddsTheButtonsAndDeathTakesAll) {
    struct Expect {
        bool canvas, zone, attack, dodge;
    };
    // Reads the flag of each object itself and not of its parents, so a child can still report
    // active under a hidden root.
    const auto shown = [&] {
        return Expect{controls->root->IsActiveSelf(), controls->zone->GetObject().IsActiveSelf(),
                      controls->attackBtn->IsActiveSelf(), controls->dodgeBtn->IsActiveSelf()};
    };
    const auto check = [&](Expect e, const char* when) {
        const Expect got = shown();
        EXPECT_EQ(got.canvas, e.canvas) << when;
        // With the whole canvas hidden, the flags of its children make no visible difference and
        // are not compared.
        if (!e.canvas) return;
        EXPECT_EQ(got.zone, e.zone) << when;
        EXPECT_EQ(got.attack, e.attack) << when;
        EXPECT_EQ(got.dodge, e.dodge) << when;
    };
    check({true, true, false, false}, "lobby");
    EXPECT_FALSE(SavePng(*renderer, "touch_lobby_1280x720").empty());
    EnterMatch();
    Step();
    check({true, true, true, true}, "match");
    EXPECT_FALSE(SavePng(*renderer, "touch_match_1280x720").empty());
    SetHealth(0.0f);
    Step();
    check({true, false, false, false}, "dead");
    world.app.platform = engine::Platform::Desktop;
    Step();
    check({false, false, false, false}, "desktop");
    // Both causes of hiding are undone in one step: the forced switch stands in for the platform,
    // and the health is back at 100. The match was never left, so the buttons return too.
    GameInput::SetForceTouch(world, true, false);
    SetHealth(100.0f);
    Step();
    check({true, true, true, true}, "forced touch");
}

TEST_F(TouchWorld, AFingerOnTheStickMovesTheKnobAndASecondFingerChangesNothing) {
    const Vec2 down = Screen({100.0f, 60.0f});
    // The stick has no fixed place: its base jumps to where the finger lands, and the drag is
    // measured from there.
    Events().PointerDown(0, down);
    Step();
    EXPECT_TRUE(controls->IsJoystickHeld());
    EXPECT_NEAR(controls->joyBase->AnchoredPosition().x, 100.0f, 0.01f);
    EXPECT_NEAR(controls->joyBase->AnchoredPosition().y, 60.0f, 0.01f);
    // 50 units to the right is beyond the radius, so the knob stops at 22 and the joystick reads
    // full deflection.
    Events().PointerMove(0, Screen({150.0f, 60.0f}));
    Step();
    EXPECT_EQ(controls->joyKnob->AnchoredPosition(), (Vec2{22.0f, 0.0f}));
    EXPECT_NEAR(State().joystick.x, 1.0f, 1e-5f);
    EXPECT_NEAR(GameInput::Move(world).x, 1.0f, 1e-5f);
    // A second finger in the zone neither moves the base nor the stick.
    Events().PointerDown(1, Screen({300.0f, 200.0f}));
    Events().PointerMove(1, Screen({280.0f, 200.0f}));
    Events().PointerUp(1, Screen({280.0f, 200.0f}));
    Step();
    EXPECT_TRUE(controls->IsJoystickHeld());
    EXPECT_NEAR(controls->joyBase->AnchoredPosition().x, 100.0f, 0.01f);
    EXPECT_NEAR(State().joystick.x, 1.0f, 1e-5f);
    Events().PointerUp(0, Screen({150.0f, 60.0f}));
    Step();
    EXPECT_FALSE(controls->IsJoystickHeld());
    EXPECT_EQ(State().joystick, Vec2{});
    // Letting go sends the base back to its resting place as well as clearing the joystick.
    EXPECT_EQ(controls->joyBase->AnchoredPosition(), TouchControls::JoyRest);
}

TEST_F(TouchWorld, HidingHeldControlsReleasesThem) {
    EnterMatch();
    Step();
    Events().PointerDown(0, Screen({100.0f, 60.0f}));
    Events().PointerMove(0, Screen({130.0f, 60.0f}));
    // A second pointer id, so that stick and attack button are held at the same time.
    Events().PointerDown(1, Centre(*controls->attackBtn.Get()));
    Step();
    ASSERT_TRUE(State().attackHeld);
    ASSERT_GT(State().joystick.Length(), 0.9f);
    // No PointerUp is ever sent. Hiding has to release both controls itself, or the character
    // would go on walking and attacking with nothing on screen to stop it.
    SetHealth(0.0f);  // the stick and the buttons go
    Step();
    EXPECT_FALSE(State().attackHeld);
    EXPECT_EQ(State().joystick, Vec2{});
    EXPECT_FALSE(controls->IsJoystickHeld());
    EXPECT_FALSE(controls->attackBtn->Get<game::TouchButton>()->IsHeld());
}

TEST_F(TouchWorld, AShortTapOnTheMerchantOpensTheShopAndALongPressDoesNot) {
    auto& shop = world.CreateObject("Shop").Add<game::UIMerchant>();
    shop.BindPlayer(local->Get<game::Player>());
    world.Build("Merchant", [](engine::Object& object) {
        object.SetPosition({2.0f, 1.0f, 0.0f});
        object.Add<engine::BoxCollider>(Vec2{1.0f, 1.0f});
        object.Add<game::Merchant>();
    });
    Step();
    // The box reaches 2.5 + 0.25 in x; 6 canvas units are 0.1875 world units here.
    engine::Camera& camera = *engine::Camera::Main(world);
    // The box is centred on x 2 and 1 wide, so the finger lands exactly on its right edge. Sliding
    // 6 units ends at 2.6875, still within 2.75, while 11 units end at about 2.84, outside.
    const engine::Vec3 near = camera.WorldToScreenPoint({2.5f, 1.0f, 0.0f});
    const Vec2 at{near.x, near.y};
    struct Case {
        double heldSeconds;
        float movedUnits;
        bool opens;
    };
    for (const Case c : std::vector<Case>{{0.35, 0.0f, false}, {0.25, 6.0f, true}, {0.25, 11.0f, false}}) {
        // A shop left open by the previous case would hide a tap that failed to open it.
        shop.Close();
        Events().PointerDown(0, at);
        Step();
        Events().PointerUp(0, at + Vec2{c.movedUnits * Scale(), 0.0f});
        // The length of this step is the time the finger was down: 0.25 s is a tap, 0.35 s is too
        // long.
        Step(1, c.heldSeconds);  // the clock moves on before the input phase
        EXPECT_EQ(shop.IsOpen(), c.opens) << c.heldSeconds << " s, " << c.movedUnits << " units";
    }
}

TEST_F(TouchWorld, AttackDragBeyondTenUnitsAimsAndHidesTheReticleOnTheNearestMonster) {
    EnterMatch();
    // This monster is 4 away and the next one about 2.24, so the reticle must choose the one added
    // later.
    AddMonster({4.0f, 0.0f});
    AddMonster({2.0f, 1.0f});
    Step();
    ASSERT_TRUE(controls->reticle->IsEnabled());
    // The reticle floats 0.35 above its target, and 1.35 is snapped to 43/32 = 1.34375.
    EXPECT_EQ(controls->reticle->GetObject().Position(), (engine::Vec3{2.0f, 1.34375f, 0.0f}));  // 1.35 snapped
    const Vec2 centre = Centre(*controls->attackBtn.Get());
    Events().PointerDown(0, centre);
    Step();
    EXPECT_TRUE(State().attackHeld);
    EXPECT_FLOAT_EQ(controls->reticle->color.a, 1.0f);
    // Exactly 10 units is still a plain press: the attack is held, but the aim stays automatic and
    // the reticle visible.
    Events().PointerMove(0, centre + Vec2{0.0f, 10.0f * Scale()});
    Step();
    EXPECT_EQ(State().aimDrag, Vec2{});
    EXPECT_TRUE(controls->reticle->IsEnabled());
    Events().PointerMove(0, centre + Vec2{0.0f, 10.5f * Scale()});
    Step();
    // The drag is stored in canvas units and not in pixels, so its size does not depend on the
    // screen.
    EXPECT_NEAR(State().aimDrag.y, 10.5f, 1e-3f);
    EXPECT_FALSE(controls->reticle->IsEnabled());
    Events().PointerUp(0, centre);
    Step();
    EXPECT_FALSE(State().attackHeld);
    EXPECT_EQ(State().aimDrag, Vec2{});
    // Ending the drag hands the aim back to the nearest monster.
    EXPECT_TRUE(controls->reticle->IsEnabled());
}

TEST_F(TouchWorld, ThePotionButtonShowsAtLowHealthWithAPotionAndCountsEveryHealingItem) {
    EnterMatch();
    Fill(5, SmallPotion, 1);
    SetHealth(50.0f);  // exactly half is not low
    Step();
    EXPECT_FALSE(controls->potionBtn->IsActiveSelf());
    SetHealth(49.0f);
    Step();
    ASSERT_TRUE(controls->potionBtn->IsActiveSelf());
    // A single potion shows no number; the count appears from two on.
    EXPECT_EQ(controls->potionCount->text, "");
    EXPECT_NE(controls->potionIcon->sprite, nullptr);
    Fill(3, HealthPotion, 1);
    Fill(7, HastePotion, 4);
    Step();
    // One small and one normal potion make 2. The four haste potions heal nothing and are left
    // out.
    EXPECT_EQ(controls->potionCount->text, "2");
    QuickPotion::Potion potion;
    ASSERT_TRUE(QuickPotion::Find(world, local, potion));
    EXPECT_EQ(potion.itemId, HealthPotion);
    // Slot 3 is the lower slot and also holds the stronger potion. The result comes back through
    // the argument, which is only read after Find has returned true.
    EXPECT_EQ(potion.slot, 3);
    EXPECT_FALSE(SavePng(*renderer, "touch_match_potion_1280x720").empty());
}

TEST_F(TouchWorld, OpeningTheBagSlidesTheButtonsClearOfThePageAndClosingBringsThemBack) {
    EnterMatch();
    hub->OpenInventory();
    Step();
    const auto& page = engine::ui::RectOf(*hub->inventoryUI.Get());
    const float left = page.LocalToScreen(page.GetRect().Min()).x;
    // The cluster moves left by the width the page covers, from its left edge to the right screen
    // border, converted to canvas units, rounded to a whole number and widened by a gap of 4.
    const float expected = std::nearbyint((static_cast<float>(Width) - left) / Scale()) + 4.0f;
    // More than the bare gap, which shows that the page really covers part of the screen.
    EXPECT_GT(expected, 4.0f);
    EXPECT_FLOAT_EQ(controls->rightCluster->AnchoredPosition().x, -expected);
    EXPECT_FALSE(SavePng(*renderer, "touch_match_bag_open_1280x720").empty());
    hub->inventoryUI->SetActive(false);
    Step();
    EXPECT_FLOAT_EQ(controls->rightCluster->AnchoredPosition().x, 0.0f);
}

TEST_F(TouchWorld, TheSafeAreaFitsTheControlsInsideACutout) {
    // The values are x, y, width and height, so the usable strip runs from 100 to 1180 pixels, and
    // the anchors are these edges divided by the screen width of 1280.
    Input().SetSafeArea({100.0f, 0.0f, 1080.0f, 720.0f});
    EnterMatch();
    Step();
    EXPECT_FLOAT_EQ(controls->safe->AnchorMin().x, 100.0f / 1280.0f);
    EXPECT_FLOAT_EQ(controls->safe->AnchorMax().x, 1180.0f / 1280.0f);
    const auto corners = engine::ui::RectOf(*controls->attackBtn.Get()).WorldCorners();
    // Corner 2 is the top-right one, in screen pixels.
    EXPECT_LE(corners[2].x, 1180.0f);
}

// ---- QuickPotion ----

TEST_F(TouchWorld, QuickPotionDrinksOncePerCooldownAndToastsAMissingPotionAtMostEveryTwoSeconds) {
    struct Case {
        float current, max;
        bool low;
    };
    // Low means alive and below half: exactly 50 of 100 is not low, and neither is 0, since the
    // dead need no potion. A maximum of 0 also answers no.
    for (const Case c : std::vector<Case>{{49.0f, 100.0f, true}, {50.0f, 100.0f, false}, {0.0f, 100.0f, false},
                                          {10.0f, 0.0f, false}}) {
        auto& health = *local->Get<game::Health>();
        health.maxHealth.Set(c.max);
        health.currentHealth.Set(c.current);
        EXPECT_EQ(QuickPotion::IsLow(&health), c.low) << c.current << " of " << c.max;
    }
    EXPECT_FALSE(QuickPotion::IsLow(nullptr));
    Fill(3, SmallPotion, 1);
    Fill(5, SmallPotion, 1);
    QuickPotion::Potion potion;
    ASSERT_TRUE(QuickPotion::Find(world, local, potion));
    EXPECT_EQ(potion.slot, 3);
    // The count covers both slots, while the slot is the first of two equal potions.
    EXPECT_EQ(potion.count, 2);
    EXPECT_TRUE(QuickPotion::TryDrink(world, true));
    Step(25);  // 0.5 s
    EXPECT_FALSE(QuickPotion::TryDrink(world, true));
    // 31 frames make 0.62 s since the first drink, so the cooldown ends somewhere after 0.5 s and
    // by 0.62 s.
    Step(6);
    EXPECT_TRUE(QuickPotion::TryDrink(world, true));
    Fill(3, 0, 0);
    Fill(5, 0, 0);
    // 0.8 s lets the cooldown of the second drink run out, so the refusal below is due to the
    // empty slots.
    Step(40);
    const double before = QuickPotion::StateOf(world).lastNoPotionMsg;
    EXPECT_FALSE(QuickPotion::TryDrink(world, true));
    const double shown = QuickPotion::StateOf(world).lastNoPotionMsg;
    // The time of the last message stands for the message itself: it moves when one is shown and
    // stays the same when one is held back.
    EXPECT_GT(shown, before);
    Step(50);  // 1 s later: still quiet
    EXPECT_FALSE(QuickPotion::TryDrink(world, true));
    EXPECT_EQ(QuickPotion::StateOf(world).lastNoPotionMsg, shown);
}

// ---- Screen shapes ----

class TouchShapes : public TouchWorld {
protected:
    // Replaces the 1280 by 720 setup of the base class, because a world can be opened only once
    // per test here. Each test must call Open with its own size before it uses any helper.
    void SetUp() override {}
};

TEST_F(TouchShapes, AWidePhoneWithACutoutKeepsTheButtonsInsideTheSafeArea) {
    Open(2400, 1080);
    // The cutout takes 100 pixels on the left only, since 100 + 2300 is the full width. That is
    // why the buttons are held against 2400 and the stick against 100.
    Input().SetSafeArea({100.0f, 0.0f, 2300.0f, 1080.0f});
    EnterMatch();
    Fill(0, SmallPotion, 2);
    // Low health together with the potions in slot 0 makes the third button appear, so that all
    // three can be measured.
    SetHealth(30.0f);
    Step();
    for (engine::Object* button : {controls->attackBtn.Get(), controls->dodgeBtn.Get(), controls->potionBtn.Get()}) {
        ASSERT_TRUE(button->IsActiveSelf()) << button->Name();
        const auto corners = engine::ui::RectOf(*button).WorldCorners();
        EXPECT_LE(corners[2].x, 2400.0f) << button->Name();
        EXPECT_GE(corners[0].y, 0.0f) << button->Name();
    }
    // Corner 0 is the bottom-left one; the resting stick must begin to the right of the cutout.
    EXPECT_GE(engine::ui::RectOf(controls->joyBase->GetObject()).WorldCorners()[0].x, 100.0f);
    EXPECT_FALSE(SavePng(*renderer, "touch_match_2400x1080_cutout").empty());
}

TEST_F(TouchShapes, APortraitWindowKeepsTheControlsOnScreen) {
    Open(720, 1280);
    EnterMatch();
    Fill(0, SmallPotion, 2);
    SetHealth(30.0f);
    Step();
    // With only 720 pixels of width the buttons could run off the left side as well, so both edges
    // are checked.
    for (engine::Object* button : {controls->attackBtn.Get(), controls->dodgeBtn.Get(), controls->potionBtn.Get()}) {
        const auto corners = engine::ui::RectOf(*button).WorldCorners();
        EXPECT_GE(corners[0].x, 0.0f) << button->Name();
        EXPECT_LE(corners[2].x, 720.0f) << button->Name();
    }
    EXPECT_FALSE(SavePng(*renderer, "touch_match_720x1280_portrait").empty());
}

}  // namespace
