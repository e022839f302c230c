// What clients show of players moving: the legs of other players from the motion seen, the
// owner's legs from its keys, the dodge's dust, status sparks, the ward's break, the level label
// and the skill bar opening for new points.
#include "engine/anim/Animator.hpp"
#include "engine/input/Input.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

#include "net/core/NetworkTransform.hpp"

#include "game/combat/CombatFX.hpp"
#include "game/combat/Health.hpp"
#include "game/combat/PlayerWeaponTemplate.hpp"
#include "game/cosmetics/CharacterAppearance.hpp"
#include "game/cosmetics/TrailFX.hpp"
#include "game/layer_sorting/CoverFader.hpp"
#include "game/layer_sorting/EquipmentLayering.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/AgentVisualEquipment.hpp"
#include "game/player/NetworkEquipment.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerTemplate.hpp"
#include "game/player/SpeedModifier.hpp"
#include "game/popups/LevelPopup.hpp"
#include "game/ui/UIChat.hpp"
#include "game/ui/UIPlayerName.hpp"
#include "game/ui/UISkillBar.hpp"
#include "game/visuals/BountyFX.hpp"
#include "game/visuals/LegendaryWeaponFX.hpp"

#include "tests/game/combat/CombatGame.hpp"
#include "tests/game/combat/CombatSetup.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

using combattest::CombatGame;
using combattest::Open;
using game::Health;
using game::PlayerMove;

// The named part must exist and carry an animator, as both results are dereferenced unchecked.
engine::Animator& AnimatorOf(engine::Object& player, const char* part) {
    return *player.FindDescendant(part)->Get<engine::Animator>();
}

// These parts are animated separately but are expected to agree, except during a swing, when the
// legs may stop while the body goes on.
constexpr const char* AnimatedParts[] = {"Body", "LegLeft", "LegRight"};

// Counts the enabled particles of exactly this colour. The comparison allows no tolerance, so
// callers must build the colour from the same values as the effect does. A world without effects
// gives 0.
int LiveParticles(engine::World& world, engine::Color color) {
    game::CombatFX* fx = game::CombatFX::Get(world);
    if (fx == nullptr) return 0;
    return static_cast<int>(std::ranges::count_if(fx->Particles(), [&](const game::CombatFX::Particle& particle) {
        return particle.sr->IsEnabled() && particle.color == color;
    }));
}

engine::input::Input& InputOf(CombatGame& game, int client) {
    return game.ClientWorld(client).Service<engine::input::Input>();
}

// Two limits keep the legs from flickering near a single one: above 0.4 units a second they start,
// below 0.2 they stop, and in between they keep their state. So 0.3 means standing after 0.0 or
// 0.15, but walking after 1.0.
TEST(PlayerLegs, OtherPlayersLegsStartAboveFourTenthsAndStopOnlyBelowTwoTenths) {
    CombatGame game(2);
    ASSERT_TRUE(game.isConnected);
    combattest::SeatQuietly(game);
    game.Place(0, Open);
    game.Step(30);
    engine::Object& seen = *game.Seen(1, 0);
    // This test moves the picture itself, at exact speeds.
    seen.Get<net::NetworkTransform>()->SetEnabled(false);
    const PlayerMove& move = *seen.Get<PlayerMove>();
    // Taken from the viewing client's own clock, so that a move of speed times this value in one
    // frame gives exactly that speed there.
    const float frameSeconds = game.ClientWorld(1).GetTime().deltaTime;
    ASSERT_GT(frameSeconds, 0.0f);
    struct Phase {
        float unitsPerSecond;
        bool isMoving;
    };
    // 0.3 units a second is too slow to start walking but fast enough to keep on walking.
    for (const Phase phase : {Phase{0.0f, false}, Phase{0.3f, false}, Phase{1.0f, true}, Phase{0.3f, true}, Phase{0.15f, false},
                              Phase{0.3f, false}, Phase{0.45f, true}}) {
        SCOPED_TRACE(phase.unitsPerSecond);
        // The measured speed follows the real one gradually, at a rate of 12 a second. After 60
        // frames, 1.2 s, practically nothing of the previous phase is left, which permits the
        // tight tolerance below.
        for (int frame = 0; frame < 60; ++frame) {
            seen.SetPosition(seen.Position() + engine::Vec3{phase.unitsPerSecond * frameSeconds, 0.0f, 0.0f});
            game.Step();
        }
        EXPECT_NEAR(move.RemoteSpeed(), phase.unitsPerSecond, 0.01f);
        EXPECT_EQ(move.RemoteMoving(), phase.isMoving);
        for (const char* part : AnimatedParts) {
            EXPECT_EQ(AnimatorOf(seen, part).GetBool("isMoving"), phase.isMoving) << part;
            EXPECT_EQ(AnimatorOf(seen, part).StateName(), phase.isMoving ? "Walk" : "Idle") << part;
            // The picture moves to the right here, yet moveX stays at -1, because the side does
            // not follow from the motion.
            EXPECT_EQ(AnimatorOf(seen, part).GetFloat("moveX"), -1.0f) << part;
        }
    }
    // A jump across the arena counts as ten units a second at most.
    seen.SetPosition(seen.Position() + engine::Vec3{80.0f, 0.0f, 0.0f});
    game.Step();
    // Starts from the 0.45 of the last phase and adds one smoothing step toward 10. At 0.02 s a
    // frame that step is 1 - exp(-0.24), about 0.21, so the bound is near 2.6. Without the cap, 80
    // units in a frame would count as 4000 a second.
    EXPECT_LE(move.RemoteSpeed(), 0.45f + 10.0f * (1.0f - std::exp(-12.0f * frameSeconds)) + 1e-3f);

    // The side comes from the synchronised facing; the server draws nothing.
    game.ServerMove(0).facingRight = true;
    ASSERT_TRUE(game.StepUntil([&] { return AnimatorOf(seen, "LegLeft").GetFloat("moveX") == 1.0f; }, 20));
    // The facing was set on the server itself, yet its animator keeps the starting value, since
    // only clients turn the picture.
    EXPECT_EQ(AnimatorOf(*game.Server(0), "Body").GetFloat("moveX"), -1.0f);
    EXPECT_EQ(seen.FindDescendant(game::PlayerTemplate::VisualRootName)
                  ->Get<game::AgentVisualEquipment>()
                  ->CurrentDirection(),
              game::AgentVisualEquipment::FacingDirection::Right);
}

