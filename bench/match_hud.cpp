// One client frame at 1280x720 in the software renderer of a local player in a match, with the
// match HUD's widgets busy: the minimap over its zone with every marker kind, four hit arcs kept
// alive, the zone arrow, the dash slot and cooldown bar, nine effects, the open skill-point bar,
// the plate, kill counter, ping, two pickup lines a second, and eight players with their name tags
// and health bars. The local player is below half health with potions in the bag. The touch run
// adds the on-screen controls (forced touch: stick, attack, dodge and the blinking potion button)
// and the touch layouts of the widgets; the desktop run shows the potion hint instead. The same
// scene without the HUD (tags and bars hidden too) gives the cost the widgets add. Counters give
// the frame time after a warm-up; each run leaves its last frame in the temporary folder.
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/log/Log.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/UiRenderer.hpp"

#include "game/combat/Health.hpp"
#include "game/data/ItemDatabase.hpp"
#include "game/drop_loot/LootKitSprites.hpp"
#include "game/drop_loot/LootTemplates.hpp"
#include "game/drop_loot/NetworkChest.hpp"
#include "game/input/GameInput.hpp"
#include "game/input/TouchControls.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/ArenaCamp.hpp"
#include "game/match/WorldBorder.hpp"
#include "game/monsters/Monster.hpp"
#include "game/monsters/MonsterTemplates.hpp"
#include "game/monsters/SlimeAI.hpp"
#include "game/pets/PetCompanion.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/player/PlayerDeathVisual.hpp"
#include "game/player/PlayerInventory.hpp"
#include "game/player/PlayerMove.hpp"
#include "game/player/PlayerStats.hpp"
#include "game/player/PlayerTemplate.hpp"
#include "game/quick_weapons/QuickWeaponBarBuilder.hpp"
#include "game/quick_weapons/UIQuickWeaponBar.hpp"
#include "game/ui/HudBuilder.hpp"
#include "game/ui/MatchScreensBuilder.hpp"
#include "game/ui/UICombatIndicators.hpp"
#include "game/ui/UIHealthBar.hpp"
#include "game/ui/UIPickupFeed.hpp"
#include "game/ui/UIPlayerName.hpp"
#include "game/ui/UIPlayerVisibility.hpp"
#include "game/ui/UISkillBar.hpp"

#include "bench/TimedFrames.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double FrameSeconds = 0.02;
constexpr int WarmUpFrames = 100;
constexpr int Potion = 5001;

enum class Hud { None, Desktop, Touch };

/// The eight players in view: the local one first, then seven others around it.
struct Someone {
    const char* name;
    int level;
    int team;
    float health;
    engine::Vec3 position;
};
constexpr std::array<Someone, 8> Players{{
    {"Mia", 7, 0, 40.0f, {0.0f, 0.0f, 0.0f}},
    {"Bo", 3, 1, 80.0f, {-4.5f, 2.0f, 0.0f}},
    {"Ayla", 12, 0, 100.0f, {-2.0f, 3.0f, 0.0f}},
    {"Cyrus_the_Long", 9, 1, 25.0f, {2.5f, 2.5f, 0.0f}},
    {"Dara", 5, 1, 60.0f, {5.0f, 0.5f, 0.0f}},
    {"Enzo", 14, 0, 90.0f, {-5.5f, -1.5f, 0.0f}},
    {"Fey", 2, 1, 10.0f, {-2.0f, -3.0f, 0.0f}},
    {"Gus", 8, 0, 70.0f, {3.5f, -2.5f, 0.0f}},
}};

class HudScene {
public:
    explicit HudScene(Hud hud) : hud(hud) {
        world.Service<engine::input::Input>().SetScreenSize(1280, 720);
        renderer = engine::Renderer::Open(world, {.width = 1280, .height = 720, .isOffscreen = true});
        if (!renderer || !engine::ui::UiRenderer::Attach(world)) return;
        engine::Object& eye = world.CreateObject("Main Camera");
        eye.SetTag("MainCamera");
        eye.SetPosition({0.0f, 0.0f, -10.0f});
        eye.Add<engine::Camera>();
        game::LootKitSprites::Boot(world);
        world.CreateObject("Database").Add<game::ItemDatabase>();
        if (hud != Hud::None) BuildHud();
        BuildArena();
        for (const Someone& shown : Players) players.push_back(&AddPlayer(shown));
        local = players.front();
        local->Get<game::PlayerInventory>()->InventoryData().SetItemAt(2, Potion, 3);
        local->Get<game::PlayerMove>()->canMove.Set(true);
        ApplyNineEffects();
        local->Get<game::Player>()->OnStartLocalPlayer();
        world.Step(FrameSeconds);
        ShowTagsAndBars(hud != Hud::None);
        if (auto* skillBar = game::UISkillBar::Instance(world)) skillBar->SetOpen(true);
    }

    void Frame() {
        ++frames;
        if (hud != Hud::None) {
            // Four attackers circling just off screen keep the four arcs alive.
            for (int i = 0; i < 4; ++i) {
                const float angle = static_cast<float>(frames) * 0.01f + static_cast<float>(i) * std::numbers::pi_v<float> / 2.0f;
                game::UICombatIndicators::ShowHit(world, {14.0f * std::cos(angle), 14.0f * std::sin(angle)});
            }
            if (frames % 25 == 0) game::UIPickupFeed::Show(world, Potion + static_cast<int>(frames / 25 % 2), 1);
        }
        world.Step(FrameSeconds);
    }

