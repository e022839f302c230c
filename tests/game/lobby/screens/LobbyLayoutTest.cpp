/*
 * Checks at three screen sizes that the lobby with a full player list keeps its texts, panels,
 * speech bubbles and toasts readable and apart. SetUp gives the client an offscreen renderer, logs
 * one player in, spawns the bots on the server and steps until the client lists and names
 * everybody. The tests then compare rects in screen pixels, with y rising from the bottom. Where
 * rects cannot tell, as with clipping and drawing order, they count pixels in the rendered
 * picture.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/math/Rect.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/RectMask.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/chat/UIPlayerChatBubble.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/lobby/UIPlayerListRow.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/player/PlayerTemplate.hpp"
#include "game/scenes/LobbyScreens.hpp"
#include "game/ui/UILobby.hpp"
#include "game/ui/UIManager.hpp"
#include "game/ui/UIMessage.hpp"
#include "game/visuals/TavernProps.hpp"

#include "tests/game/lobby/screens/ScreenSupport.hpp"
#include "tests/support/BackendFixture.hpp"
#include "tests/support/GameFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using engine::Rect;
using game::GameMode;
using game::LobbyPlayer;

constexpr const char* Password = "correct horse";
constexpr const char* LocalName = "zoë";
// The local player and the fourteen entries of Bots: 1 + 14. SetUp waits for exactly this many
// rows, so a change to the table has to be matched here.
constexpr std::size_t PlayerCount = 15;

// The size is in real pixels, so "640x360_x2" is 1280 by 720. The name also ends up in the test's
// name and in those of the saved pictures.
struct Screen {
    const char* name;
    int width;
    int height;
};

// GoogleTest finds this by the argument's type and shows the name in place of the struct's raw
// bytes.
void PrintTo(const Screen& screen, std::ostream* out) { *out << screen.name; }

/// Fourteen bots with names short, long and full of markup, in every mode and state.
struct BotLook {
    const char* name;
    GameMode mode;
    bool isReady;
};
// The rows of W and m are about the widest names a proportional font can draw, and the markup must
// not break the measuring. The first entry is also the one FirstBot looks for, so its name has to
// stay unique.
constexpr BotLook Bots[] = {
    {"Mia", GameMode::Deathmatch, false},
    {"Bartholomew_Grim", GameMode::TeamDeathmatch, true},
    {"<b>Rook</b>", GameMode::None, false},
    {"WWWWWWWWWWWWWWWW", GameMode::TeamDeathmatch, false},
    {"Ansgar", GameMode::Deathmatch, true},
    {"Élodie", GameMode::TeamDeathmatch, false},
    {"mmmmmmmmmmmmmmmm", GameMode::Deathmatch, false},
    {"Kit", GameMode::None, true},
    {"Ödön", GameMode::Deathmatch, false},
    {"Tess", GameMode::TeamDeathmatch, true},
    {"Umberto", GameMode::Deathmatch, false},
    {"Vex", GameMode::TeamDeathmatch, false},
    {"Wren", GameMode::Deathmatch, true},
    {"Yara", GameMode::None, false},
};

// Converting the lowest and the highest corner is enough because these rects are not rotated.
Rect ScreenRect(const engine::ui::RectTransform& rect, const Rect& local) {
    return Rect::FromMinMax(rect.LocalToScreen(local.Min()), rect.LocalToScreen(local.Max()));
}

Rect ScreenRectOf(const engine::Object& object) {
    // The cast only satisfies RectOf, which takes a mutable object; nothing is changed here.
    const auto& rect = engine::ui::RectOf(const_cast<engine::Object&>(object));
    return ScreenRect(rect, rect.GetRect());
}

/// Where a text's glyphs are, on the screen.
Rect DrawnRectOf(const engine::ui::Text& text) {
    // Glyphs can reach beyond a text's own rect or fill just a part of it, so overlaps are judged
    // by the glyphs' bounds.
    return ScreenRect(engine::ui::RectOf(text.GetObject()), text.TextBounds());
}

bool IsInside(const Rect& inner, const Rect& outer) {
    constexpr float Slack = 0.5f;  // rounding of the corners to screen pixels
    return inner.x >= outer.x - Slack && inner.y >= outer.y - Slack && inner.Max().x <= outer.Max().x + Slack &&
           inner.Max().y <= outer.Max().y + Slack;
}

/// The lobby scene's own screens on one offscreen client of the given size, logged in as "zoë",
/// with fourteen bots in the lobby: fifteen listed players.
class LobbyLayout : public ::testing::TestWithParam<Screen> {
protected:
    void SetUp() override {
        // Set before the server starts, so that it is there for anything that reads it during
        // start-up. The variable belongs to the whole process, and the 1 overwrites an earlier
        // value.
        setenv("QUORVANE_SERVER_KEY", backend.ServerKey().c_str(), 1);
        const Screen screen = GetParam();
        fixture = std::make_unique<testsupport::GameFixture>(testsupport::GameFixtureDef{
            .clientCount = 1, .backendUrl = backend.BaseUrl(), .setup = [screen](engine::World& world, const auto&) {
                // Headless worlds draw nothing and get no renderer.
                if (world.app.IsHeadless()) return;
                // Input and renderer get the same size, so that pointer positions and drawn pixels
                // agree.
                world.Service<engine::input::Input>().SetScreenSize(screen.width, screen.height);
                ASSERT_NE(engine::Renderer::Open(world,
                                                 {.width = screen.width, .height = screen.height, .isOffscreen = true}),
                          nullptr);
            }});
        ASSERT_TRUE(fixture->StartServer());
        ASSERT_GT(backend.CreateUser(LocalName, Password), 0);
        const auto login = testsupport::LoginToBackend(backend.BaseUrl(), LocalName, Password);
        ASSERT_TRUE(login);
        ASSERT_TRUE(fixture->StartClient(0, login->token, login->sessionId));
        // The bots are set up on the server alone, after they are spawned; their mode, ready state
        // and name reach the client during the steps below.
        for (const BotLook& look : Bots) {
            engine::Object* bot = fixture->Server().Instantiate(game::PlayerTemplate::Name, {});
            ASSERT_NE(bot, nullptr);
            fixture->ServerManager().Server().Spawn(*bot);
            auto& record = *bot->Get<LobbyPlayer>();
            record.isBot = true;
            record.SelectedMode = look.mode;
            record.isReady = look.isReady;
            bot->Get<game::PlayerAccount>()->playerName = std::string(look.name);
        }
        // Rows can appear before their names do, so the count is not enough. The wait also needs
        // the local player's name to have replaced "PLAYER" and no row to show the empty name any
        // more.
        ASSERT_TRUE(fixture->StepUntil([this] {
            return Lobby().Rows().size() == PlayerCount && ShownRows().size() == PlayerCount &&
                   Lobby().playerNameText->text != "PLAYER" && AllNamed();
        }));
        fixture->Step(2);
    }
    // Takes the variable away again so that later tests in the same process do not inherit it.
    // GoogleTest calls this even when SetUp failed.
    void TearDown() override { unsetenv("QUORVANE_SERVER_KEY"); }

    engine::World& Client() { return fixture->Client(0); }
    game::UILobby& Lobby() { return *game::UILobby::Instance(Client()); }
    engine::Renderer& Renderer() { return *Client().FindService<engine::Renderer>(); }
    // Follows the order of the children, which is why the scrolling test can take the front as the
    // first player and the back as the last. Inactive rows are left out.
    std::vector<game::UIPlayerListRow*> ShownRows() {
        std::vector<game::UIPlayerListRow*> shown;
        for (engine::Object* child : Lobby().playerListParent->Children()) {
            if (child->IsActiveSelf()) shown.push_back(child->Get<game::UIPlayerListRow>());
        }
        return shown;
    }
    // Also true for an empty list, so it proves something only together with the row counts in
    // SetUp.
    bool AllNamed() {
        for (const game::UIPlayerListRow* row : ShownRows()) {
            if (row->nameText->text == game::UIPlayerListRow::EmptyName) return false;
        }
        return true;
    }
    // The view is the clipping window: the rows' parent can be taller than it and moves within it.
    engine::Object& ListView() { return *Lobby().playerListParent->Parent(); }
    engine::Object& Chat() { return *Client().Find("UIK_Chat"); }
    /// The first bot's player object in a World, by its name.
    static engine::Object* FirstBot(engine::World& world) {
        // Server and client hold separate objects for the same bot, so the world is a parameter.
        // The result is null while no account in that world has the name yet.
        for (game::PlayerAccount* account : world.FindAll<game::PlayerAccount>()) {
            if (account->playerName.Get() == Bots[0].name) return &account->GetObject();
        }
        return nullptr;
    }
    engine::Object& ListPanel() { return *ListView().Parent(); }
    /// Counts the pixels of a colour, or of any other colour, inside a screen rect.
    int CountPixels(const Rect& area, engine::Color32 color, bool isOther) {
        const std::vector<engine::Color32> pixels = Renderer().ReadPixels();
        const int width = GetParam().width;
        const int height = GetParam().height;
        int count = 0;
        // The bounds are cut to the picture, so the part of an area that lies off the screen
        // counts nothing and never indexes outside the pixels.
        for (int x = std::max(0, static_cast<int>(area.x)); x < std::min(width, static_cast<int>(area.Max().x)); ++x) {
            for (int y = std::max(0, static_cast<int>(area.y)); y < std::min(height, static_cast<int>(area.Max().y));
                 ++y) {
                // The pixel rows run from the top while rects count y from the bottom: at a height
                // of 720, y = 0 reads row 719.
                const engine::Color32 pixel = pixels[static_cast<std::size_t>((height - 1 - y) * width + x)];
                // The comparison flips the test: with isOther false the equal pixels count, with
                // true the different ones.
                count += (pixel == color) != isOther ? 1 : 0;
            }
        }
        return count;
    }
    std::string Save(const std::string& what) {
        return screentest::SaveScreen(Renderer(), what + "_" + GetParam().name);
    }

    // Declared before the fixture and so destroyed after it: the game shuts down while its backend
    // is still there.
    test::BackendFixture backend;
    std::unique_ptr<testsupport::GameFixture> fixture;
};

TEST_P(LobbyLayout, EachRowKeepsItsTextsApartAndInsideTheRow) {
    EXPECT_FALSE(Save("lobby_fifteen").empty());
    EXPECT_EQ(Lobby().playerNameText->text, "ZOË");  // upper case beyond ASCII
    for (const game::UIPlayerListRow* row : ShownRows()) {
        SCOPED_TRACE(row->nameText->text);
        std::vector<const engine::ui::Text*> texts{row->nameText.Get(), row->subText.Get(), row->statusText.Get()};
        // The badge is active only on some rows, and a hidden one takes up no room, so its text
        // joins the comparison just where it shows.
        if (row->localBadge->IsActiveSelf()) texts.push_back(row->localBadge->GetInChildren<engine::ui::Text>());
        const Rect rowRect = ScreenRectOf(row->GetObject());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const Rect drawn = DrawnRectOf(*texts[i]);
            EXPECT_TRUE(IsInside(drawn, rowRect)) << texts[i]->text;
            // Starting at i + 1 visits each pair once: three texts make 3 pairs, four make 6.
            for (std::size_t j = i + 1; j < texts.size(); ++j) {
                EXPECT_FALSE(drawn.Overlaps(DrawnRectOf(*texts[j]))) << texts[i]->text << " | " << texts[j]->text;
            }
        }
    }
}

TEST_P(LobbyLayout, FifteenPlayersStayInsideThePanelAndScrollIntoView) {
    ASSERT_NE(ListView().Get<engine::ui::RectMask>(), nullptr);
    const Rect panel = ScreenRectOf(ListPanel());
    const Rect view = ScreenRectOf(ListView());
    EXPECT_TRUE(IsInside(view, panel));
    const std::vector<game::UIPlayerListRow*> rows = ShownRows();
    ASSERT_EQ(rows.size(), PlayerCount);
    // Guards the rest of the test: if all the rows fitted, there would be nothing to clip or
    // scroll.
    EXPECT_GT(ScreenRectOf(*Lobby().playerListParent.Get()).height, view.height) << "more rows than the view holds";

    // Nothing of the list is drawn below the panel: the rows beyond the view are clipped. Only the
    // screens are looked at: the tavern's drifting dust is world art and may float anywhere.
    if (engine::Object* tavern = Client().Find("TavernAmbience")) tavern->SetActive(false);
    while (engine::Object* torch = Client().Find(game::TavernProps::TorchName)) torch->SetActive(false);
    // The torch loop above ends only because Find no longer returns a torch once it is inactive.
    // This frame then draws the picture without the tavern's art.
    fixture->Step(1);
    // Sampled near the left edge at half height, where no lobby screen is expected, so it gives
    // the plain background colour.
    const engine::Color32 backdrop = Renderer().ReadPixel(2, GetParam().height / 2);
    // The strip between the chat's upper edge and the panel's lower edge, one pixel in from both
    // so that their borders do not count. A row drawn past the view would put other colours here.
    const Rect below = Rect::FromMinMax({panel.x, ScreenRectOf(Chat()).Max().y + 1.0f}, {panel.Max().x, panel.y - 1.0f});
    EXPECT_EQ(CountPixels(below, backdrop, true), 0);

    // The wheel over the list brings the last player into view and the first out of it.
    EXPECT_TRUE(IsInside(ScreenRectOf(rows.front()->GetObject()), view));
    // Without this the check after scrolling would prove nothing, as the last row might have been
    // visible all along.
    EXPECT_FALSE(IsInside(ScreenRectOf(rows.back()->GetObject()), view));
    // A negative amount moves towards the end of the list, and 20 is meant to be more than enough.
    // The last row then has to be fully in view, so scrolling must stop at the end and not run
    // past it.
    engine::ui::EventSystem::For(Client()).Scroll(view.Center(), {0.0f, -20.0f});
    fixture->Step(2);
    EXPECT_FALSE(Save("lobby_fifteen_scrolled").empty());
    EXPECT_TRUE(IsInside(ScreenRectOf(rows.back()->GetObject()), view));
    EXPECT_FALSE(IsInside(ScreenRectOf(rows.front()->GetObject()), view));
}

TEST_P(LobbyLayout, TheListAtItsTallestKeepsClearOfTheBagTheEquipmentTheChatAndTheReadyButton) {
    const game::UIManager& hub = *game::UIManager::Instance(Client());
    ASSERT_TRUE(hub.inventoryUI && hub.inventoryUI->IsActiveInHierarchy()) << "the bag is open in the lobby";
    EXPECT_EQ(ShownRows().size(), PlayerCount);
    const Rect panel = ScreenRectOf(ListPanel());
    const std::pair<const char*, engine::Object*> neighbours[] = {
        {"bag page", hub.inventoryUI.Get()},
        {"equipment", hub.BackpackPanel->FindChild("Equipment")},
        {"chat", &Chat()},
        {"ready button", &Lobby().readyButton->GetObject()},
    };
    for (const auto& [name, object] : neighbours) {
        // Checked by name first, because a child that is not found would otherwise be dereferenced
        // in the next line.
        ASSERT_NE(object, nullptr) << name;
        EXPECT_FALSE(panel.Overlaps(ScreenRectOf(*object))) << name;
    }
    // The loop compares everything with the list panel only, so the bag and the ready button need
    // a check of their own.
    EXPECT_FALSE(ScreenRectOf(*hub.inventoryUI.Get()).Overlaps(ScreenRectOf(Lobby().readyButton->GetObject())));
    EXPECT_FALSE(Save("lobby_list_beside_the_bag").empty());
}

TEST_P(LobbyLayout, ALineOverACharacterBesideTheLocalPlayerShowsWholeBesideThePlayerList) {
    // A bot steps beside the local player, on the server, as a player walking there would.
    engine::Object* local = nullptr;
    // Every bot was marked in SetUp, so the one record without the mark belongs to the player who
    // logged in.
    for (LobbyPlayer* record : fixture->Server().FindAll<LobbyPlayer>()) {
        if (!record->isBot) local = &record->GetObject();
    }
    ASSERT_NE(local, nullptr);
    engine::Object* bot = FirstBot(fixture->Server());
    engine::Object* copy = FirstBot(Client());
    ASSERT_TRUE(bot && copy);
    const engine::Vec3 beside = local->Position() + engine::Vec3{1.25f, 0.0f, 0.0f};
    // Only the server's object is moved. The client's copy follows over the network, so the wait
    // runs until it is within 0.02 of the target; x is enough because the offset lies along x.
    bot->SetPosition(beside);
    ASSERT_TRUE(fixture->StepUntil([&] { return std::abs(copy->Position().x - beside.x) < 0.02f; }));
    auto* bubble = copy->GetInChildren<game::UIPlayerChatBubble>(true);
    ASSERT_NE(bubble, nullptr);
    // Called on the client's bubble directly, so no chat message has to pass through the server.
    bubble->Show("good game, all");
    fixture->Step(2);
    // The backing is a sibling of the message object, hence the way up to the parent and down
    // again.
    engine::Object* backing = bubble->GetObject().FindChild("Message")->Parent()->FindChild("ChatBacking");
    ASSERT_TRUE(backing && backing->IsActiveInHierarchy());

    // The bubble hangs in the world and not on the lobby's canvas, so its corners have to pass
    // through the camera before they can be compared with the panel's screen rect.
    const auto corners = engine::ui::RectOf(*backing).WorldCorners();
    const engine::Camera& camera = *engine::Camera::Main(Client());
    const engine::Vec3 low = camera.WorldToScreenPoint(corners[0]);
    const engine::Vec3 high = camera.WorldToScreenPoint(corners[2]);
    const Rect plate = Rect::FromMinMax({low.x, low.y}, {high.x, high.y});
    EXPECT_FALSE(plate.Overlaps(ScreenRectOf(ListPanel())));
    // Keeping clear of the list is not enough, since a bubble pushed off the screen would pass
    // that check too.
    EXPECT_TRUE(IsInside(plate, Rect{0.0f, 0.0f, static_cast<float>(GetParam().width), static_cast<float>(GetParam().height)}));
    EXPECT_FALSE(Save("lobby_bubble_beside_the_list").empty());
}

TEST_P(LobbyLayout, AToastDrawsAboveTheLobbyScreens) {
    game::UIMessage* toast = game::UIMessage::Instance(Client());
    ASSERT_NE(toast, nullptr);
    const auto* screens = Lobby().GetObject().Get<engine::ui::Canvas>();
    ASSERT_NE(screens, nullptr);
    // The order of the canvases is compared first; the pixel count at the end confirms that it
    // holds in the picture as well.
    EXPECT_GT(toast->text->GetObject().GetInParent<engine::ui::Canvas>()->EffectiveSortingOrder(),
              screens->EffectiveSortingOrder());
    toast->ShowMessage("Bag full! Free a slot to put your two-handed weapon away first.",
                       game::UIMessage::MessageType::Error);
    fixture->Step(2);
    EXPECT_FALSE(Save("lobby_toast").empty());

    // The line runs across the player list: its red shows over the panel.
    const Rect line = DrawnRectOf(*toast->text.Get());
    const Rect panel = ScreenRectOf(ListPanel());
    ASSERT_TRUE(line.Overlaps(panel));
    // The overlap runs from the larger of the lower corners to the smaller of the upper ones. The
    // assertion above makes sure it is not empty, as an empty area would count no pixels whatever
    // was drawn.
    const Rect both = Rect::FromMinMax({std::max(line.x, panel.x), std::max(line.y, panel.y)},
                                       {std::min(line.Max().x, panel.Max().x), std::min(line.Max().y, panel.Max().y)});
    // Only pure red counts. Smoothed glyph edges mix with the panel and are missed, so the test
    // asks for more than zero and not for a certain amount.
    const int redPixels = CountPixels(both, engine::Color32{255, 0, 0, 255}, false);
    EXPECT_GT(redPixels, 0);
}

// Two sizes close to 16:9, one large and one small, and a much wider phone screen.
INSTANTIATE_TEST_SUITE_P(Screens, LobbyLayout,
                         ::testing::Values(Screen{"640x360_x2", 1280, 720}, Screen{"1000x562", 1000, 562},
                                           Screen{"phone_2400x1080", 2400, 1080}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                             std::string name = info.param.name;
                             // Test names may hold only letters, digits and underscores, so
                             // anything else is replaced. The cast is needed because isalnum is
                             // undefined for negative char values.
                             for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

}  // namespace