// Goes through one swing made while walking: the legs walk, halt after 0.1 s, resume after the
// swing and stop with the key. D stays down until the legs have resumed, so the halt in the middle
// can come only from the swing.
TEST(PlayerLegs, TheOwnersLegsWalkWithItsKeysAndStopATenthOfASecondIntoASwing) {
    CombatGame game(1);
    ASSERT_TRUE(game.isConnected);
    game.SeatAll();
    game.Place(0, Open);
    game.Step(5);
    engine::Object& own = *game.Own(0);
    for (const char* part : AnimatedParts) EXPECT_EQ(AnimatorOf(own, part).StateName(), "Idle") << part;
    InputOf(game, 0).PressKey(engine::input::KeyCode::D);
    game.Step(3);
    for (const char* part : AnimatedParts) {
        EXPECT_TRUE(AnimatorOf(own, part).GetBool("isMoving")) << part;
        EXPECT_EQ(AnimatorOf(own, part).GetFloat("moveX"), 1.0f) << part;
    }
    // Walking plays the legs at normal speed.
    EXPECT_EQ(AnimatorOf(own, "LegRight").Speed(), 1.0f);
    // Turning right also turns what is worn: the weapon to the front.
    const auto* layering =
        own.FindDescendant(game::PlayerTemplate::VisualRootName)->Get<game::EquipmentLayering>();
    EXPECT_TRUE(layering->FacingRight());

    InputOf(game, 0).PressMouse(engine::input::MouseButton::Left);
    game.Step(3);  // 0.06 s into the swing: still walking
    EXPECT_TRUE(AnimatorOf(own, "LegLeft").GetBool("isMoving"));
    game.Step(4);  // past 0.1 s
    EXPECT_FALSE(AnimatorOf(own, "LegLeft").GetBool("isMoving"));
    EXPECT_FALSE(AnimatorOf(own, "LegRight").GetBool("isMoving"));
    // Only the legs halt; the body keeps its moving state because the key is still held.
    EXPECT_TRUE(AnimatorOf(own, "Body").GetBool("isMoving"));
    InputOf(game, 0).ReleaseMouse(engine::input::MouseButton::Left);
    // D is still down, so the legs take up walking again by themselves once the swing lets them.
    ASSERT_TRUE(game.StepUntil([&] { return AnimatorOf(own, "LegLeft").GetBool("isMoving"); }, 30));

    InputOf(game, 0).ReleaseKey(engine::input::KeyCode::D);
    // The key is already up, but the swing may still be running. Waiting for its end and one more
    // step lets all three parts settle before they are checked.
    ASSERT_TRUE(game.StepUntil([&] { return !own.Get<PlayerMove>()->isAttack; }, 30));
    game.Step();
    for (const char* part : AnimatedParts) EXPECT_FALSE(AnimatorOf(own, part).GetBool("isMoving")) << part;
}

TEST(PlayerMoveClient, AClickOnTheWorldEndsTypingInTheChat) {
    CombatGame game(1);
    ASSERT_TRUE(game.isConnected);
    game.SeatAll();
    game::UIChat* chat = &game.ClientWorld(0).CreateObject("Chat").Add<game::UIChat>();
    // Makes sure that this chat is the one the world hands out, since other code reaches the chat
    // through Instance.
    ASSERT_EQ(game::UIChat::Instance(game.ClientWorld(0)), chat);
    chat->BindPlayer(*game.Own(0)->Get<game::Player>());
    chat->StartTyping();
    game.Step();
    // Typing must really have begun, or the check after the click would prove nothing.
    ASSERT_TRUE(chat->IsTyping());
    InputOf(game, 0).PressMouse(engine::input::MouseButton::Left);
    game.Step();
    EXPECT_FALSE(chat->IsTyping());
}