    engine::World world;
    engine::Renderer* renderer = nullptr;

private:
    void BuildHud() {
        const game::HudObjects built = game::HudBuilder::Build(world);
        (void)game::MatchScreensBuilder::Build(world);
        if (game::UIQuickWeaponBar* bar = game::QuickWeaponBarBuilder::Build(world, *built.canvas)) {
            for (int i = 0; i < 3; ++i) (void)bar->slotPrefab(*bar->parent.Get());
        }
        game::UICombatIndicators::Boot(world);
        game::UISkillBar::Boot(world);
        if (hud != Hud::Touch) return;
        game::GameInput::SetForceTouch(world, true, false);
        game::TouchControls::Boot(world);
    }

    engine::Object& AddPlayer(const Someone& shown) {
        engine::Object& player = world.Build(shown.name, &game::PlayerTemplate::Build, shown.position);
        player.Get<game::LobbyPlayer>()->currentMatchId.Set(1);
        player.Get<game::PlayerAccount>()->playerName.Set(shown.name);
        player.Get<game::Health>()->currentHealth.Set(shown.health);
        if (auto* tag = player.GetInChildren<game::UIPlayerName>(true)) {
            tag->SetMatchName(shown.name, shown.level);
            tag->SetTeamColor(shown.team);
        }
        player.Get<game::UIPlayerVisibility>()->SetTeamColor(shown.team);
        return player;
    }

    /// The match form of every tag and bar; without the HUD both are switched off.
    void ShowTagsAndBars(bool isShown) {
        for (engine::Object* player : players) {
            if (auto* tag = player->GetInChildren<game::UIPlayerName>(true)) tag->GetObject().SetActive(isShown);
            if (engine::Object* bar = player->Get<game::UIPlayerVisibility>()->uiHpSlider.Get()) {
                bar->SetActive(isShown);
                if (auto* health = bar->Get<game::UIHealthBar>(); health && isShown) health->HandleMatchState(true);
            }
            if (isShown) player->Get<game::PlayerDeathVisual>()->ShowHealthBar();
        }
    }

    void BuildArena() {
        // The player stands outside a zone whose centre is off screen: the arrow shows.
        world.Build("Zone", [](engine::Object& object) { object.Add<game::WorldBorder>().matchId.Set(1); }, {0.0f, -27.0f, 0.0f});
        for (int i = 0; i < 3; ++i) {
            game::PetCompanion::CreateObject(world, {-10.0f + 8.0f * static_cast<float>(i), -20.0f, 0.0f});
            auto* camp = game::ArenaCamp::CreateObject(world, {-8.0f + 8.0f * static_cast<float>(i), -34.0f, 0.0f}).Get<game::ArenaCamp>();
            camp->matchId.Set(1);
            camp->kind.Set(i % 2 == 0 ? game::ArenaCamp::Kind::Shelter : game::ArenaCamp::Kind::Shrine);
            engine::Object& elite = world.Build("Slime", &game::MonsterTemplates::BuildSlime, {6.0f * static_cast<float>(i), -30.0f, 0.0f});
            elite.Get<game::Monster>()->matchId.Set(1);
            elite.Get<game::Monster>()->Health()->currentHealth.Set(50.0f);
            game::Monster::ClientElites(world).emplace_back(elite.Get<game::Monster>());
            engine::Object& chest = world.Build("Chest", &game::LootTemplates::BuildChest, {-12.0f + 6.0f * static_cast<float>(i), -24.0f, 0.0f});
            game::NetworkChest::Beacons(world).emplace_back(chest.Get<game::NetworkChest>());
        }
        engine::Object& treasure = world.Build("Slime", &game::MonsterTemplates::BuildSlime, {12.0f, -22.0f, 0.0f});
        treasure.Get<game::Monster>()->matchId.Set(1);
        treasure.Get<game::SlimeAI>()->treasure.Set(true);
        engine::Object& giant = world.Build("Chest", &game::LootTemplates::BuildChest, {0.0f, -26.0f, 0.0f});
        giant.SetLocalScale({3.0f, 3.0f, 1.0f});
    }

    void ApplyNineEffects() {
        auto& health = *local->Get<game::Health>();
        health.statusFlags.Set(63);  // every status
        health.mightEndNet.Set(30.0);
        health.mightDur.Set(40.0f);
        health.hasteEndNet.Set(20.0);
        health.hasteDur.Set(40.0f);
        health.guardEndNet.Set(6.0);
        health.guardDur.Set(40.0f);
        auto& stats = *local->Get<game::PlayerStats>();
        stats.craftBuffs.Set(7);  // bone ward, bat cloak, chest sight
        stats.availableSkillPoints.Set(2);
    }

    Hud hud;
    std::vector<engine::Object*> players;
    engine::Object* local = nullptr;
    long frames = 0;
};

void Run(benchmark::State& state, Hud hud, const std::string& name) {
    HudScene scene(hud);
    if (!scene.renderer) {
        state.SkipWithError("no offscreen renderer");
        return;
    }
    state.counters["frame_us"] = bench::TimeFrames(state, WarmUpFrames, [&scene] { scene.Frame(); });
    state.counters["ui_graphics"] = static_cast<double>(bench::CountShown<engine::ui::Graphic>(scene.world));
    state.counters["canvases"] = static_cast<double>(bench::CountShown<engine::ui::Canvas>(scene.world));
    const std::string path = (std::filesystem::temp_directory_path() / ("bench_" + name + ".png")).string();
    if (scene.renderer->SaveScreenshot(path)) engine::log::Info("bench", "last frame saved to {}", path);
}

void MatchHudFrameTouch(benchmark::State& state) { Run(state, Hud::Touch, "match_hud_touch"); }
void MatchHudFrameDesktop(benchmark::State& state) { Run(state, Hud::Desktop, "match_hud_desktop"); }
void MatchFrameWithoutHud(benchmark::State& state) { Run(state, Hud::None, "match_without_hud"); }

BENCHMARK(MatchHudFrameTouch)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(MatchHudFrameDesktop)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(MatchFrameWithoutHud)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
