/*
 * Tests the hub that binds the local player to the HUD panels and shows or hides them. No HUD is
 * built: the fixture wires the hub to bare objects, so a test sees an effect by asking whether an
 * object is active. Binding is observed through callbacks set with SetBinder. Sounds go to the
 * audio pool, where Next moves on by one for each sound played. The closing test covers UIRoots
 * alone, in a world of its own.
 */
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/audio/SourcePool.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/prefs/Preferences.hpp"
#include "engine/ui/Text.hpp"

#include "net/core/NetworkIdentity.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/player/Player.hpp"
#include "game/ui/UIManager.hpp"
#include "game/ui/UIRoots.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using game::UIManager;
using Step = UIManager::BindStep;

class UIManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        prefsFile = std::filesystem::temp_directory_path() / "qv-uimanager-test" / "prefs.json";
        world.SetService(std::make_unique<engine::Preferences>(prefsFile));
        // The clips are registered before GameAudio is fetched. Each name gets a list with one
        // clip, so a sound can be recognised by comparing its pointer.
        for (const char* name : {"ui_open", "inv_close"}) {
            clips[name] = engine::audio::AudioClip::FromSamples(std::vector<float>(22050, 0.1f), 1, 22050, name);
            game::GameAudio::Register(world, name,
                                      std::make_shared<const std::vector<game::SoundCache::ClipPtr>>(1, clips[name]));
        }
        audio = game::GameAudio::Get(world);
        engine::Object& hubObject = world.CreateObject("UIManager");
        hub = &hubObject.Add<UIManager>();
        // Backpack and follower start visible, and the bag, the menu and the logout button hidden,
        // so that hiding the former or showing the latter is a real change.
        bag = &Panel("InventoryPage", false);
        backpack = &Panel("Backpack", true);
        menu = &Panel("MatchMenu", false);
        logout = &Panel("LogoutButton", false);
        follower = &Panel("MouseFollower", true);
        hub->inventoryUI = *bag;
        hub->backpack = *backpack;
        hub->matchMenu = *menu;
        hub->logoutButton = *logout;
        hub->MouseFollower = *follower;
        input = &world.Service<engine::input::Input>();
    }
    void TearDown() override { std::filesystem::remove_all(prefsFile.parent_path()); }

    engine::Object& Panel(const char* name, bool active) {
        engine::Object& panel = world.CreateObject(name);
        panel.SetActive(active);
        return panel;
    }

    game::Player& NewPlayer(bool isLocal) {
        engine::Object& object = world.CreateObject("Player");
        object.Add<net::NetworkIdentity>().isLocalPlayer = isLocal;
        return object.Add<game::Player>();
    }

    /// One frame in which the I key goes down (or nothing does).
    void Frame(bool pressI) {
        // The key goes up after the step, so the world sees it down for one step and the next
        // Frame(true) is a new press.
        input->BeginFrame(0.02f);
        if (pressI) input->PressKey(engine::input::KeyCode::I);
        world.Step(0.02);
        if (pressI) input->ReleaseKey(engine::input::KeyCode::I);
    }

    [[nodiscard]] game::SoundCache::ClipPtr LastSound() const {
        // Next is the slot the coming sound will take, so the last one sits just before it. Adding
        // PoolSize first keeps the value from going negative: with Next at 0 it gives the last
        // slot, PoolSize - 1, and with Next at 1 it gives slot 0.
        const int last = (audio->Next() + game::GameAudio::PoolSize - 1) % game::GameAudio::PoolSize;
        return audio->Pool().At(last).Clip();
    }

    std::filesystem::path prefsFile;
    engine::World world;
    std::map<std::string, game::SoundCache::ClipPtr> clips;
    game::GameAudio* audio = nullptr;
    UIManager* hub = nullptr;
    engine::Object* bag = nullptr;
    engine::Object* backpack = nullptr;
    engine::Object* menu = nullptr;
    engine::Object* logout = nullptr;
    engine::Object* follower = nullptr;
    engine::input::Input* input = nullptr;
};