TEST(PlayerMoveClient, ADodgeRaisesFiveGrainsOfDustOnEveryClientAndNoneOnTheServer) {
    CombatGame game(2);
    ASSERT_TRUE(game.isConnected);
    combattest::SeatQuietly(game);
    game.Place(0, Open);
    game.Step(5);
    // Must equal the dust colour exactly, as the particles are picked out by colour.
    constexpr engine::Color Dust{0.9098f, 0.8627f, 0.7529f, 1.0f};
    game.ServerMove(0).ServerDodge({1.0f, 0.0f});
    // Waits for the client that does not own the player. The grains appear together, so the full
    // number is expected at once on both clients.
    ASSERT_TRUE(game.StepUntil([&] { return LiveParticles(game.ClientWorld(1), Dust) > 0; }, 20));
    EXPECT_EQ(LiveParticles(game.ClientWorld(0), Dust), PlayerMove::DodgePuffCount);
    EXPECT_EQ(LiveParticles(game.ClientWorld(1), Dust), PlayerMove::DodgePuffCount);
    // The server does not even create the effects object, so there are no particles to count
    // there.
    EXPECT_EQ(game.ServerWorld().Find("CombatFX"), nullptr);
}

// First shows that a zone works on a player standing in it, then reads the layer table to show
// that zones and sensors collide with none of the ordinary layers. Without the first half, a zone
// that touched nothing at all would pass.
TEST(PlayerMove, SpeedZonesMeetOnlyThePlayersSensorNeverABodyOrABlade) {
    CombatGame game(1);
    ASSERT_TRUE(game.isConnected);
    combattest::SeatQuietly(game);
    engine::World& world = game.ServerWorld();
    engine::Object& zone = world.CreateObject("Zone");
    zone.SetPosition({Open.x, Open.y, 0.0f});
    game::SpeedModifier::PlaceOnZoneLayer(zone);
    // A trigger reports the overlap without blocking, so the player can stand inside the zone.
    zone.Add<engine::BoxCollider>(engine::Vec2{4.0f, 4.0f}).SetTrigger(true);
    zone.Add<game::SpeedModifier>().speedMultiplier = 1.5f;
    game.Place(0, Open);
    game.Step(3);
    EXPECT_EQ(game.ServerMove(0).CurrentSpeedMultiplier(), 1.5f);

    const engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(world);
    const int zoneLayer = physics.LayerIndex(game::SpeedModifier::ZoneLayer);
    const int sensorLayer = physics.LayerIndex(game::SpeedModifier::SensorLayer);
    for (const char* other : {"Default", "World", "Chests", "Hittable", "Player", "Weapon"}) {
        SCOPED_TRACE(other);
        const int layer = physics.LayerIndex(other);
        // A negative index means that this world has no layer of that name, so there is no pair to
        // ask about.
        if (layer < 0) continue;
        EXPECT_FALSE(physics.Layers().DoLayersCollide(zoneLayer, layer));
        EXPECT_FALSE(physics.Layers().DoLayersCollide(sensorLayer, layer));
    }
}

}  // namespace

