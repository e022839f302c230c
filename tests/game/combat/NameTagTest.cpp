/*
 * Checks the text, colours and visibility of the name tag and health bar above a player. The first
 * test parses the match text on its own, the second compares what two clients show in the lobby
 * and after being seated, and the last draws three characters without a network game and saves the
 * picture. Names that look like markup run through these checks because the tag text is rich text,
 * where an unescaped name would change its own look.
 */
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/text/RichText.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiRenderer.hpp"

#include "net/core/NetworkManager.hpp"

#include "game/combat/Health.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/player/PlayerDeathVisual.hpp"
#include "game/player/PlayerStats.hpp"
#include "game/player/PlayerTemplate.hpp"
#include "game/ui/UIHealthBar.hpp"
#include "game/ui/UIPlayerName.hpp"
#include "game/ui/UIPlayerVisibility.hpp"

#include "tests/game/combat/CombatGame.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using game::UIPlayerName;

TEST(NameTag, TheMatchFormShowsTheLevelInGoldAndEveryNameAsTyped) {
    EXPECT_EQ(UIPlayerName::MatchNameText("Zed", 12), "<color=#f2c24a>12</color> " + engine::text::EscapeRichText("Zed"));
    const engine::text::TextStyle tagColour{.color = engine::Color::White};
    const auto styled = engine::text::ParseRichText(UIPlayerName::MatchNameText("Zed", 12), tagColour);
    // Two digits, a space and three letters: the colour markup yields no characters of its own.
    ASSERT_EQ(styled.size(), 6u);
    // The same gold as f2c24a in the markup, written out as 242, 194 and 74 of 255.
    const engine::Color gold{242 / 255.0f, 194 / 255.0f, 74 / 255.0f, 1.0f};
    // Only the first two characters, the digits of 12, are gold; the space already has the tag's
    // own colour.
    for (std::size_t i = 0; i < styled.size(); ++i) {
        EXPECT_EQ(styled[i].codePoint, U"12 Zed"[i]);
        EXPECT_EQ(styled[i].style.color, i < 2 ? gold : engine::Color::White) << i;
    }
    // A name that looks like markup is shown as written, in the tag's own colour.
    const std::string shown = UIPlayerName::MatchNameText("<color=red>Zed</color>", 3);
    const engine::text::TextStyle base;
    std::u32string plain;
    // Joins the characters and drops their styles, which leaves the text as a player would read
    // it.
    for (const auto& styled : engine::text::ParseRichText(shown, base)) plain += styled.codePoint;
    EXPECT_EQ(plain, U"3 <color=red>Zed</color>");
}

// One player's tag as a single viewer sees it. Alpha and active state are kept apart because
// either one can hide the bar.
struct Tag {
    std::string text;
    float barAlpha;
    bool isBarActive;
};

// Reads whichever copy of the player it is given and dereferences each component unchecked, so the
// player must carry all three.
Tag TagOf(engine::Object& player) {
    const auto* tag = player.GetInChildren<UIPlayerName>(true);
    const auto* visual = player.Get<game::PlayerDeathVisual>();
    const auto* bar = player.Get<game::UIPlayerVisibility>()->uiHpSlider.Get();
    return {tag->NameText()->text, visual->healthBarCanvasGroup->alpha, bar->IsActiveSelf()};
}

TEST(NameTag, EveryClientShowsThePlainNameInTheLobbyAndTheLevelAndTheHealthBarInAMatch) {
    combattest::CombatGame game(2);
    ASSERT_TRUE(game.isConnected);
    // The name is taken from the server, so each viewer is compared with the source and not with
    // its own copy.
    const std::string name = game.Server(0)->Get<game::PlayerAccount>()->playerName.Get();
    for (int viewer = 0; viewer < 2; ++viewer) {
        SCOPED_TRACE(viewer);
        const Tag lobby = TagOf(*game.Seen(viewer, 0));
        EXPECT_EQ(lobby.text, engine::text::EscapeRichText(name));
        EXPECT_EQ(lobby.barAlpha, 0.0f);
        EXPECT_FALSE(lobby.isBarActive);
    }
    game.SeatAll();
    game.ServerStats(0).SetLevel(12);
    // The level reaches client 1 some frames after it is set. The two extra steps give the labels
    // time to be rewritten from it.
    ASSERT_TRUE(game.StepUntil([&] { return game.Seen(1, 0)->Get<game::PlayerStats>()->level.Get() == 12; }, 50));
    game.Step(2);
    for (int viewer = 0; viewer < 2; ++viewer) {
        SCOPED_TRACE(viewer);
        const Tag match = TagOf(*game.Seen(viewer, 0));
        EXPECT_EQ(match.text, UIPlayerName::MatchNameText(name, 12));
        EXPECT_EQ(match.barAlpha, 1.0f);
        EXPECT_TRUE(match.isBarActive);
    }
}

}  // namespace