TEST_F(UIManagerTest, BindsEveryPanelInOrderAndShowsLogoutBeforeTheChat) {
    std::vector<std::string> calls;
    // Chat is listed first here but must be called last, so the order comes from the hub and not
    // from the SetBinder calls.
    const std::vector<std::pair<Step, std::string>> steps{
        {Step::Chat, "chat"},   {Step::Equipment, "equipment"}, {Step::Bag, "bag"},
        {Step::Stats, "stats"}, {Step::Tabs, "tabs"},           {Step::HealthBar, "health"},
        {Step::ExpBar, "exp"},  {Step::Merchant, "merchant"},   {Step::Lobby, "lobby"},
    };
    for (const auto& [step, name] : steps) {
        hub->SetBinder(step, [this, &calls, name = name](game::Player&) {
            // The suffix records whether the logout button was visible at the moment of the call;
            // only chat may carry it.
            calls.push_back(name + (logout->IsActiveSelf() ? "+logout" : ""));
        });
    }
    game::Player& player = NewPlayer(true);
    hub->BindPlayer(player);
    const std::vector<std::string> expected{"equipment", "bag",      "stats", "tabs",       "health",
                                            "exp",       "merchant", "lobby", "chat+logout"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(hub->BoundPlayer(), &player);
    EXPECT_TRUE(hub->IsLobby());  // no lobby record: not in a match
}

TEST_F(UIManagerTest, APlayerThatIsNotLocalIsIgnored) {
    int binds = 0;
    hub->SetBinder(Step::Bag, [&binds](game::Player&) { ++binds; });
    hub->BindPlayer(NewPlayer(false));
    EXPECT_EQ(binds, 0);
    EXPECT_EQ(hub->BoundPlayer(), nullptr);
    EXPECT_FALSE(logout->IsActiveSelf());
}

TEST_F(UIManagerTest, MissingPanelsAreSkippedAndTheRestStillBinds) {
    int binds = 0;
    hub->SetBinder(Step::Chat, [&binds](game::Player&) { ++binds; });
    // These emptied references, and the alive text that the fixture never sets, must each be
    // passed over without stopping the chat step.
    hub->logoutButton.Reset();
    hub->matchMenu.Reset();
    hub->inventoryUI.Reset();
    hub->BindPlayer(NewPlayer(true));
    hub->ShowMatchMenu(true);
    hub->ToggleInventory();
    hub->SetAlivePlayerCount(1, 2);
    EXPECT_EQ(binds, 1);
    EXPECT_EQ(audio->Next(), 0);  // no bag page: no sound
}

TEST_F(UIManagerTest, TheIKeyOpensThenClosesTheBagWithItsSounds) {
    Frame(true);
    EXPECT_TRUE(bag->IsActiveSelf());
    EXPECT_FALSE(backpack->IsActiveSelf());
    EXPECT_EQ(LastSound(), clips["ui_open"]);
    EXPECT_FLOAT_EQ(audio->Pool().At(0).Volume(), 0.4f);
    // A frame without the key neither toggles the bag nor plays a sound: after two presses Next is
    // 2.
    Frame(false);
    EXPECT_TRUE(bag->IsActiveSelf());
    Frame(true);
    EXPECT_FALSE(bag->IsActiveSelf());
    EXPECT_EQ(LastSound(), clips["inv_close"]);
    EXPECT_EQ(audio->Next(), 2);
}

TEST_F(UIManagerTest, TheIKeyDoesNothingWhileTheChatTakesText) {
    bool isTyping = true;
    // The hub goes by this callback's answer at the time of the key press. The lambda holds the
    // local flag by reference, so changing it below is enough to let the key through.
    hub->isChatTyping = [&isTyping] { return isTyping; };
    Frame(true);
    EXPECT_FALSE(bag->IsActiveSelf());
    EXPECT_EQ(audio->Next(), 0);
    isTyping = false;
    Frame(true);
    EXPECT_TRUE(bag->IsActiveSelf());
}

TEST_F(UIManagerTest, OpenCloseAndHideAreSilentAndAlwaysHideTheBackpack) {
    hub->OpenInventory();
    EXPECT_TRUE(bag->IsActiveSelf());
    // Shown again by hand, so that the check below proves CloseInventory hid it and not the
    // earlier OpenInventory.
    backpack->SetActive(true);
    hub->CloseInventory();
    EXPECT_FALSE(bag->IsActiveSelf());
    EXPECT_FALSE(backpack->IsActiveSelf());
    backpack->SetActive(true);
    hub->OpenInventory();
    hub->HideInventoryUI();
    EXPECT_FALSE(bag->IsActiveSelf());
    EXPECT_FALSE(backpack->IsActiveSelf());
    EXPECT_EQ(audio->Next(), 0);
}

TEST_F(UIManagerTest, TheMatchMenuAndTheLogoutButtonTakeOppositeSides) {
    hub->ShowMatchMenu(true);
    EXPECT_TRUE(menu->IsActiveSelf());
    EXPECT_FALSE(logout->IsActiveSelf());
    hub->ShowMatchMenu(false);
    EXPECT_FALSE(menu->IsActiveSelf());
    EXPECT_TRUE(logout->IsActiveSelf());
    hub->HideLogoutButton();
    EXPECT_FALSE(logout->IsActiveSelf());
}

TEST_F(UIManagerTest, TheAliveCounterReadsAliveSlashTotal) {
    auto& counter = world.CreateObject("Alive").Add<engine::ui::Text>();
    hub->matchAlivePlayersText = counter;
    hub->SetAlivePlayerCount(3, 8);
    EXPECT_EQ(counter.text, "3 / 8");
}

TEST_F(UIManagerTest, EndDragClearsTheDraggedItemAndHidesTheFollower) {
    engine::Object& slot = world.CreateObject("Slot");
    hub->CurrentDraggedItem = slot.Add<game::UIRoots>();
    hub->EndDrag();
    EXPECT_EQ(hub->CurrentDraggedItem.Get(), nullptr);
    EXPECT_FALSE(follower->IsActiveSelf());
}

TEST_F(UIManagerTest, ASecondHubRemovesItself) {
    EXPECT_EQ(UIManager::Instance(world), hub);
    engine::Object& second = world.CreateObject("UIManager (2)");
    second.Add<UIManager>();
    // The second hub marks its object destroyed while it is being added. After the next step the
    // object can no longer be found by name, and the first hub is still the instance.
    EXPECT_TRUE(second.IsDestroyed());
    world.Step(0.02);
    EXPECT_EQ(world.Find("UIManager (2)"), nullptr);
    EXPECT_EQ(UIManager::Instance(world), hub);
}

TEST(UIRootsScene, RegistersWithItsPlayersRoot) {
    engine::World world;
    engine::Object& root = world.CreateObject("Players");
    auto& roots = world.CreateObject("UIRoots").Add<game::UIRoots>();
    // Instance hands back the very component added above, so a root assigned to it here is seen
    // through the lookup.
    roots.PlayersRoot = root;
    ASSERT_EQ(game::UIRoots::Instance(world), &roots);
    EXPECT_EQ(game::UIRoots::Instance(world)->PlayersRoot.Get(), &root);
}

}  // namespace