namespace {

TEST(StatusSparks, EachSetFlagSendsOneSparkEveryEighteenHundredthsAndNoneOnceDeadOrOnTheServer) {
    CombatGame game(2);
    ASSERT_TRUE(game.isConnected);
    combattest::SeatQuietly(game);
    game.Place(0, Open);
    game.Step(5);
    const engine::Color poison{123 / 255.0f, 216 / 255.0f, 90 / 255.0f, 1.0f};
    const engine::Color burn{1.0f, 154 / 255.0f, 60 / 255.0f, 1.0f};
    const engine::Color frost{143 / 255.0f, 212 / 255.0f, 1.0f, 1.0f};
    const engine::Color haste{1.0f, 240 / 255.0f, 154 / 255.0f, 1.0f};
    const engine::Color guard{200 / 255.0f, 208 / 255.0f, 232 / 255.0f, 1.0f};
    Health& server = game.ServerHealth(0);
    // Poison and burn are plain flags, while haste and guard are given 30 s, far longer than the
    // test runs. Frost is left unset, to show that a status without its flag sends nothing.
    server.SetStatus(Health::Status::Poison, true);
    server.SetStatus(Health::Status::Burn, true);
    server.AddHaste(0.2f, 30.0f);
    server.AddGuard(2, 30.0f);
    engine::World& viewer = game.ClientWorld(1);
    // Particles born this frame, by colour.
    const auto fresh = [&](engine::Color color) {
        int count = 0;
        for (const auto& particle : game::CombatFX::Get(viewer)->Particles()) {
            // A particle's age may already include the step in which it was born. The limit lies
            // just above one frame of 0.02 s, so that spark counts and one from the frame before
            // does not.
            if (particle.sr->IsEnabled() && particle.color == color && particle.age <= 0.021f) ++count;
        }
        return count;
    };
    // Stops at the first poison spark. The other set statuses are expected to spark in that very
    // frame, one particle each.
    ASSERT_TRUE(game.StepUntil([&] { return LiveParticles(viewer, poison) > 0; }, 20));
    EXPECT_EQ(fresh(poison), 1);
    EXPECT_EQ(fresh(burn), 1);
    EXPECT_EQ(fresh(haste), 1);
    EXPECT_EQ(fresh(guard), 1);
    EXPECT_EQ(LiveParticles(viewer, frost), 0);
    for (const auto& particle : game::CombatFX::Get(viewer)->Particles()) {
        // Sparks of poison and burn rise; the direction of the others is left open here.
        if (particle.sr->IsEnabled() && (particle.color == poison || particle.color == burn)) {
            EXPECT_GT(particle.vel.y, 0.0f);
        }
    }
    // The next ones 0.18 s later: the ninth or tenth frame, never sooner.
    std::vector<int> emissionFrames;
    // Frame 0 is the one in which the first spark was seen. At 0.02 s a frame, 0.18 s is nine
    // frames, or ten when rounding delays it, so 40 frames hold at least the three sparks asked
    // for below.
    for (int frame = 1; frame <= 40; ++frame) {
        game.Step();
        if (fresh(poison) > 0) emissionFrames.push_back(frame);
    }
    ASSERT_GE(emissionFrames.size(), 3u);
    for (std::size_t i = 0; i < emissionFrames.size(); ++i) {
        // The first gap is measured from frame 0, the later ones from the spark before.
        const int gap = emissionFrames[i] - (i == 0 ? 0 : emissionFrames[i - 1]);
        EXPECT_TRUE(gap == 9 || gap == 10) << gap;
    }
    EXPECT_EQ(game.ServerWorld().Find("CombatFX"), nullptr);

    // Far more damage than the player can have health, and without an attacker.
    server.ApplyDamage(1000, nullptr, game::DamagePopup::PopupType::Damage, Open);
    ASSERT_TRUE(game.StepUntil([&] { return !game.Seen(1, 0)->Get<Health>()->IsAlive(); }, 20));
    // The 0.4 s let sparks already in the air die out. They also cover more than two intervals of
    // 0.18 s, so a player who still sparked after death would be noticed.
    game.Step(20);
    EXPECT_EQ(LiveParticles(viewer, poison), 0);
}

TEST(BoneWard, ABrokenWardSparksAndSoundsOnEveryClient) {
    CombatGame game(2);
    ASSERT_TRUE(game.isConnected);
    combattest::SeatQuietly(game);
    game::PlayerStats& target = game.ServerStats(1);
    // The buffs are bits in one byte; this assignment sets the ward alone and clears all others.
    target.craftBuffs = static_cast<std::uint8_t>(game::PlayerStats::CraftBuff::BoneWard);
    // A ready time of zero has already passed, so the ward can take the very next hit.
    target.boneWardReadyAt = 0.0;
    game.Place(0, Open);
    game.Place(1, {Open.x - 1.0f, Open.y});
    game.Step(25);  // the sparks greeting the ready ward have died
    // Watching has to begin before the hit, or its popup would go unrecorded.
    auto& misses = game.WatchPopups(0, 1);
    // The ward takes the whole hit: of 20 damage none is dealt, and the popup seen is a miss.
    EXPECT_EQ(game.ServerHealth(1).TakeDamage(20, game.Identity(0), false, false), 0);
    ASSERT_TRUE(game.StepUntil([&] { return LiveParticles(game.ClientWorld(0), Health::WardSparkColor) > 0; }, 20));
    for (int client = 0; client < 2; ++client) {
        // An exact count, so sparks left over from the ward becoming ready would spoil it.
        EXPECT_EQ(LiveParticles(game.ClientWorld(client), Health::WardSparkColor), Health::WardSparkCount) << client;
    }
    ASSERT_EQ(misses.size(), 1u);
    EXPECT_EQ(misses.front().type, game::DamagePopup::PopupType::Miss);
    EXPECT_EQ(game.ServerWorld().Find("CombatFX"), nullptr);
}

// Looks at root objects only, because a level label stands on its own in the world and is not a
// child of the player.
std::vector<engine::Object*> LevelLabels(engine::World& world) {
    std::vector<engine::Object*> labels;
    for (engine::Object* root : world.Roots()) {
        if (root->Get<game::LevelPopup>()) labels.push_back(root);
    }
    return labels;
}

TEST(LevelPopup, OnlyTheRisingPlayerSeesItsLevelInPurpleOnceAndASuppressedChangeShowsNothing) {
    CombatGame game(2);
    ASSERT_TRUE(game.isConnected);
    combattest::SeatQuietly(game);
    game.Place(0, Open);
    game.Step(5);
    // The first value a client learns is no level-up.
    game.ServerStats(0).SetLevel(2);
    game.Step(10);
    EXPECT_TRUE(LevelLabels(game.ClientWorld(0)).empty());
    game.ServerStats(0).SetLevel(3);
    ASSERT_TRUE(game.StepUntil([&] { return !LevelLabels(game.ClientWorld(0)).empty(); }, 20));
    const std::vector<engine::Object*> labels = LevelLabels(game.ClientWorld(0));
    // Exactly one label for one rise, even if the client handles the change over several frames.
    ASSERT_EQ(labels.size(), 1u);
    const engine::ui::Text* text = labels.front()->Get<game::LevelPopup>()->text.Get();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "LEVEL 3!");
    // The colour is compared channel by channel, because alpha is already falling and can only be
    // given a lower bound.
    EXPECT_EQ(text->color.r, 160 / 255.0f);
    EXPECT_EQ(text->color.g, 32 / 255.0f);
    EXPECT_EQ(text->color.b, 240 / 255.0f);
    EXPECT_GT(text->color.a, 0.9f);  // fading from its first frame
    // Scales the text so that one unit of it is 1.5 pixels in a world of 32 pixels to the unit.
    EXPECT_FLOAT_EQ(labels.front()->LocalScale().x, 1.5f / 32.0f);
    // The label starts 1.5 units above the player and is already rising, hence the tolerance.
    EXPECT_NEAR(labels.front()->Position().y, Open.y + 1.5f, 0.1f);
    EXPECT_TRUE(LevelLabels(game.ClientWorld(1)).empty());
    EXPECT_TRUE(LevelLabels(game.ServerWorld()).empty());
    // It rises and goes.
    game.Step(70);
    EXPECT_TRUE(LevelLabels(game.ClientWorld(0)).empty());

