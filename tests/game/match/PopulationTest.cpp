/*
 * Starts whole matches on a running server and checks what is placed in the arena, where it may
 * stand and how it goes away again. The plain TEST cases call the drawing and rounding rules
 * directly, with no server. The TEST_F cases go through CreateMatch, a bot count, then StartMatch,
 * and read the outcome from the match's handle lists: loot for chests, pets and camps together,
 * trees and monsters apart. A match's id is also the index of its arena, which ties a match to the
 * ground it is checked against.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/PhysicsWorld.hpp"

#include "net/core/NetworkIdentity.hpp"

#include "game/drop_loot/NetworkChest.hpp"
#include "game/match/ArenaCamp.hpp"
#include "game/match/ArenaTrees.hpp"
#include "game/match/ArenaZoneMap.hpp"
#include "game/match/GameManager.hpp"
#include "game/match/Match.hpp"
#include "game/match/MatchManager.hpp"
#include "game/match/WorldBorder.hpp"
#include "game/monsters/Monster.hpp"
#include "game/pets/PetCompanion.hpp"

#include "tests/support/GameFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using game::Zone;

// The game's own scene on a headless server with no client: eight authored arenas, matches of
// bots only.
class Population : public ::testing::Test {
protected:
    // Both checks are fatal, and a fatal failure in SetUp keeps the test body from running, so the
    // tests use games without a null check. The server has to be up before the manager is looked
    // up in its world.
    void SetUp() override {
        ASSERT_TRUE(fixture.StartServer());
        games = game::GameManager::Instance(fixture.Server());
        ASSERT_NE(games, nullptr);
    }

    // The bot count has to be written between the two calls: with an empty player list, the bots
    // that StartMatch adds are the only players.
    game::Match& Start(int bots) {
        game::Match* match = games->CreateMatch({}, game::GameMode::Deathmatch);
        match->botsToAdd = bots;
        games->StartMatch(*match);
        return *match;
    }

    // Indexes matchAreas by match id, so the id must be a valid arena index and the match one that
    // holds an arena.
    [[nodiscard]] engine::Object& Arena(const game::Match& match) const {
        return *games->matchAreas[static_cast<std::size_t>(match.matchId)].Get();
    }

    /// Colliders of the arena's own layout (walls, water, decor, fixed chests) within the radius.
    [[nodiscard]] bool LayoutBlocks(const game::Match& match, engine::Vec2 at, float radius) {
        // The overlap query reports any collider on the two layers, including one that belongs to
        // the object under test. Climbing the parents keeps just those below this arena's MAP, so
        // a placed chest does not count as blocking itself. Without a MAP child the pointer is
        // null, no ancestor equals it and the result is false.
        engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(fixture.Server());
        const engine::Object* map = Arena(match).FindChild("MAP");
        for (const engine::Collider* hit : physics.OverlapCircle(at, radius, physics.MaskOf({"World", "Chests"}))) {
            for (const engine::Object* up = &hit->GetObject(); up; up = up->Parent()) {
                if (up == map) return true;
            }
        }
        return false;
    }

    // With zero clients there is nobody to replicate to. The games pointer below refers into this
    // fixture's server and is not owned by the test.
    testsupport::GameFixture fixture{{.clientCount = 0, .backendUrl = {}}};
    game::GameManager* games = nullptr;
};

TEST(PopulationRules, PetKindsAreDrawnAmongTheKindsLeft) {
    engine::World world;
    // With nothing left to draw, kind 0 is the fallback, so a caller gets a usable index even
    // then.
    EXPECT_EQ(game::PetCompanion::RandomKind(world, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), 0) << "all excluded";
    EXPECT_EQ(game::PetCompanion::RandomKind(world, {0, 1, 2, 3, 4, 5, 6, 7, 9, 10}), 8) << "only the golden raccoon";
    std::vector<int> seen(game::PetCompanion::KindCount, 0);
    // Over 2400 draws, weights 1 and 3 of 22 give about 109 and 327 hits, so the comparison of
    // kinds 0 and 1 has a wide margin against chance.
    for (int draw = 0; draw < 2400; ++draw) ++seen[static_cast<std::size_t>(game::PetCompanion::RandomKind(world, {3}))];
    EXPECT_EQ(seen[3], 0);
    // Weight 1 of 22 against weight 3 of 22.
    EXPECT_LT(seen[0], seen[1]);
    EXPECT_GT(seen[8], 0);
}

// The table fits 4 + 2.5 per player, so odd counts land on a half: 6.5 gives 6, 11.5 gives 12,
// 16.5 gives 16 and 21.5 gives 22. Rounding halves up would break the cases of 1 and 5 players.
// Zero players get the same 6 as one.
TEST(PopulationRules, ChestBaseRoundsHalvesToEven) {
    struct Case {
        int players;
        int base;
    };
    for (const Case& c : {Case{0, 6}, Case{1, 6}, Case{2, 9}, Case{3, 12}, Case{4, 14}, Case{5, 16}, Case{7, 22}}) {
        SCOPED_TRACE(c.players);
        EXPECT_EQ(game::GameManager::BaseChestCount(c.players), c.base);
    }
}

// Where a camp goes among its candidates: the first camp takes its first; later ones the first
// candidate 8 or more from its nearest camp, else the one farthest from its nearest camp.
TEST(PopulationRules, CampsKeepEightApartOrTakeTheCandidateFarthestFromItsNearestCamp) {
    using V = engine::Vec3;
    // The draws field pins the number of candidates requested as well as the choice, since each
    // further draw would use up random numbers.
    struct Case {
        const char* name;
        std::vector<V> placed;
        std::vector<V> candidates;  // drawn in order; the rest of the twelve repeat the last
        V expected;
        int draws;
    };
    // The separations in order: {0, 8} is exactly 8 away and passes, so the limit is inclusive. In
    // the third case the distances are 1, 5 and 10. In the fourth {5, 6} reaches 7.81 and {5, 6.2}
    // reaches 7.97, both short of 8, so all twelve are drawn and the larger wins. In the last, two
    // candidates tie at 4.
    const std::vector<Case> cases{
        {"the first camp takes its first candidate", {}, {{1, 1, 0}, {20, 0, 0}}, {1, 1, 0}, 1},
        {"eight from the nearest camp is far enough", {{0, 0, 0}}, {{3, 0, 0}, {0, 8, 0}, {30, 0, 0}}, {0, 8, 0}, 2},
        {"the nearest of the placed camps counts", {{0, 0, 0}, {10, 0, 0}}, {{9, 0, 0}, {5, 0, 0}, {20, 0, 0}}, {20, 0, 0}, 3},
        {"all twelve too close: the one farthest from its nearest camp", {{0, 0, 0}, {10, 0, 0}},
         {{1, 0, 0}, {5, 6, 0}, {5, 6.2f, 0}, {9, 0, 0}, {2, 2, 0}}, {5, 6.2f, 0}, 12},
        {"an earlier candidate wins a tie of separations", {{0, 0, 0}}, {{0, 4, 0}, {4, 0, 0}, {0, 3, 0}}, {0, 4, 0}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int draws = 0;
        const auto next = [&] {
            // Clamping to the last index lets a short list serve all twelve draws without reading
            // past its end.
            const std::size_t index = std::min(static_cast<std::size_t>(draws), c.candidates.size() - 1);
            ++draws;
            return c.candidates[index];
        };
        EXPECT_EQ(game::GameManager::ChooseCampSpot(next, c.placed), c.expected);
        EXPECT_EQ(draws, c.draws) << "no candidate drawn after the one taken, twelve at most";
    }
}

// Both layouts (arena 0 is a meadow, arena 1 a fen) over several seeds: everything lies on the
// ground its kind allows, inside the zone and clear of the layout; the counts follow the rules.
TEST_F(Population, EveryLayoutIsFilledOnAllowedGroundInsideTheZoneAndClearOfTheLayout) {
    engine::log::CaptureSink log;
    for (std::uint64_t seed : {1u, 7u, 42u}) {
        // Seeding comes before both starts, so that the placement of the two matches follows from
        // the seed.
        fixture.Server().random = engine::Random(seed);
        // Both matches are open at once, which is what sends the second one to the other arena.
        game::Match& meadow = Start(3);
        game::Match& fen = Start(3);
        for (game::Match* match : {&meadow, &fen}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " arena " << match->matchId);
            // Fatal, because the chest limits further down hold for three players.
            ASSERT_EQ(match->PlayerCount(), 3);
            const game::ArenaZoneMap& zones = *Arena(*match).GetInChildren<game::ArenaZoneMap>(true);
            const game::WorldBorder& border = *match->border.Get();
            const engine::Vec2 centre = match->centerPosition.XY();

            int chests = 0;
            int pets = 0;
            std::set<int> petKinds;
            int shelters = 0;
            int shrines = 0;
            std::vector<engine::Vec2> campSpots;
            // The list mixes kinds, so each entry is told apart by the component it carries. The
            // zone and net id checks come first because they apply to every kind.
            for (const engine::Handle<engine::Object>& entry : match->loot) {
                const engine::Object& object = *entry.Get();
                const engine::Vec2 at = object.Position().XY();
                EXPECT_FALSE(border.IsOutside(at));
                EXPECT_NE(object.Get<net::NetworkIdentity>()->NetId(), 0u) << "spawned";
                if (const auto* chest = object.Get<game::NetworkChest>()) {
                    ++chests;
                    EXPECT_FALSE(chest->IsBonus());
                    EXPECT_TRUE(zones.Allows(at, {Zone::Grass, Zone::Path}));
                    EXPECT_FALSE(LayoutBlocks(*match, at, 1.0f));
                    const float distance = (at - centre).Length();
                    // The small tolerance absorbs float rounding when the distance is computed
                    // back from a position.
                    EXPECT_GE(distance, game::GameManager::chestMinRadius - 1e-3f);
                    EXPECT_LE(distance, game::GameManager::chestMaxRadius + 1e-3f);
                } else if (const auto* pet = object.Get<game::PetCompanion>()) {
                    ++pets;
                    petKinds.insert(pet->kind.Get());
                    EXPECT_EQ(pet->matchId, match->matchId);
                    EXPECT_EQ(pet->ownerNetId.Get(), 0u) << "wild";
                    EXPECT_EQ(pet->homePos.Get().x, at.x);
                    EXPECT_EQ(pet->fleesLeft.Get(), game::PetCompanion::Kinds[pet->kind.Get()].shyness);
                    const float distance = (at - centre).Length();
                    // Pets use the chest ring narrowed by 2 at both ends, so they keep off its
                    // inner and outer edge.
                    EXPECT_GE(distance, game::GameManager::chestMinRadius + 2.0f - 1e-3f);
                    EXPECT_LE(distance, game::GameManager::chestMaxRadius - 2.0f + 1e-3f);
                } else if (const auto* camp = object.Get<game::ArenaCamp>()) {
                    EXPECT_EQ(camp->matchId.Get(), match->matchId);
                    EXPECT_TRUE(camp->active.Get());
                    (camp->IsShelter() ? shelters : shrines)++;
                    campSpots.push_back(at);
                }
            }
            // The base for three is 12, give or take one. The lower limit of 10 leaves room for
            // one chest that found no place.
            EXPECT_GE(chests, 10) << "3 players draw 11 to 13 chests; a crowded arena may fall short";
            EXPECT_LE(chests, 13);
            EXPECT_GE(pets, 2);
            EXPECT_LE(pets, 3);
            EXPECT_EQ(petKinds.size(), static_cast<std::size_t>(pets)) << "no kind twice in a match";
            EXPECT_EQ(shelters, 2);
            EXPECT_EQ(shrines, 2);

            EXPECT_GE(match->trees.size(), 25u);
            EXPECT_LE(match->trees.size(), 50u);
            for (const engine::Handle<engine::Object>& entry : match->trees) {
                const engine::Vec2 at = entry.Get()->Position().XY();
                // Trees are stricter than chests and monsters: grass alone, so no tree stands on a
                // path.
                EXPECT_EQ(zones.At(at), Zone::Grass);
                EXPECT_FALSE(LayoutBlocks(*match, at, 1.0f));
                EXPECT_LE((at - centre).Length(), game::GameManager::treeMaxRadius + 1e-3f);
                EXPECT_TRUE(std::ranges::find(game::ArenaTrees::Names, entry.Get()->Name()) !=
                            game::ArenaTrees::Names.end());
            }

            // Only the templates the game has place a monster; each carries its match.
            EXPECT_LE(match->monsters.size(), 3u);
            for (const engine::Handle<engine::Object>& entry : match->monsters) {
                const engine::Object& monster = *entry.Get();
                EXPECT_EQ(monster.Get<game::Monster>()->matchId.Get(), match->matchId);
                EXPECT_TRUE(zones.Allows(monster.Position().XY(), {Zone::Grass, Zone::Path}));
                EXPECT_LE((monster.Position().XY() - centre).Length(), games->monsterMaxRadius + 1e-3f);
            }
        }
        EXPECT_TRUE(log.Contains(engine::log::Level::Info, "[Pets] Match 1: wildes Haustier (pet_"));
        game::MatchManager& manager = *game::MatchManager::Instance(fixture.Server());
        // Resetting both matches frees arenas 0 and 1 for the next seed, and the step lets the
        // removal take effect before anything new is placed.
        manager.ResetMatch(meadow);
        manager.ResetMatch(fen);
        fixture.Step();
    }
}

// The arena's own chests close again at every start; at the reset every placed object goes.
TEST_F(Population, FixedChestsCloseAgainAndTheResetDestroysEverythingPlaced) {
    // These chests are part of the arena layout, not of the loot list, so the reset leaves them
    // standing and the raw pointers stay usable across both matches.
    game::Match& first = Start(1);
    std::vector<game::NetworkChest*> fixed = Arena(first).FindChild("MAP")->GetAllInChildren<game::NetworkChest>(true);
    ASSERT_FALSE(fixed.empty());
    for (game::NetworkChest* chest : fixed) chest->isOpened = true;

    // The handles are copied before the reset, so the check does not depend on what the reset does
    // to the match's own lists.
    std::vector<engine::Handle<engine::Object>> placed;
    for (const auto* list : {&first.loot, &first.trees, &first.monsters}) placed.insert(placed.end(), list->begin(), list->end());
    // Guards the loop below against passing on a nearly empty list.
    ASSERT_GT(placed.size(), 30u);
    game::MatchManager::Instance(fixture.Server())->ResetMatch(first);
    fixture.Step();
    // A handle tests false once its object is gone, so it can be asked after the destruction where
    // a raw pointer could not.
    for (const engine::Handle<engine::Object>& object : placed) EXPECT_FALSE(object) << "destroyed at the reset";
    EXPECT_TRUE(game::ArenaCamp::All(fixture.Server()).empty());

    game::Match& again = Start(1);
    // Needed for the last check: the chests in fixed belong to this one arena, and a start
    // elsewhere would not touch them.
    ASSERT_EQ(again.matchId, first.matchId);
    for (const game::NetworkChest* chest : fixed) EXPECT_FALSE(chest->IsOpened());
}

TEST_F(Population, BonusChestsComeOnlyInStartedMatches) {
    // Created but not started, so the first call below meets a match record that exists and yet
    // must refuse the chest.
    game::Match* reserved = games->CreateMatch({}, game::GameMode::Deathmatch);
    ASSERT_NE(reserved, nullptr);
    const engine::Vec3 spot = games->matchAreas[0].Get()->Position() + engine::Vec3{8.0f, 0.0f, 0.0f};
    games->SpawnBonusChest(reserved->matchId, spot, true);
    games->SpawnBonusChest(7, spot, true);
    EXPECT_TRUE(reserved->loot.empty()) << "not started, and no record for 7";

    reserved->botsToAdd = 1;
    games->StartMatch(*reserved);
    ASSERT_TRUE(reserved->hasStarted);
    // The start itself fills the loot list, so the bonus chest is measured against this size and
    // is then the last entry.
    const std::size_t before = reserved->loot.size();
    games->SpawnBonusChest(reserved->matchId, spot, true);
    ASSERT_EQ(reserved->loot.size(), before + 1);
    const engine::Object& chest = *reserved->loot.back().Get();
    EXPECT_EQ(chest.Position().x, spot.x);
    EXPECT_TRUE(chest.Get<game::NetworkChest>()->IsBonus());
    EXPECT_TRUE(chest.Get<game::NetworkChest>()->IsBeacon());
    EXPECT_NE(chest.Get<net::NetworkIdentity>()->NetId(), 0u);
}

// Event spots keep inside the zone; when no candidate can pass, the untested point at the inner
// radius is the answer.
TEST_F(Population, EventSpotsStayInsideTheZoneAndFallBackToTheInnerRadius) {
    game::Match& match = Start(1);
    const engine::Vec2 centre = match.centerPosition.XY();
    for (int round = 0; round < 20; ++round) {
        const engine::Vec3 spot = games->FindEventSpot(match, 6.0f, 14.0f, 1.0f);
        const float distance = (spot.XY() - centre).Length();
        EXPECT_GE(distance, 6.0f - 1e-3f);
        EXPECT_LE(distance, 14.0f + 1e-3f);
        // Fails just when a spot is refused by the pet rule and also has layout within 0.6 of it.
        EXPECT_TRUE(games->IsValidPetSpot(match.matchId, spot.XY()) || !LayoutBlocks(match, spot.XY(), 0.6f));
    }
    // maxR below minR + 0.5 is widened, not inverted.
    const float narrow = (games->FindEventSpot(match, 9.0f, 3.0f, 1.0f).XY() - centre).Length();
    // The arguments were 9 and 3, so the outer radius becomes 9 + 0.5 and the spot has to fall
    // between 9 and 9.5.
    EXPECT_GE(narrow, 9.0f - 1e-3f);
    EXPECT_LE(narrow, 9.5f + 1e-3f);

    // A zone of radius 2 lies wholly inside the inner radius of 6, so each candidate is rejected
    // and the fallback distance is exactly 6.
    match.border.Get()->currentRadius = 2.0f;
    for (int round = 0; round < 5; ++round) {
        const float distance = (games->FindEventSpot(match, 6.0f, 14.0f, 1.0f).XY() - centre).Length();
        EXPECT_NEAR(distance, 6.0f, 1e-3f) << "every candidate lies outside the zone";
    }
    // Three from the centre is outside the shrunken radius of 2, so the zone alone rules the spot
    // out.
    EXPECT_FALSE(games->IsValidPetSpot(match.matchId, centre + engine::Vec2{3.0f, 0.0f}));
    EXPECT_FALSE(games->IsValidPetSpot(5, centre)) << "no record";
}

}  // namespace