namespace {

// Returns the path written, or an empty string when saving fails. Pictures go into a screens
// folder under the build directory named by the environment, or under the working directory if
// that is not set.
std::string SavePng(engine::Renderer& renderer, const std::string& name) {
    const char* buildDir = std::getenv("QUORVANE_BUILD_DIR");
    const auto folder = std::filesystem::path(buildDir ? buildDir : ".") / "screens";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / (name + ".png")).string();
    return renderer.SaveScreenshot(path) ? path : std::string();
}

TEST(NameTag, TagsAndBarsSitOverTheirCharactersInTeamColours) {
    engine::World world;
    // The screen is given at twice 640 by 360, and input and renderer must agree on the size.
    world.Service<engine::input::Input>().SetScreenSize(640 * 2, 360 * 2);
    engine::Renderer* renderer = engine::Renderer::Open(world, {.width = 640 * 2, .height = 360 * 2, .isOffscreen = true});
    ASSERT_NE(renderer, nullptr);
    renderer->clearColor = engine::Color32{70, 110, 70, 255}.ToColor();
    ASSERT_TRUE(engine::ui::UiRenderer::Attach(world));
    world.Build("Main Camera", [](engine::Object& object) { auto& camera = object.Add<engine::Camera>();
        camera.orthographicSize = 3.0f;
        camera.backgroundColor = engine::Color32{70, 110, 70, 255}.ToColor(); });
    // The template has to be registered before the loop below can instantiate it by name.
    net::RegisterNetworkTemplate(world, game::PlayerTemplate::Name, &game::PlayerTemplate::Build);
    struct Shown {
        const char* name;
        int level;
        int team;
        float health;
    };
    // Markup in a name, one- and two-digit levels, a long name, three team values and three health
    // levels share one picture.
    const Shown shown[] = {{"<b>Bo</b>", 3, 1, 40.0f}, {"Ayla", 12, 0, 100.0f}, {"Cyrus_the_Long", 7, -1, 10.0f}};
    for (int i = 0; i < 3; ++i) {
        // Places the three players at x = -3, 0 and 3, so that their tags stand side by side.
        engine::Object* player = world.Instantiate(game::PlayerTemplate::Name, {-3.0f + 3.0f * static_cast<float>(i), -0.8f, 0.0f});
        ASSERT_NE(player, nullptr);
        auto& health = *player->Get<game::Health>();
        health.currentHealth.Set(shown[i].health);
        auto* tag = player->GetInChildren<UIPlayerName>(true);
        tag->SetMatchName(shown[i].name, shown[i].level);
        // The tag and the health bar hold their team colour separately, so both are told.
        tag->SetTeamColor(shown[i].team);
        auto* visibility = player->Get<game::UIPlayerVisibility>();
        visibility->SetTeamColor(shown[i].team);
        player->Get<game::LobbyPlayer>()->currentMatchId.Set(0);
    }
    world.Step(0.02);
    // The bars are switched on by direct calls after a first step, and the second step brings the
    // change into the frame that is saved.
    for (auto* bar : world.FindAll<game::UIHealthBar>()) bar->HandleMatchState(true);
    for (auto* visual : world.FindAll<game::PlayerDeathVisual>()) visual->ShowHealthBar();
    world.Step(0.02);
    const std::string path = SavePng(*renderer, "name_tags_x2");
    EXPECT_FALSE(path.empty());
}

}  // namespace