    // Asked of the client's own copy, since that is where the label would be made, and before the
    // level changes, so that the request is in place when the change arrives.
    game.Own(0)->Get<game::PlayerStats>()->SuppressNextLevelPopup();
    game.ServerStats(0).SetLevel(1);
    game.Step(10);
    EXPECT_TRUE(LevelLabels(game.ClientWorld(0)).empty());
}

TEST(SkillBar, NewPointsOpenTheLocalPlayersBarOnlyInAMatch) {
    CombatGame game(2);
    ASSERT_TRUE(game.isConnected);
    // The bars belong to their worlds; the array only points to them, with the client number as
    // index.
    std::array<game::UISkillBar*, 2> bars{};
    for (int client = 0; client < 2; ++client) {
        bars[static_cast<std::size_t>(client)] =
            &game.ClientWorld(client).CreateObject("SkillBar").Add<game::UISkillBar>();
    }
    game.ServerStats(0).availableSkillPoints = 1;  // in the lobby
    game.Step(10);
    EXPECT_FALSE(bars[0]->IsOpen());
    combattest::SeatQuietly(game);
    // The value has to change again during the match, because the bar reacts to new points and the
    // first one came in the lobby.
    game.ServerStats(0).availableSkillPoints = 2;
    ASSERT_TRUE(game.StepUntil([&] { return bars[0]->IsOpen(); }, 20));
    EXPECT_FALSE(bars[1]->IsOpen());
    // K while typing in the chat leaves the bar as it is.
    game::UIChat& chat = game.ClientWorld(0).CreateObject("Chat").Add<game::UIChat>();
    chat.BindPlayer(*game.Own(0)->Get<game::Player>());
    chat.StartTyping();
    InputOf(game, 0).BeginFrame(0.02f);
    // K goes down and up in two input frames with a step between them, so the bar has a whole
    // frame in which it could react to the key.
    InputOf(game, 0).PressKey(engine::input::KeyCode::K);
    game.Step();
    InputOf(game, 0).BeginFrame(0.02f);
    InputOf(game, 0).ReleaseKey(engine::input::KeyCode::K);
    ASSERT_TRUE(chat.IsTyping());
    EXPECT_TRUE(bars[0]->IsOpen());
    chat.StopTyping();
    // Spending asks the server; the bar closes once the last point is seen spent.
    bars[0]->Spend(game::UISkillPanel::SkillType::Attack);
    // Skills start at 1, so one point makes attack 2. One of the two points is then left and the
    // bar stays open.
    ASSERT_TRUE(game.StepUntil([&] { return game.ServerStats(0).attackSkill.Get() == 2; }, 30));
    EXPECT_TRUE(bars[0]->IsOpen());
    bars[0]->Spend(game::UISkillPanel::SkillType::Crit);
    ASSERT_TRUE(game.StepUntil([&] { return !bars[0]->IsOpen(); }, 30));
    EXPECT_EQ(game.ServerStats(0).critSkill.Get(), 2);
    EXPECT_EQ(game.ServerStats(0).availableSkillPoints.Get(), 0);
    bars[0]->Spend(game::UISkillPanel::SkillType::Tech);  // without points: nothing is asked
    // Leaves 0.2 s for a request to reach the server, so the unchanged skill shows that none was
    // made.
    game.Step(10);
    EXPECT_EQ(game.ServerStats(0).techSkill.Get(), 1);
}

}  // namespace

