/*
 * Plays pets through networked matches and compares the server's pet with the copies its clients
 * hold. A test builds a PetGame, starts a match, adds pets at offsets from the match centre,
 * places players near them and lets a client ask to tame. The request goes to the server, and
 * home, flees left and owner come back as replicated fields, so results need steps to arrive.
 * Players are placed and stepped before they click, because distance decides the outcome. Table
 * tests build a new game for each row, so no owner, death or spent flee carries over.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/audio/SourcePool.hpp"
#include "engine/log/Log.hpp"

#include "net/core/NetworkManager.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/audio/SoundCache.hpp"
#include "game/combat/Health.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/WorldBorder.hpp"
#include "game/pets/PetCompanion.hpp"
#include "game/ui/UIMessage.hpp"

#include "tests/game/pets/PetGame.hpp"
#include "tests/support/MatchSetup.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using game::PetCompanion;
using pettest::PetGame;

// Indices into PetCompanion::Kinds. The tests rest on their shyness: a dragon starts with 3 flees,
// an owl with 2 and a slime with none, so the first click tames it.
constexpr int Dragon = 0;
constexpr int Owl = 1;
constexpr int Slime = 9;

/// How far the pet's home moved in its last flee.
float Moved(engine::Vec2 before, const PetCompanion& pet) { return engine::Vec2::Distance(before, pet.homePos.Get()); }

TEST(PetTaming, AWildPetStandsAtItsHomeWithItsShynessAndIsLogged) {
    PetGame game(1);
    ASSERT_TRUE(game.isConnected);
    game::Match& match = game.Start({0});
    // The sink must exist before the pet is added, since the expected line is logged during the
    // spawn.
    engine::log::CaptureSink log;
    PetCompanion& pet = game.AddPet(match, {1.25f, -3.25f}, Dragon);
    const engine::Vec2 home = match.centerPosition.XY() + engine::Vec2{1.25f, -3.25f};
    EXPECT_EQ(pet.homePos.Get(), home);
    EXPECT_EQ(pet.fleesLeft.Get(), 3);
    EXPECT_TRUE(pet.IsWild());
    // The centre lies at x 200, so the home is 201.25/-3.25 and prints as 201.3/-3.3; rounding
    // halves to even would give 201.2/-3.2.
    EXPECT_TRUE(log.Contains("[Pets] Match 0: wildes Haustier (pet_dragon) bei 201.3/-3.3")) << "halves away from zero";
    PetCompanion* seen = game.Seen(0, pet);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->kind.Get(), Dragon);
    EXPECT_EQ(seen->homePos.Get(), home);
    EXPECT_EQ(seen->fleesLeft.Get(), 3);
    EXPECT_EQ(seen->matchId, -1) << "clients never learn the match";
    EXPECT_EQ(PetCompanion::SpawnWild(game.ClientWorld(0), 0, {}, Owl), nullptr) << "no server, no pet";
}

// An owl starts with 2 flees, so 1 left means it fled and 2 means it stood still. The lobby player
// 0.1 away would spoil the two rows that expect no flee if the pet ignored which match a player is
// in.
TEST(PetTaming, ALivingPlayerOfTheMatchWithinReachMakesAShyPetFlee) {
    struct Case {
        const char* name;
        float distance;
        bool dead;
        bool flees;
    };
    const Case cases[] = {
        {"exactly at the trigger", PetCompanion::FleeTrigger, false, true},
        {"just beyond it", PetCompanion::FleeTrigger + 0.02f, false, false},
        {"dead, close by", 0.5f, true, false},
    };
    for (const Case& test : cases) {
        PetGame game(3);
        ASSERT_TRUE(game.isConnected);
        // Two humans and a bot, so that one death does not end the match.
        game::Match& match = game.Start({0, 1}, game::GameMode::Deathmatch, 1);
        PetCompanion& pet = game.AddPet(match, {4.0f, 0.0f}, Owl);
        // The third human waits in the lobby right beside the pet: not of its match.
        game.PlaceNear(2, pet, {0.1f, 0.0f});
        game.PlaceNear(0, pet, {test.distance, 0.0f});
        if (test.dead) {
            ASSERT_TRUE(game.Kill(game.Record(0)));
        }
        // Read before stepping, because a flee overwrites homePos with the new spot.
        const engine::Vec2 home = pet.homePos.Get();
        game.Step(3);
        EXPECT_EQ(pet.fleesLeft.Get(), test.flees ? 1 : 2) << test.name;
        if (!test.flees) continue;
        EXPECT_GE(Moved(home, pet), 2.6f - 1e-4f) << test.name;
        EXPECT_LE(Moved(home, pet), 3.4f + 1e-4f) << test.name;
        const engine::Vec2 away = pet.homePos.Get() - home;
        EXPECT_LT(away.x, 0.0f) << test.name << ": away from the player, who stood east of it";
        // The new home reaches client 0 some steps after the server sets it, so the copy is polled
        // for up to 10 steps.
        EXPECT_TRUE(game.StepUntil([&] { return game.Seen(0, pet)->homePos.Get() == pet.homePos.Get(); }, 10));
    }
}

TEST(PetTaming, AFleeBlockedStraightAwayTakesTheFirstDetourInsideTheZoneAndOtherwiseStays) {
    PetGame game(1);
    ASSERT_TRUE(game.isConnected);
    game::Match& match = game.Start({0});
    const float zone = match.border.Get()->currentRadius.Get();
    // Near the zone's east edge, run at from the west: straight on and 35 degrees off leave the
    // zone, 70 degrees off stays in.
    PetCompanion& edge = game.AddPet(match, {zone - 2.0f, 0.0f}, Owl);
    // The edge is 2 units east. The shortest flee, 2.6, goes 2.6 east straight on and 2.6 * cos 35
    // = 2.13 at 35 degrees, both past the edge; even the longest goes just 3.4 * cos 70 = 1.16 at
    // 70 degrees. The outcome is thus the same for any length in the range.
    const engine::Vec2 home = edge.homePos.Get();
    game.PlaceNear(0, edge, {-1.5f, 0.0f});
    game.Step(2);
    EXPECT_EQ(edge.fleesLeft.Get(), 1);
    const engine::Vec2 moved = edge.homePos.Get() - home;
    // The player stands due west, so straight away is due east and this angle is the detour
    // itself. The absolute y accepts a detour to either side.
    EXPECT_NEAR(std::atan2(std::abs(moved.y), moved.x) * 180.0f / 3.14159265f, 70.0f, 0.1f);
    EXPECT_GE(moved.Length(), 2.6f - 1e-4f);
    EXPECT_LE(moved.Length(), 3.4f + 1e-4f);

    // Far outside the zone no spot will do: the flee is spent all the same and the pet stays.
    PetCompanion& outside = game.AddPet(match, {zone + 15.0f, 0.0f}, Owl);
    const engine::Vec2 stays = outside.homePos.Get();
    game.PlaceNear(0, outside, {-1.0f, 0.0f});
    game.Step(2);
    EXPECT_EQ(outside.fleesLeft.Get(), 1);
    EXPECT_EQ(outside.homePos.Get(), stays);
}

// Clicks take the dragon's flees from 3 to 2, 1 and 0, and the next one tames it. A flee moves the
// pet, so the player is put beside it again before he clicks; otherwise distance could be the
// reason that nothing happened.
TEST(PetTaming, ADragonIsTamedAfterThreeFleesEachAtLeastPointNineSecondsApart) {
    PetGame game(1);
    ASSERT_TRUE(game.isConnected);
    game::Match& match = game.Start({0});
    PetCompanion& pet = game.AddPet(match, {0.0f, 5.0f}, Dragon);
    // Just out of the trigger's reach, so only the clicks make it run.
    const engine::Vec2 beside{2.0f, 0.0f};
    for (int flee = 1; flee <= 3; ++flee) {
        game.PlaceNear(0, pet, beside);
        game.Step();
        game.AskToTame(0, pet);
        EXPECT_EQ(pet.fleesLeft.Get(), 3 - flee) << "click " << flee << " makes it flee";
        EXPECT_TRUE(pet.IsWild());
        // A click during the pause after a flee does nothing.
        game.PlaceNear(0, pet, beside);
        game.Step();
        game.AskToTame(0, pet);
        EXPECT_EQ(pet.fleesLeft.Get(), 3 - flee) << "click " << flee << " again within the pause";
        // Lets the pause run out. Without it the next round's first click would be ignored and the
        // count would lag by one.
        game.StepSeconds(0.9);
    }
    game.PlaceNear(0, pet, {PetCompanion::TameRangeServer, 0.0f});
    game.Step();
    game.AskToTame(0, pet);
    EXPECT_EQ(pet.ownerNetId.Get(), game.NetIdOf(0)) << "tamed from exactly the server's reach";
    EXPECT_EQ(PetCompanion::OwnedKind(game.ServerWorld(), game.NetIdOf(0)), Dragon);
}

// A row breaks one condition and keeps the others met, so a refusal points at that rule. The slime
// has no flees to spend, so a click that got through would tame it at once.
TEST(PetTaming, EveryRefusedRequestLeavesTheSlimeWild) {
    struct Case {
        const char* name;
        float distance;
        bool lobby;
        bool dead;
        bool ownsOne;
    };
    const Case cases[] = {
        {"beyond the server's reach", PetCompanion::TameRangeServer + 0.02f, false, false, false},
        {"in the lobby", 1.0f, true, false, false},
        {"dead", 1.0f, false, true, false},
        {"already an owner", 1.0f, false, false, true},
    };
    for (const Case& test : cases) {
        PetGame game(2);
        ASSERT_TRUE(game.isConnected);
        // Two humans and a bot, so that one death does not end the match.
        game::Match& match = game.Start({0, 1}, game::GameMode::Deathmatch, 1);
        if (test.ownsOne) game.Tame(0, game.AddPet(match, {-6.0f, 0.0f}, Slime));
        PetCompanion& pet = game.AddPet(match, {6.0f, 0.0f}, Slime);
        if (test.lobby) testsupport::SeatInLobby(game.Record(0).GetObject());
        if (test.dead) {
            ASSERT_TRUE(game.Kill(game.Record(0)));
        }
        // Placed after the death or the move to the lobby, so that he stands at the row's distance
        // when he clicks, whatever those did to his position.
        game.PlaceNear(0, pet, {test.distance, 0.0f});
        game.Step();
        game.AskToTame(0, pet);
        EXPECT_TRUE(pet.IsWild()) << test.name;
    }
}

// Owning a pet bars a second one but does not stop the flee: the owl goes from 2 to 1. At 2.0 the
// player is outside the flee trigger, so only his click can have spent it.
TEST(PetTaming, AnOwnersClickOnAShyPetStillSpendsAFlee) {
    PetGame game(1);
    ASSERT_TRUE(game.isConnected);
    game::Match& match = game.Start({0});
    game.Tame(0, game.AddPet(match, {-6.0f, 0.0f}, Slime));
    PetCompanion& owl = game.AddPet(match, {6.0f, 0.0f}, Owl);
    game.PlaceNear(0, owl, {2.0f, 0.0f});
    game.Step();
    game.AskToTame(0, owl);
    EXPECT_EQ(owl.fleesLeft.Get(), 1);
}

TEST(PetTaming, TwoClicksOnOnePetInOneFrameGiveItToTheFirst) {
    PetGame game(2);
    ASSERT_TRUE(game.isConnected);
    game::Match& match = game.Start({0, 1});
    PetCompanion& pet = game.AddPet(match, {0.0f, 5.0f}, Slime);
    game.PlaceNear(0, pet, {1.0f, 0.0f});
    game.PlaceNear(1, pet, {-1.0f, 0.0f});
    game.Step();
    // Both commands are sent before the next step, so the later one must find the pet taken. Which
    // arrives first is left open, hence the check for either owner.
    game.Seen(0, pet)->CmdTame();
    game.Seen(1, pet)->CmdTame();
    game.Step(3);
    EXPECT_TRUE(pet.ownerNetId.Get() == game.NetIdOf(0) || pet.ownerNetId.Get() == game.NetIdOf(1));
    // ownerNetId holds a single id, so the owned kinds are counted as well: a loser also recorded
    // as an owner would make this 2.
    const int owners = (PetCompanion::OwnedKind(game.ServerWorld(), game.NetIdOf(0)) == Slime ? 1 : 0) +
                       (PetCompanion::OwnedKind(game.ServerWorld(), game.NetIdOf(1)) == Slime ? 1 : 0);
    EXPECT_EQ(owners, 1);
}

TEST(PetTaming, TheOwnersClientAloneIsToldWhatItTamed) {
    PetGame game(2);
    ASSERT_TRUE(game.isConnected);
    game::Match& match = game.Start({0, 1});
    PetCompanion& pet = game.AddPet(match, {0.0f, 5.0f}, Slime);
    std::map<std::string, game::SoundCache::ClipPtr> clips;
    for (int client = 0; client < 2; ++client) {
        for (const char* name : {"pickup_legendary", "heal"}) {
            // The key joins client and clip name, as in "0heal", so the clients share no clip and
            // a pointer match tells them apart.
            auto& clip = clips[std::to_string(client) + name];
            // 22050 samples at 22050 a second last one second, so a clip started by the taming is
            // still playing when the pools are searched.
            clip = engine::audio::AudioClip::FromSamples(std::vector<float>(22050, 0.1f), 1, 22050, name);
            game::GameAudio::Register(game.ClientWorld(client), name,
                                      std::make_shared<const std::vector<game::SoundCache::ClipPtr>>(1, clip));
        }
    }
    // The onlooker stands by, within hearing of the pet.
    game.PlaceNear(1, pet, {-1.0f, 0.0f});
    game.Tame(0, pet);
    ASSERT_EQ(pet.ownerNetId.Get(), game.NetIdOf(0));
    // Searches the client's pooled sources for one that holds this very clip and is playing;
    // holding it alone does not prove that it sounds.
    const auto plays = [&game, &clips](int client, const char* name) {
        game::GameAudio* audio = game::GameAudio::Get(game.ClientWorld(client));
        const game::SoundCache::ClipPtr& clip = clips[std::to_string(client) + name];
        for (int i = 0; i < audio->Pool().Size(); ++i) {
            if (audio->Pool().At(i).Clip() == clip && audio->Pool().At(i).IsPlaying()) return true;
        }
        return false;
    };
    EXPECT_TRUE(plays(0, "pickup_legendary"));
    EXPECT_FALSE(plays(0, "heal"));
    EXPECT_TRUE(plays(1, "heal"));
    EXPECT_FALSE(plays(1, "pickup_legendary"));
    EXPECT_EQ(PetCompanion::LastLocalPetKind(game.ClientWorld(0)), Slime);
    EXPECT_EQ(PetCompanion::LastLocalPetKind(game.ClientWorld(1)), PetCompanion::NoPet);
    EXPECT_EQ(game.Toast(0).Text(), "You tamed a slime! +2 defense");
    EXPECT_NE(game.Toast(1).Text(), "You tamed a slime! +2 defense");
    EXPECT_EQ(game.Seen(0, pet)->Hearts().size(), 5u);
    EXPECT_EQ(game.Seen(1, pet)->Hearts().size(), 5u) << "everyone sees the hearts";
    EXPECT_TRUE(PetCompanion::HasAbility(game.ClientWorld(1), game.NetIdOf(0), PetCompanion::Ability::Jelly))
        << "a client holding the pet answers as the server does";
}

TEST(PetTaming, APetIsReleasedWhereItsOwnerDiesButAtItsHomeWhenHeLeavesOrDrops) {
    enum class Loss { Death, Leaving, Disconnect };
    struct Case {
        const char* name;
        Loss loss;
        bool atDeathSpot;
    };
    const Case cases[] = {
        {"death", Loss::Death, true},
        {"back to the lobby", Loss::Leaving, false},
        {"dropped connection", Loss::Disconnect, false},
    };
    for (const Case& test : cases) {
        PetGame game(2);
        ASSERT_TRUE(game.isConnected);
        // With a bot beside the two humans, the match outlives the owner's loss.
        game::Match& match = game.Start({0, 1}, game::GameMode::Deathmatch, 1);
        PetCompanion& pet = game.AddPet(match, {0.0f, 5.0f}, Slime);
        game.Tame(0, pet);
        ASSERT_FALSE(pet.IsWild()) << test.name;
        const engine::Vec2 tamedAt = pet.homePos.Get();
        // The walk of (6, -2) puts about 6.3 units between the two possible homes, so they cannot
        // be mistaken for each other.
        const engine::Vec2 walkedTo = tamedAt + engine::Vec2{6.0f, -2.0f};
        game.Record(0).GetObject().SetPosition({walkedTo.x, walkedTo.y, 0.0f});
        game.Step(2);
        switch (test.loss) {
            case Loss::Death: ASSERT_TRUE(game.Kill(game.Record(0))); break;
            case Loss::Leaving: game.Record(0).ReturnToLobbyServer(); break;
            case Loss::Disconnect: game.fixture.game->ClientManager(0).StopClient(); break;
        }
        // The server may need some steps to notice a dropped connection, so the release is awaited
        // instead of being expected at once.
        ASSERT_TRUE(game.StepUntil([&] { return pet.IsWild(); }, 100)) << test.name;
        EXPECT_EQ(pet.homePos.Get(), test.atDeathSpot ? walkedTo : tamedAt) << test.name;
        // Another living player of the match tames it at once.
        game.PlaceNear(1, pet, {0.5f, 0.0f});
        game.Step();
        game.AskToTame(1, pet);
        EXPECT_EQ(pet.ownerNetId.Get(), game.NetIdOf(1)) << test.name;
    }
}

// The player stands 0.8 from the first pet's home and 0.5 from the second's, so nearness to him
// would pick the second. The pointer lies midway between the drawn pets, which leaves the order of
// adding to decide.
TEST(PetTaming, AClickTamesTheEarliestWildPetDrawnUnderThePointerNearThePlayer) {
    PetGame game(1);
    ASSERT_TRUE(game.isConnected);
    game::Match& match = game.Start({0});
    PetCompanion& first = game.AddPet(match, {0.0f, 5.0f}, Slime);
    PetCompanion& second = game.AddPet(match, {0.3f, 5.0f}, Slime);
    PetCompanion& far = game.AddPet(match, {8.0f, 5.0f}, Slime);
    game.PlaceNear(0, first, {0.8f, 0.0f});
    // Let the client draw the pets where they wander and its own player arrive.
    game.StepSeconds(0.5);
    engine::World& client = game.ClientWorld(0);
    const engine::Vec2 player = game.fixture.ClientPlayer(0)->Position().XY();
    const engine::Vec2 farGround = game.Seen(0, far)->GroundPosition();
    EXPECT_FALSE(PetCompanion::TryTameAt(client, player, farGround)) << "too far from the player";
    EXPECT_FALSE(PetCompanion::TryTameAt(client, player, player + engine::Vec2{0.0f, -5.0f})) << "nothing under the pointer";
    const engine::Vec2 between = (game.Seen(0, first)->GroundPosition() + game.Seen(0, second)->GroundPosition()) * 0.5f;
    // The return value comes from the client alone; the owner is checked after the steps that
    // carry the request to the server.
    EXPECT_TRUE(PetCompanion::TryTameAt(client, player, between));
    game.Step(3);
    EXPECT_EQ(first.ownerNetId.Get(), game.NetIdOf(0));
    EXPECT_TRUE(second.IsWild());
}

}  // namespace
