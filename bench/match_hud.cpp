// One client frame at 1280x720 in the software renderer of a local player in a match, with the
// match HUD's widgets busy: the minimap over its zone with every marker kind, four hit arcs kept
// alive, the zone arrow, the dash slot and cooldown bar, nine effects, the open
// skill-point bar, the plate, kill counter, ping and two pickup lines a second. The same scene
// without the HUD gives the cost the widgets add. Counters give the frame time after a warm-up.
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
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
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/ArenaCamp.hpp"
#include "game/match/WorldBorder.hpp"
#include "game/monsters/Monster.hpp"
#include "game/monsters/MonsterTemplates.hpp"
#include "game/monsters/SlimeAI.hpp"
#include "game/pets/PetCompanion.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/player/PlayerStats.hpp"
#include "game/player/PlayerTemplate.hpp"
#include "game/quick_weapons/QuickWeaponBarBuilder.hpp"
#include "game/quick_weapons/UIQuickWeaponBar.hpp"
#include "game/ui/HudBuilder.hpp"
#include "game/ui/MatchScreensBuilder.hpp"
#include "game/ui/UICombatIndicators.hpp"
#include "game/ui/UIPickupFeed.hpp"
#include "game/ui/UISkillBar.hpp"

#include "bench/TimedFrames.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double FrameSeconds = 0.02;
constexpr int WarmUpFrames = 100;
constexpr int Potion = 5001;

class HudScene {
public:
    explicit HudScene(bool withHud) : withHud(withHud) {
        renderer = engine::Renderer::Open(world, {.width = 1280, .height = 720, .isOffscreen = true});
        if (!renderer || !engine::ui::UiRenderer::Attach(world)) return;
        engine::Object& eye = world.CreateObject("Main Camera");
        eye.SetTag("MainCamera");
        eye.SetPosition({0.0f, 0.0f, -10.0f});
        eye.Add<engine::Camera>();
        game::LootKitSprites::Boot(world);
        world.CreateObject("Database").Add<game::ItemDatabase>();
        if (withHud) BuildHud();
        BuildArena();
        local = &world.Build("Me", &game::PlayerTemplate::Build);
        local->Get<game::LobbyPlayer>()->currentMatchId.Set(1);
        local->Get<game::PlayerAccount>()->playerName.Set("Mia");
        local->Get<game::Health>()->currentHealth.Set(100.0f);
        ApplyNineEffects();
        local->Get<game::Player>()->OnStartLocalPlayer();
        world.Step(FrameSeconds);
        if (auto* skillBar = game::UISkillBar::Instance(world)) skillBar->SetOpen(true);
    }

    void Frame() {
        ++frames;
        if (withHud) {
            // Four attackers circling just off screen keep the four arcs alive.
            for (int i = 0; i < 4; ++i) {
                const float angle = static_cast<float>(frames) * 0.01f + static_cast<float>(i) * std::numbers::pi_v<float> / 2.0f;
                game::UICombatIndicators::ShowHit(world, {14.0f * std::cos(angle), 14.0f * std::sin(angle)});
            }
            if (frames % 25 == 0) game::UIPickupFeed::Show(world, Potion + static_cast<int>(frames / 25 % 2), 1);
        }
        world.Step(FrameSeconds);
    }

    /// How many components of a kind (UI pictures and texts, canvases) are drawn this frame.
    template <class T>
    [[nodiscard]] std::size_t Shown() const {
        std::size_t shown = 0;
        for (const T* component : world.FindAll<T>()) shown += component->IsActiveAndEnabled() ? 1 : 0;
        return shown;
    }

    engine::World world;
    engine::Renderer* renderer = nullptr;

private:
    void BuildHud() {
        const game::HudObjects hud = game::HudBuilder::Build(world);
        (void)game::MatchScreensBuilder::Build(world);
        if (game::UIQuickWeaponBar* bar = game::QuickWeaponBarBuilder::Build(world, *hud.canvas)) {
            for (int i = 0; i < 3; ++i) (void)bar->slotPrefab(*bar->parent.Get());
        }
        game::UICombatIndicators::Boot(world);
        game::UISkillBar::Boot(world);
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

    bool withHud;
    engine::Object* local = nullptr;
    long frames = 0;
};

void Run(benchmark::State& state, bool withHud) {
    HudScene scene(withHud);
    if (!scene.renderer) {
        state.SkipWithError("no offscreen renderer");
        return;
    }
    state.counters["frame_us"] = bench::TimeFrames(state, WarmUpFrames, [&scene] { scene.Frame(); });
    state.counters["ui_graphics"] = static_cast<double>(scene.Shown<engine::ui::Graphic>());
    state.counters["canvases"] = static_cast<double>(scene.Shown<engine::ui::Canvas>());
}

void MatchHudFrame(benchmark::State& state) { Run(state, true); }
void MatchFrameWithoutHud(benchmark::State& state) { Run(state, false); }

BENCHMARK(MatchHudFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(MatchFrameWithoutHud)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