namespace {

TEST(CharacterLook, EveryClientDrawsTheWornLookAndFaceAndTheServerNone) {
    CombatGame game(2);
    ASSERT_TRUE(game.isConnected);
    game.Step(5);
    // The standing frame of the original look before anything is worn.
    engine::Object& seen = *game.Seen(1, 0);
    // The head's sprite stands for the whole look; its name tells which set it was taken from.
    const auto headOf = [](engine::Object& player) {
        return player.FindDescendant("Head")->Get<engine::SpriteRenderer>()->sprite;
    };
    ASSERT_NE(headOf(seen), nullptr);
    EXPECT_EQ(headOf(seen)->name, "CharHead_0");
    // The server's copy has the head part as well, but no picture in it.
    EXPECT_EQ(headOf(*game.Server(0)), nullptr);

    auto& record = *game.Server(0)->Get<game::LobbyPlayer>();
    record.appearance = 3;
    record.face = 2;
    for (int viewer = 0; viewer < 2; ++viewer) {
        SCOPED_TRACE(viewer);
        // Client 0 looks at its own player and client 1 at its copy of the same player, so owner
        // and onlooker are both covered.
        engine::Object& player = viewer == 0 ? *game.Own(0) : seen;
        // Look and face are separate values, so the wait ends only when both have arrived. One
        // more step then lets the head take its new sprite.
        ASSERT_TRUE(game.StepUntil(
            [&] {
                const auto* look = player.Get<game::CharacterAppearance>();
                return look && look->Variant() == 3 && look->Face() == 2;
            },
            20));
        game.Step();
        EXPECT_EQ(headOf(player)->name, "var_CharHead_0");
    }
    // The server keeps the chosen numbers in its record but has no component that would draw them.
    EXPECT_EQ(game.Server(0)->Get<game::CharacterAppearance>(), nullptr);
}

}  // namespace

namespace {

TEST(TrailFX, TheShadowAuraPulsesFasterWalkingAndATeleportLeavesNoSpark) {
    CombatGame game(2);
    ASSERT_TRUE(game.isConnected);
    combattest::SeatQuietly(game);
    game.Place(0, Open);
    game.Step(5);
    EXPECT_EQ(game.Server(0)->Get<game::TrailFX>(), nullptr);
    engine::Object& seen = *game.Seen(1, 0);
    seen.Get<net::NetworkTransform>()->SetEnabled(false);  // moved by hand below
    const game::TrailFX* trail = seen.Get<game::TrailFX>();
    ASSERT_NE(trail, nullptr);
    auto& record = *game.Server(0)->Get<game::LobbyPlayer>();
    // Sets the trail on the server and waits until client 1 has it, because the frames counted
    // afterwards must all belong to the new trail.
    const auto wear = [&](std::uint8_t index) {
        record.trail = index;
        ASSERT_TRUE(game.StepUntil([&] { return seen.Get<game::LobbyPlayer>()->trail.Get() == index; }, 20));
    };
    const float frameSeconds = game.ClientWorld(1).GetTime().deltaTime;
    // The timer values right after each particle over the frames.
    const auto resets = [&](float unitsPerSecond, int frames) {
        std::vector<float> found;
        float last = trail->Timer();
        for (int frame = 0; frame < frames; ++frame) {
            seen.SetPosition(seen.Position() + engine::Vec3{unitsPerSecond * frameSeconds, 0.0f, 0.0f});
            game.Step();
            if (trail->Timer() > last) found.push_back(trail->Timer());
            last = trail->Timer();
        }
        return found;
    };
    wear(4);
    const std::vector<float> standing = resets(0.0f, 120);
    // Follows directly on the standing run, so its first frames still wait out the longer standing
    // delay.
    const std::vector<float> walking = resets(2.0f, 120);
    ASSERT_FALSE(standing.empty());
    ASSERT_FALSE(walking.empty());
    for (float timer : standing) EXPECT_FLOAT_EQ(timer, 0.22f);
    for (float timer : walking) EXPECT_FLOAT_EQ(timer, 0.09f);
    // Every 11 or 12 frames standing, every 5 walking (after the standing wait runs out).
    EXPECT_NEAR(static_cast<float>(standing.size()), 120.0f / 11.5f, 1.5f);
    // 0.09 s is 4.5 frames and so takes 5. With up to 11 frames lost at the start, 109 / 5 gives
    // about 22 particles.
    EXPECT_NEAR(static_cast<float>(walking.size()), (120.0f - 11.0f) / 5.0f, 1.5f);

    // Golden sparks need a walk: standing and a jump of five units leave none.
    wear(1);
    // A golden spark has one of two shades, so both are added up.
    const auto golden = [&] {
        return LiveParticles(game.ClientWorld(1), engine::Color32{242, 196, 90, 255}.ToColor()) +
               LiveParticles(game.ClientWorld(1), engine::Color32{255, 244, 192, 255}.ToColor());
    };
    game.Step(60);
    EXPECT_EQ(golden(), 0);
    // Five units in a single frame would be 250 a second, which is taken for a teleport and not
    // for walking.
    seen.SetPosition(seen.Position() + engine::Vec3{5.0f, 0.0f, 0.0f});
    game.Step();
    EXPECT_EQ(golden(), 0);
    // 0.2 units in a frame is 10 a second and still counts as walking. It also shows that the
    // trail works, so the zeros before were not caused by a trail that never sparks.
    seen.SetPosition(seen.Position() + engine::Vec3{0.2f, 0.0f, 0.0f});
    game.Step();
    EXPECT_EQ(golden(), 1);
}

}  // namespace

