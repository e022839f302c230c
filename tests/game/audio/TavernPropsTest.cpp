#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "game/network/LoginCache.hpp"
#include "game/player/Player.hpp"
#include "game/visuals/LightFlicker.hpp"
#include "game/visuals/SpriteFlipbook.hpp"
#include "game/visuals/TavernProps.hpp"

#include "tests/game/lobby/screens/LobbyScreenTest.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using game::TavernProps;

constexpr std::size_t Fires = 5;  // the hearth and four torches
constexpr const char* Password = "correct horse";

/// The game's own lobby scene on a server World and one client drawn offscreen at 640 × 360 × 2,
/// whose player has logged in at a real backend, so the tavern is in view.
class TavernPropsTest : public screentest::LobbyScreenTest {
protected:
    void SetUp() override {
        LobbyScreenTest::SetUp();
        if (HasFatalFailure()) return;
        game::dto::TokenResponse login;
        CreateAccount("Hearth", Password, login);
        if (HasFatalFailure()) return;
        game::LoginCache::Of(Client()).cachedLogin = login;
        Join(login);
    }

    engine::World& Server() { return fixture->Server(); }
};

engine::Rect BoundsOf(const engine::World& world, const std::string& name) {
    const engine::Object* object = world.Find(name);
    return object ? object->Get<engine::SpriteRenderer>()->Bounds() : engine::Rect{};
}

bool Inside(const engine::Rect& inner, const engine::Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.Max().x <= outer.Max().x &&
           inner.Max().y <= outer.Max().y;
}

TEST_F(TavernPropsTest, TheHearthAndTheTorchesBurnOnTheClientAndTheServerBuildsNone) {
    engine::World& client = Client();
    EXPECT_TRUE(Server().FindAll<game::SpriteFlipbook>().empty());
    EXPECT_TRUE(Server().FindAll<game::LightFlicker>().empty());
    EXPECT_EQ(Server().Find(TavernProps::TorchName), nullptr);
    ASSERT_EQ(client.FindAll<game::SpriteFlipbook>().size(), Fires);
    ASSERT_EQ(client.FindAll<game::LightFlicker>().size(), Fires);

    // The fire fills the hearth's opening, inside the fireplace; its glow spreads over the stone.
    const engine::Rect fireplace = BoundsOf(client, "tavern_fireplace");
    const engine::Rect flames = BoundsOf(client, TavernProps::HearthFlamesName);
    EXPECT_TRUE(Inside(flames, fireplace));
    EXPECT_NEAR(flames.width, 0.5f, 1e-4f);
    EXPECT_TRUE(Inside(flames, BoundsOf(client, TavernProps::HearthGlowName)));

    // Over a second every flame runs through its four frames and every glow changes.
    std::vector<std::set<const engine::Sprite*>> frames(Fires);
    std::vector<std::set<float>> alphas(Fires);
    for (int frame = 0; frame < 50; ++frame) {
        fixture->Step();
        const auto books = client.FindAll<game::SpriteFlipbook>();
        const auto lights = client.FindAll<game::LightFlicker>();
        for (std::size_t i = 0; i < Fires; ++i) {
            frames[i].insert(books[i]->GetObject().Get<engine::SpriteRenderer>()->sprite.get());
            alphas[i].insert(lights[i]->GetObject().Get<engine::SpriteRenderer>()->color.a);
        }
    }
    for (std::size_t i = 0; i < Fires; ++i) {
        EXPECT_EQ(frames[i].size(), 4u) << i;
        EXPECT_GT(alphas[i].size(), 10u) << i;
    }
    EXPECT_FALSE(screentest::SaveScreen(*client.FindService<engine::Renderer>(), "tavern_props_x2").empty());
}

}  // namespace
