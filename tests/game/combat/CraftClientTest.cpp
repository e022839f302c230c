// What players see of crafting: the orbiting bone of a ready Bone Shield, the ward breaking on a
// blocked hit on every client, its 12 s rest, and the hint that a recipe has become craftable.
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/SourcePool.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/combat/CombatFX.hpp"
#include "game/crafting/BoneWardFX.hpp"
#include "game/crafting/CraftNotifier.hpp"
#include "game/crafting/Crafting.hpp"
#include "game/player/PlayerInventory.hpp"
#include "game/ui/UIMessage.hpp"

#include "tests/game/combat/CombatGame.hpp"
#include "tests/game/combat/CombatSetup.hpp"
#include "tests/support/MainCamera.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using combattest::CombatGame;
using game::BoneWardFX;
using game::Crafting;
using game::DamagePopup;
using game::PlayerStats;

constexpr int Warded = 1;

bool SameColor(engine::Color a, engine::Color b) {
    return std::abs(a.r - b.r) < 1e-4f && std::abs(a.g - b.g) < 1e-4f && std::abs(a.b - b.b) < 1e-4f;
}

/// Live combat particles of a client in the ward's bone colour.
int BoneSparks(engine::World& client) {
    const game::CombatFX* fx = game::CombatFX::Get(client);
    if (!fx) return 0;
    return static_cast<int>(std::ranges::count_if(fx->Particles(), [](const game::CombatFX::Particle& particle) {
        return particle.sr->IsEnabled() && SameColor(particle.color, BoneWardFX::SparkColor);
    }));
}

/// Whether a client's sound pool has been handed a clip whose name starts so.
bool HasPlayed(engine::World& client, std::string_view prefix) {
    game::GameAudio* audio = game::GameAudio::Instance(client);
    if (!audio) return false;
    for (int i = 0; i < game::GameAudio::PoolSize; ++i) {
        const auto& clip = audio->Pool().At(i).Clip();
        if (clip && clip->Name().starts_with(prefix)) return true;
    }
    return false;
}

struct WardGame {
    WardGame() {
        combattest::SeatQuietly(game);
        game.Place(0, combattest::Open);
        game.Place(Warded, combattest::Open + engine::Vec2{1.0f, 0.0f});
        for (int client = 0; client < 2; ++client) {
            const engine::Vec3 overTheFight{combattest::Open.x, combattest::Open.y, -10.0f};  // within hearing
            testsupport::AddMainCamera(game.ClientWorld(client), overTheFight).SetTargetSize({640.0f, 360.0f});
        }
        game.Step(10);
    }

    BoneWardFX& Ward(int client) { return *game.Seen(client, Warded)->Get<BoneWardFX>(); }
    bool BoneShownEverywhere(bool isShown) {
        for (int client = 0; client < 2; ++client) {
            const engine::SpriteRenderer* bone = Ward(client).Bone();
            if ((bone && bone->IsEnabled()) != isShown) return false;
        }
        return true;
    }
    /// The ward as the server and both clients hold it: ready on none or on all.
    bool ReadyNowhere() {
        return !game.ServerStats(Warded).BoneWardReady() &&
               !game.Seen(0, Warded)->Get<PlayerStats>()->BoneWardReady() &&
               !game.Seen(1, Warded)->Get<PlayerStats>()->BoneWardReady();
    }
    bool ReadyEverywhere() {
        return game.ServerStats(Warded).BoneWardReady() && game.Seen(0, Warded)->Get<PlayerStats>()->BoneWardReady() &&
               game.Seen(1, Warded)->Get<PlayerStats>()->BoneWardReady();
    }

    CombatGame game{2};
};

