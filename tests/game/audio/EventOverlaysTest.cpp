/*
 * Tests the fog and blood moon overlays, first their generated pictures pixel by pixel, then their
 * behaviour on a logged-in client. There an overlay is started with Show, fetched with Instance,
 * and read after stepping the game a known time, so most expected values are a fade rate times the
 * seconds passed. Leaving the match matters to both: fog fades but keeps its end time, while the
 * blood moon ends at once. The final test draws both and saves the pictures.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/Texture.hpp"

#include "game/combat/Health.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/monsters/Monster.hpp"
#include "game/visuals/BloodMoonOverlay.hpp"
#include "game/visuals/FogOverlay.hpp"

#include "tests/game/lobby/LobbyGame.hpp"
#include "tests/game/lobby/screens/ScreenSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <set>
#include <string>

namespace {

using game::BloodMoonOverlay;
using game::FogOverlay;

/// Pixel (x, y) of a square picture, y counted from the bottom row.
engine::Color32 PixelUp(const engine::SpritePtr& sprite, int x, int y) {
    // Texture rows count from the top, so y = 0 maps to Height() - 1.
    return sprite->texture->Pixel(x, sprite->texture->Height() - 1 - y);
}

std::set<int> Alphas(const engine::SpritePtr& sprite) {
    std::set<int> seen;
    for (const engine::Color32 pixel : sprite->texture->Pixels()) seen.insert(pixel.a);
    return seen;
}

TEST(EventOverlayPictures, VeilAndRimStepTheirAlphaAndStayClearInTheMiddle) {
    const engine::SpritePtr veil = FogOverlay::MakeRadial();
    ASSERT_EQ(veil->texture->Width(), 128);
    // Six equal steps of 42.5, each cut to a whole number: 42.5 becomes 42 and 127.5 becomes 127.
    EXPECT_EQ(Alphas(veil), (std::set<int>{0, 42, 85, 127, 170, 212, 255}));
    EXPECT_EQ(PixelUp(veil, 63, 63).a, 0);
    EXPECT_EQ(PixelUp(veil, 63 + 9, 63).a, 0);     // 15 % of the half size is still clear
    // Measured from the middle at 63.5, column 91 is 27.5 away, or 43 % of the half size, just
    // past the opaque limit. Column 72 above is at 13 %, just inside the clear part.
    EXPECT_EQ(PixelUp(veil, 63 + 28, 63).a, 255);  // opaque from 42 %
    EXPECT_EQ(PixelUp(veil, 0, 0).a, 255);

    const engine::SpritePtr rim = BloodMoonOverlay::MakeEdge();
    ASSERT_EQ(rim->texture->Width(), 64);
    // Eight steps of 31.875, again cut to whole numbers.
    EXPECT_EQ(Alphas(rim), (std::set<int>{0, 31, 63, 95, 127, 159, 191, 223, 255}));
    EXPECT_EQ(PixelUp(rim, 31 + 20, 31).a, 0);  // 65 % of 31.5 is 20.5
    // Column 58 is 26.5 from the middle, 84 % of the half size, and still only on the first of
    // eight steps, so the rim rises late and steeply towards the corner.
    EXPECT_EQ(PixelUp(rim, 31 + 27, 31).a, 31);  // the first step
    EXPECT_EQ(PixelUp(rim, 0, 0).a, 255);
    const engine::Color32 white = PixelUp(rim, 0, 0);
    EXPECT_EQ(white.r + white.g + white.b, 3 * 255);
}

TEST(EventOverlayPictures, MoonHasItsRimCratersAndDiagonalShading) {
    const engine::SpritePtr moon = BloodMoonOverlay::MakeMoon();
    ASSERT_EQ(moon->texture->Width(), 44);
    struct Case {
        const char* name;
        int x;
        int y;
        engine::Color32 colour;
    };
    // Coordinates count upwards, so the highlight at (10, 30) is at the upper left and the shadow
    // at (30, 10) at the lower right. The rim is a faint glow with an alpha of 70.
    const Case cases[] = {
        {"crater", 16, 27, {168, 34, 30, 255}},   {"small crater", 21, 21, {168, 34, 30, 255}},
        {"shadow", 30, 10, {176, 40, 32, 255}},   {"highlight", 10, 30, {255, 122, 90, 255}},
        {"body", 25, 25, {224, 68, 52, 255}},     {"rim", 21, 42, {255, 60, 40, 70}},
        {"outside", 0, 0, {0, 0, 0, 0}},
    };
    for (const Case& item : cases) {
        const engine::Color32 pixel = PixelUp(moon, item.x, item.y);
        EXPECT_EQ(pixel.a, item.colour.a) << item.name;
        // The colour of a fully transparent pixel is never seen, so it is left unchecked.
        if (item.colour.a == 0) continue;
        EXPECT_EQ(pixel.r, item.colour.r) << item.name;
        EXPECT_EQ(pixel.g, item.colour.g) << item.name;
        EXPECT_EQ(pixel.b, item.colour.b) << item.name;
    }
}

TEST(EventOverlayPictures, WispsAreTheSameOnEveryRunAndDifferBySeed) {
    const engine::SpritePtr first = FogOverlay::MakeWisps(11);
    EXPECT_EQ(first->texture->Width(), 96);
    // The second picture is generated separately and compared by its pixels, so the match comes
    // from the seed and not from a shared sprite.
    EXPECT_EQ(first->texture->Pixels(), FogOverlay::MakeWisps(11)->texture->Pixels());
    EXPECT_NE(first->texture->Pixels(), FogOverlay::MakeWisps(18)->texture->Pixels());
    const std::set<int> alphas = Alphas(first);
    EXPECT_TRUE(std::includes(std::set<int>{0, 85, 170, 255}.begin(), std::set<int>{0, 85, 170, 255}.end(),
                              alphas.begin(), alphas.end()));
    EXPECT_GE(alphas.size(), 3u);
}

/// One logged-in player in match 0 on a client with a camera.
class EventOverlays : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.ConnectAll());
        if (!engine::Camera::Main(Client())) {
            engine::Object& eye = Client().CreateObject("Main Camera");
            eye.SetTag("MainCamera");
            eye.Add<engine::Camera>();
        }
        camera = engine::Camera::Main(Client());
        // Many expected sizes and heights below are multiples of this 6.
        camera->orthographicSize = 6.0f;
        EnterMatch(0);
    }

    engine::World& Client() { return game.ClientWorld(0); }
    // Long waits may pass a coarser frame: 17.4 s takes 174 steps at 0.1 instead of 870 at 0.02.
    void Seconds(double seconds, double frame = 0.02) {
        game.Fixture().Step(static_cast<int>(std::lround(seconds / frame)), frame);
    }
    void EnterMatch(int matchId) {
        // The match is set on the server, and the helper waits until the client's copy has
        // followed, since the overlays run on the client.
        game.OnServer(0).currentMatchId = matchId;
        ASSERT_TRUE(game.StepUntil([&] { return game.Own(0).currentMatchId.Get() == matchId; }));
    }
    // Created directly in the client's World without the server, alive with 10 health, so a test
    // can change or destroy it at will.
    game::Monster& LocalMonster(engine::Vec2 at, int matchId) {
        engine::Object& object = Client().CreateObject("Bat");
        object.SetPosition({at.x, at.y, 0.0f});
        auto& health = object.Add<game::Health>();
        health.currentHealth = 10.0f;
        auto& monster = object.Add<game::Monster>();
        monster.matchId = matchId;
        return monster;
    }

    lobbytest::LobbyGame game{{"alice"}};
    engine::Camera* camera = nullptr;
};

TEST_F(EventOverlays, FogFadesInAndOutAtItsRatesAndAShowReversesTheFade) {
    FogOverlay::Show(Client(), 20.0f);
    FogOverlay& fog = *FogOverlay::Instance(Client());
    Seconds(1.0);
    // Fading in takes 2.5 s to reach 0.9, which is 0.36 a second; the next 1.5 s complete it.
    EXPECT_NEAR(fog.Alpha(), 0.36f, 1e-3f);
    EXPECT_TRUE(fog.Veil()->IsEnabled());
    Seconds(1.5);
    EXPECT_FLOAT_EQ(fog.Alpha(), 0.9f);
    EXPECT_NEAR(fog.Wisp(1)->color.a, 0.9f * 0.35f, 1e-4f);
    // Brings the total to 19.9 of 20 s, the last moment at full strength.
    Seconds(17.4, 0.1);
    EXPECT_FLOAT_EQ(fog.Alpha(), 0.9f);
    Seconds(1.1);
    // At 21.0 s the fog has been fading for one second, at 0.9 / 3.5 = 0.257 a second.
    EXPECT_NEAR(fog.Alpha(), 0.9f - 0.9f / 3.5f, 0.01f);
    FogOverlay::Show(Client(), 5.0f);  // again while fading out: back up from here
    const float fading = fog.Alpha();
    Seconds(0.5);
    // The fade climbs from its current value, 0.5 s * 0.36 = 0.18, instead of starting again at
    // zero.
    EXPECT_NEAR(fog.Alpha(), fading + 0.18f, 1e-3f);
    // Makes 9.0 s since the second Show: 5 s of fog and 3.5 s of fading end at 8.5, so alpha must
    // be exactly 0 and the renderers off.
    Seconds(8.5, 0.1);
    EXPECT_EQ(fog.Alpha(), 0.0f);
    EXPECT_FALSE(fog.Veil()->IsEnabled());
    EXPECT_FALSE(fog.Wisp(0)->IsEnabled());
}

TEST_F(EventOverlays, FogClearsAroundThePlayerNotTheCameraAndComesBackAfterALeave) {
    FogOverlay::Show(Client(), 20.0f);
    FogOverlay& fog = *FogOverlay::Instance(Client());
    const engine::Vec3 player = game.Own(0).GetObject().Position();
    // Moves the camera away from the player, so that the veil's position shows which of the two it
    // follows.
    camera->GetObject().SetPosition({player.x + 7.0f, player.y, -10.0f});
    Seconds(1.0);
    EXPECT_NEAR(fog.Veil()->GetObject().Position().x, player.x, 1e-4f);
    EXPECT_NEAR(fog.Veil()->GetObject().Position().y, player.y + 0.4f, 1e-4f);
    const float halfW = 6.0f * camera->Aspect();
    // The limit grows with half the view's diagonal. At 16:9 that is 12.24, which allows a width
    // of about 30.5 units.
    const float widest = std::sqrt(36.0f + halfW * halfW) * 2.4f * 1.04f;
    EXPECT_LE(fog.Veil()->GetObject().LossyScale().x * 4.0f, widest + 1e-3f);  // 128 px = 4 units
    // Unlike the veil, the wisps are placed around the camera, one on each side at nearly equal
    // distances.
    EXPECT_NEAR(fog.Wisp(0)->GetObject().Position().x - (player.x + 7.0f),
                -(fog.Wisp(1)->GetObject().Position().x - (player.x + 7.0f)), 0.3f);

    // Leaving the match fades the fog out but keeps its end: back in time, it returns.
    EnterMatch(-1);
    Seconds(1.0);
    // One second of fading takes about 0.257 off the 0.36 reached before.
    EXPECT_LT(fog.Alpha(), 0.36f - 0.2f);
    EXPECT_TRUE(fog.IsShowing());
    EnterMatch(0);
    const float back = fog.Alpha();
    Seconds(0.5);
    EXPECT_GT(fog.Alpha(), back + 0.15f);
}

TEST_F(EventOverlays, BloodMoonTintsRisesAndFadesAndLeavingEndsIt) {
    BloodMoonOverlay::Show(Client(), 30.0f);
    BloodMoonOverlay& moon = *BloodMoonOverlay::Instance(Client());
    Seconds(1.0);
    const float lowMoon = moon.Moon()->GetObject().Position().y;
    // The strength rises over 2 s and the tint peaks at 0.3, so after one second it is half that.
    EXPECT_NEAR(moon.Tint()->color.a, 0.15f, 0.002f);
    Seconds(1.0);
    EXPECT_NEAR(moon.Tint()->color.a, 0.3f, 1e-4f);
    EXPECT_GT(moon.Moon()->GetObject().Position().y, lowMoon);
    const engine::Vec2 view = camera->GetObject().Position().XY();
    // The risen moon stands 0.62 * 6 = 3.72 above the view's centre; the tolerance is one pixel of
    // 1/32, for snapping.
    EXPECT_NEAR(moon.Moon()->GetObject().Position().y, view.y + 0.62f * 6.0f, 1.0f / 32);
    // The tint is 12.6 units high for a view of 12, so a little extends past the edges.
    EXPECT_NEAR(moon.Tint()->GetObject().LossyScale().y * (2.0f / 32.0f), 2.1f * 6.0f, 1e-3f);
    EXPECT_NEAR(moon.Moon()->color.a, 0.6f, 1e-4f);
    // 29.9 of 30 s have passed and the strength is still full. The next 1.1 s end one second into
    // a fade of 2 s, hence 0.5.
    Seconds(27.9, 0.1);
    EXPECT_NEAR(moon.Strength(), 1.0f, 1e-4f);
    Seconds(1.1);
    EXPECT_NEAR(moon.Strength(), 0.5f, 0.01f);
    Seconds(1.0);
    EXPECT_EQ(moon.Strength(), 0.0f);
    EXPECT_FALSE(moon.Tint()->IsEnabled());

    BloodMoonOverlay::Show(Client(), 30.0f);
    Seconds(1.0);
    ASSERT_TRUE(moon.Tint()->IsEnabled());
    EnterMatch(-1);
    // Leaving clears the end time as well, so coming back does not bring the moon back.
    EXPECT_EQ(moon.ShownUntil(), -1.0);
    EXPECT_FALSE(moon.Tint()->IsEnabled());
    EXPECT_FALSE(moon.Moon()->IsEnabled());
}

TEST_F(EventOverlays, OnlyLivingMonstersOfTheOwnMatchGlowAndGlowsAreKept) {
    std::vector<game::Monster*> own;
    for (int i = 0; i < 10; ++i) own.push_back(&LocalMonster({static_cast<float>(i), 2.0f}, 0));
    LocalMonster({0.0f, -2.0f}, 1);  // another arena
    BloodMoonOverlay::Show(Client(), 30.0f);
    BloodMoonOverlay& moon = *BloodMoonOverlay::Instance(Client());
    Seconds(0.1);
    EXPECT_EQ(moon.ShownGlows(), 10);
    ASSERT_EQ(moon.Glows().size(), 10u);
    const engine::SpriteRenderer& first = *moon.Glows().front();
    EXPECT_EQ(first.SortingLayerName(), "Default");
    EXPECT_EQ(first.sortingOrder, -31999);
    EXPECT_NE(first.sprite, nullptr);
    // An offset of 0.05 is 1.6 pixels of 1/32, which rounds to 2.
    EXPECT_NEAR(first.GetObject().Position().y, 2.0f + 2.0f / 32, 1e-4f);  // 0.05 snapped

    // Five die and a sixth is destroyed outright, so 10 - 5 - 1 = 4 glows remain.
    for (int i = 0; i < 5; ++i) own[static_cast<std::size_t>(i)]->Health()->currentHealth = 0.0f;
    Client().Destroy(own[9]->GetObject());
    Seconds(0.1);
    EXPECT_EQ(moon.ShownGlows(), 4);
    EXPECT_EQ(moon.Glows().size(), 10u);  // hidden, kept for reuse
    Seconds(0.6);
    EXPECT_EQ(moon.ShownGlows(), 4);
}

TEST_F(EventOverlays, RendersTheBloodMoonAndTheFogAroundThePlayer) {
    engine::Renderer* renderer = screentest::OpenScreen(Client(), 2);
    ASSERT_NE(renderer, nullptr);
    const engine::Vec3 player = game.Own(0).GetObject().Position();
    camera->GetObject().SetPosition({player.x, player.y, -10.0f});
    // Makes the view 11.25 units high, 360 pixels at 32 to the unit.
    camera->orthographicSize = 5.625f;
    camera->backgroundColor = engine::Color32{62, 92, 52, 255}.ToColor();
    for (int i = 0; i < 4; ++i) LocalMonster({player.x - 3.0f + 2.0f * i, player.y - 2.0f}, 0);
    BloodMoonOverlay::Show(Client(), 30.0f);
    Seconds(2.0);
    renderer->RenderFrame();
    const std::string moonShot = screentest::SaveScreen(*renderer, "blood_moon_x2");
    ASSERT_FALSE(moonShot.empty());
    std::cout << "blood moon: " << moonShot << "\n";

    // Leaving ends the blood moon, so its tint does not colour the fog picture.
    EnterMatch(-1);
    EnterMatch(0);
    Seconds(2.5);
    FogOverlay::Show(Client(), 20.0f);
    // Longer than the 2.5 s fade-in, so the veil is at its full 0.9.
    Seconds(3.0);
    renderer->RenderFrame();
    const engine::Color32 corner = renderer->ReadPixel(4, 4);
    // The bare background has a green of 92, so a value above 150 can only come from the veil over
    // it.
    EXPECT_GT(corner.g, 150);  // the pale veil hides the ground at the edge
    const std::string fogShot = screentest::SaveScreen(*renderer, "fog_around_player_x2");
    ASSERT_FALSE(fogShot.empty());
    std::cout << "fog: " << fogShot << "\n";
}

}  // namespace