namespace {

TEST(BountyFX, TheHolderWearsABobbingCrownOnThePixelGridUntilItDies) {
    CombatGame game(2);
    ASSERT_TRUE(game.isConnected);
    combattest::SeatQuietly(game);
    game.Place(0, Open);
    game.Step(30);
    EXPECT_EQ(game.ClientWorld(1).Find("BountyCrown"), nullptr);  // made on first need
    // Set on the server record only; client 1 has to learn of it before the crown can appear.
    game.Server(0)->Get<game::LobbyPlayer>()->hasBounty = true;
    engine::Object& seen = *game.Seen(1, 0);
    const auto* bounty = seen.Get<game::BountyFX>();
    ASSERT_NE(bounty, nullptr);
    // The mark is null until it is first needed, so the pointer is tested before its state.
    ASSERT_TRUE(game.StepUntil([&] { return bounty->Mark() && bounty->Mark()->IsEnabled(); }, 20));
    EXPECT_TRUE(bounty->Aura()->IsEnabled());
    EXPECT_EQ(game.ServerWorld().Find("BountyCrown"), nullptr);
    float lowest = 1e9f;
    float highest = -1e9f;
    // Three seconds of frames, to catch both the highest and the lowest point of the bobbing.
    for (int frame = 0; frame < 150; ++frame) {
        game.Step();
        const float y = bounty->Mark()->GetObject().Position().y;
        // Multiplied by 32, the height counts pixels and must come out whole.
        EXPECT_FLOAT_EQ(y * 32.0f, std::round(y * 32.0f));
        // Heights are taken relative to the player, so where it stands does not enter the range.
        lowest = std::min(lowest, y - seen.Position().y);
        highest = std::max(highest, y - seen.Position().y);
    }
    // Whole pixels, at most two either way, 0.1 above the name tag, which reaches higher than the
    // body's 1.1.
    EXPECT_GE((highest - lowest) * 32.0f, 2.0f - 1e-3f);
    EXPECT_LE((highest - lowest) * 32.0f, 4.0f + 1e-3f);
    const auto* tag = seen.GetInChildren<game::UIPlayerName>(true);
    ASSERT_NE(tag, nullptr);
    // Corner 1 lies on the upper edge of the tag's rectangle.
    const float tagTop = engine::ui::RectOf(tag->NameText()->GetObject()).WorldCorners()[1].y - seen.Position().y;
    EXPECT_GT(tagTop, 1.1f);
    // The middle of the bobbing is the crown's resting height. Snapping to the grid can shift it,
    // so one pixel of difference is allowed.
    EXPECT_NEAR((highest + lowest) / 2.0f, tagTop + 0.1f, 1.0f / 32.0f);

    game.ServerHealth(0).ApplyDamage(1000, nullptr, game::DamagePopup::PopupType::Damage, Open);
    // The mark is checked only after client 1 itself sees the player dead, plus one step for the
    // effect to follow.
    ASSERT_TRUE(game.StepUntil([&] { return !seen.Get<Health>()->IsAlive(); }, 20));
    game.Step();
    EXPECT_FALSE(bounty->Mark()->IsEnabled());
    EXPECT_FALSE(bounty->Aura()->IsEnabled());
}

TEST(LegendaryWeaponFX, ALegendaryGlowsInItsEffectsColourAtTheSameSizeFlippedAndAnEpicNever) {
    struct Case {
        int itemId;
        bool isGlowing;
        engine::Color color;
    };
    // Two legendaries with different glow colours and one weapon that must not glow. Each case
    // gets a fresh game, so nothing worn earlier can leave a glow behind.
    for (const Case c : {Case{2101, true, game::LegendaryWeaponFX::EffectColor(game::WeaponEffect::Lifesteal)},
                         Case{11101, true, {242 / 255.0f, 196 / 255.0f, 90 / 255.0f, 1.0f}},
                         Case{2004, false, {}}}) {
        SCOPED_TRACE(c.itemId);
        CombatGame game(2);
        ASSERT_TRUE(game.isConnected);
        ASSERT_TRUE(combattest::EquipAndWait(game, 0, c.itemId));
        engine::Object& seen = *game.Seen(1, 0);
        // The item must also have reached the onlooker, because everything below is read from
        // client 1's copy.
        ASSERT_TRUE(game.StepUntil([&] {
            return seen.Get<game::NetworkEquipment>()->WornId(game::EquipmentType::Weapon) == c.itemId;
        }));
        // The worn weapon's own picture is what glows.
        auto& held = *seen.FindDescendant(game::PlayerWeaponTemplate::WeaponName)->Get<engine::SpriteRenderer>();
        game.Step(2);
        ASSERT_NE(held.sprite, nullptr);
        EXPECT_EQ(held.sprite->name, seen.Get<game::NetworkEquipment>()->CurrentWeapon()->spriteLeft);
        const auto* legendary = seen.Get<game::LegendaryWeaponFX>();
        ASSERT_NE(legendary, nullptr);
        if (!c.isGlowing) {
            // Either answer is right for a weapon without a glow: the renderer was never made, or
            // it exists and is switched off.
            EXPECT_TRUE(legendary->Glow() == nullptr || !legendary->Glow()->IsEnabled());
            continue;
        }
        ASSERT_NE(legendary->Glow(), nullptr);
        EXPECT_TRUE(legendary->Glow()->IsEnabled());
        const engine::Color glowColor = legendary->Glow()->color;
        // The glow's alpha is replaced by 1 before comparing, as only its red, green and blue come
        // from the effect.
        EXPECT_EQ((engine::Color{glowColor.r, glowColor.g, glowColor.b, 1.0f}), c.color);
        // One step lower in the drawing order puts the glow directly behind the weapon.
        EXPECT_EQ(legendary->Glow()->sortingOrder, held.sortingOrder - 1);
        const engine::Vec2 size = legendary->Glow()->Bounds().Size();
        const engine::Vec3 scale = held.GetObject().LocalScale();
        // A negative x scale mirrors the weapon. The glow must keep its size, so it may not take
        // the sign or the scale over twice.
        held.GetObject().SetLocalScale({-scale.x, scale.y, scale.z});  // flipped
        game.Step();
        EXPECT_NEAR(legendary->Glow()->Bounds().Size().x / size.x, 1.0f, 0.2f);  // the pulse moves it a little
        EXPECT_NEAR(legendary->Glow()->Bounds().Size().y / size.y, 1.0f, 0.2f);
        // Faded out, it glows no more.
        held.color.a = 0.4f;
        game.Step();
        EXPECT_FALSE(legendary->Glow()->IsEnabled());
    }
}

// A roof over the open ground in every World, fading for whoever's local player stands under it.
game::CoverFader& AddRoof(engine::World& world, engine::Vec2 at) {
    engine::Object& roof = world.Build("Roof", [](engine::Object& object) {
        object.Add<engine::BoxCollider>(engine::Vec2{2.0f, 2.0f});
        auto& sprite = object.Add<engine::SpriteRenderer>();
        sprite.color = {0.8f, 0.6f, 0.4f, 1.0f};
        // The fader works on the sprite of its own object, and the test later reads the alpha
        // through this same pointer.
        object.Add<game::CoverFader>().spriteRenderer = &sprite;
    }, {at.x, at.y, 0.0f});
    return *roof.Get<game::CoverFader>();
}

TEST(CoverFader, OnlyTheMachineWhoseLocalPlayerIsUnderTheCoverFadesItInAFifthOfASecondEachWay) {
    CombatGame game(2);
    ASSERT_TRUE(game.isConnected);
    const engine::Vec2 roofAt = Open + engine::Vec2{6.0f, 0.0f};
    // Index 0 is the server, 1 is client 0 and 2 is client 1; the alpha helper below uses the same
    // numbers.
    game::CoverFader* roofs[3] = {&AddRoof(game.ServerWorld(), roofAt), &AddRoof(game.ClientWorld(0), roofAt),
                                  &AddRoof(game.ClientWorld(1), roofAt)};
    const auto alpha = [&](int world) { return roofs[world]->spriteRenderer->color.a; };
    game.Place(0, Open);
    // Player 1 stays in the open throughout, so its own roof has no reason to fade.
    game.Place(1, Open);
    game.Step(10);

    // Fades in steps of 3 a second until exactly 0.4, on player 0's machine only: seconds from
    // the first changed frame (the position has to arrive first) until the end.
    const auto fadeSeconds = [&](float from, float to) {
        // If nothing changes within 50 frames, the -1 lies far from the expected 0.2 and fails the
        // check.
        if (!game.StepUntil([&] { return alpha(1) != from; }, 50)) return -1.0;
        // Starts at 1 because the wait above has already run the first frame that changed.
        int frames = 1;
        // Compares exactly, so a fade that stopped just short of its target would run on to the
        // limit of 50 frames and give a far too long time.
        for (; alpha(1) != to && frames < 50; ++frames) game.Step();
        return frames * 0.02;
    };
    game.Place(0, roofAt);
    // From 1.0 to 0.4 is 0.6, which at 3 a second takes 0.2 s or ten frames. The tolerance allows
    // one frame more or less.
    EXPECT_NEAR(fadeSeconds(1.0f, 0.4f), 0.2, 0.021);
    EXPECT_EQ(alpha(1), 0.4f);
    const engine::Color shown = roofs[1]->spriteRenderer->color;
    // Only alpha may change; red and blue keep the values the roof was built with.
    EXPECT_EQ(shown.r, 0.8f);
    EXPECT_EQ(shown.b, 0.4f);
    EXPECT_EQ(alpha(0), 1.0f) << "a headless server has no local player";
    EXPECT_EQ(alpha(2), 1.0f) << "another player under the roof fades nothing here";

    // Walking out runs the same fade backwards and must end at exactly full alpha.
    game.Place(0, Open);
    EXPECT_NEAR(fadeSeconds(0.4f, 1.0f), 0.2, 0.021);
    EXPECT_EQ(alpha(1), 1.0f);
}

}  // namespace