TEST(BoneWard, TheBoneCirclesBehindAndInFrontOfThePlayerOnEveryClientAndNeverOnTheServer) {
    WardGame ward;
    CombatGame& game = ward.game;
    ASSERT_TRUE(game.isConnected);
    EXPECT_EQ(game.Server(Warded)->Get<BoneWardFX>(), nullptr);
    EXPECT_TRUE(ward.BoneShownEverywhere(false));  // no shield crafted
    PlayerStats& stats = game.ServerStats(Warded);
    stats.craftBuffs = static_cast<std::uint8_t>(PlayerStats::CraftBuff::BoneWard);
    stats.boneWardReadyAt = 0.0;
    ASSERT_TRUE(game.StepUntil([&] { return ward.BoneShownEverywhere(true); }));
    // Its arrival is greeted by four sparks.
    EXPECT_EQ(BoneSparks(game.ClientWorld(0)), BoneWardFX::ReturnSparks);
    EXPECT_EQ(BoneSparks(game.ClientWorld(1)), BoneWardFX::ReturnSparks);

    std::set<std::pair<std::string_view, int>> placings;
    for (int frame = 0; frame < 60; ++frame) {
        const float before = ward.Ward(0).Angle();
        game.Step();
        const BoneWardFX& fx = ward.Ward(0);
        EXPECT_NEAR(fx.Angle() - before, BoneWardFX::RadiansPerSecond * game.ClientWorld(0).GetTime().deltaTime, 1e-4f);
        const engine::SpriteRenderer& bone = *fx.Bone();
        const engine::Vec3 body = game.Seen(0, Warded)->Position();
        const engine::Vec3 at = bone.GetObject().Position();
        EXPECT_EQ(at, BoneWardFX::OrbitPosition(body, fx.Angle()));
        EXPECT_NEAR(at.x * 32.0f, std::round(at.x * 32.0f), 1e-3f);  // on the pixel grid
        EXPECT_NEAR((at.x - body.x) / BoneWardFX::Radii.x, std::cos(fx.Angle()), 0.1f);
        const bool isFar = std::sin(fx.Angle()) > 0.0f;
        EXPECT_EQ(bone.SortingLayerName(), isFar ? "Player" : "Effects");
        EXPECT_EQ(bone.sortingOrder, isFar ? -5 : 5);
        placings.emplace(bone.SortingLayerName(), bone.sortingOrder);
    }
    EXPECT_EQ(placings.size(), 2u);  // 60 frames of 0.02 s go more than once round

    // A dead player's bone is gone.
    game.ServerHealth(Warded).ApplyDamage(1000, game.Identity(0), DamagePopup::PopupType::Damage, combattest::Open);
    EXPECT_TRUE(game.StepUntil([&] { return ward.BoneShownEverywhere(false); }));
}

TEST(BoneWard, ABlockedHitIsAMissOnEveryClientAndTheWardRestsTwelveSecondsEverywhere) {
    WardGame ward;
    CombatGame& game = ward.game;
    ASSERT_TRUE(game.isConnected);
    PlayerStats& stats = game.ServerStats(Warded);
    stats.craftBuffs = static_cast<std::uint8_t>(PlayerStats::CraftBuff::BoneWard);
    stats.boneWardReadyAt = 0.0;
    ASSERT_TRUE(game.StepUntil([&] { return ward.BoneShownEverywhere(true); }));

    std::vector<combattest::Shown>* seen[2] = {&game.WatchPopups(0, Warded), &game.WatchPopups(1, Warded)};
    game::Health& target = game.ServerHealth(Warded);
    const float full = target.CurrentHealth();
    EXPECT_EQ(target.TakeDamage(10, game.Identity(0), false, false), 0);
    const double blockedAt = game.ServerTime();
    EXPECT_EQ(target.CurrentHealth(), full);
    ASSERT_TRUE(game.StepUntil([&] { return !seen[0]->empty() && !seen[1]->empty(); }));
    for (auto* shown : seen) EXPECT_EQ(*shown, (std::vector<combattest::Shown>{{0, DamagePopup::PopupType::Miss}}));
    ASSERT_TRUE(game.StepUntil([&] { return ward.BoneShownEverywhere(false); }));

    // One hit only: the next one is no longer blocked.
    target.ApplyDamage(10, game.Identity(0), DamagePopup::PopupType::Damage, combattest::Open);
    EXPECT_EQ(target.CurrentHealth(), full - 10.0f);

    // Resting: on no machine ready until 12 s of network time have passed, then on all of them,
    // and the bone comes back with its sparks.
    while (game.ServerTime() < blockedAt + PlayerStats::BoneWardCooldown - 0.1) {
        game.Step();
        ASSERT_TRUE(ward.ReadyNowhere()) << "after " << game.ServerTime() - blockedAt << " s";
        ASSERT_TRUE(ward.BoneShownEverywhere(false));
    }
    ASSERT_TRUE(game.StepUntil([&] { return ward.ReadyEverywhere() && ward.BoneShownEverywhere(true); }, 40));
    EXPECT_GE(game.ServerTime(), blockedAt + PlayerStats::BoneWardCooldown);
    EXPECT_EQ(BoneSparks(game.ClientWorld(0)), BoneWardFX::ReturnSparks);
}

struct HintGame {
    HintGame() {
        isReady = game.isConnected &&
                  game.StepUntil([&] { return game.Server(0)->Get<game::PlayerInventory>()->IsLoadedFromBackend(); });
        toast = &game.ClientWorld(0).CreateObject("Toast").Add<game::UIMessage>();
        combattest::SeatQuietly(game);
    }

    /// Clears the toast, puts that many bones in the server's bag and lets the owner's copy catch up.
    void Bones(int count) {
        toast->Clear();
        auto& inventory = *game.Server(0)->Get<game::PlayerInventory>();
        inventory.InventoryData().SetItemAt(0, count > 0 ? Crafting::Bone : 0, count);
        inventory.SyncToOwner();
        game.StepUntil([&] {
            return Crafting::Count(&game.Own(0)->Get<game::PlayerInventory>()->InventoryData(), Crafting::Bone) ==
                   count;
        });
    }
    /// Whether a toast came up since the bones changed, stepping up to a second and a half
    /// (three checks) for it.
    bool ToastWithin1p5s() {
        return game.StepUntil([&] { return toast->IsShown(); }, 75);
    }

    CombatGame game{1};
    game::UIMessage* toast = nullptr;
    bool isReady = false;
};

TEST(CraftHint, TellsOnceEachTimeARecipeTurnsCraftable) {
    HintGame hint;
    ASSERT_TRUE(hint.isReady);
    EXPECT_EQ(hint.game.Server(0)->Get<game::CraftNotifier>(), nullptr);
    hint.Bones(3);
    EXPECT_FALSE(hint.ToastWithin1p5s());

    hint.Bones(4);
    ASSERT_TRUE(hint.ToastWithin1p5s());
    EXPECT_EQ(hint.toast->Text(), "4x Bone: click them in your bag (I) to craft Bone Shield!");
    EXPECT_EQ(hint.toast->Type(), game::UIMessage::MessageType::Info);
    EXPECT_TRUE(HasPlayed(hint.game.ClientWorld(0), "skill_up"));
    hint.Bones(6);
    EXPECT_FALSE(hint.ToastWithin1p5s());  // still craftable: no second hint

    hint.Bones(1);
    EXPECT_FALSE(hint.ToastWithin1p5s());
    hint.Bones(4);
    EXPECT_TRUE(hint.ToastWithin1p5s());  // craftable again: a new turn

    // With the shield worn the bones no longer make a recipe.
    PlayerStats& stats = hint.game.ServerStats(0);
    stats.craftBuffs = static_cast<std::uint8_t>(PlayerStats::CraftBuff::BoneWard);
    hint.game.StepUntil(
        [&] { return hint.game.Own(0)->Get<PlayerStats>()->HasCraftBuff(PlayerStats::CraftBuff::BoneWard); });
    hint.Bones(0);
    hint.Bones(4);
    EXPECT_FALSE(hint.ToastWithin1p5s());
}

}  // namespace
