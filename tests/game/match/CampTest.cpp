#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/wire/NetworkWriter.hpp"

#include "game/combat/CombatFX.hpp"
#include "game/combat/Health.hpp"
#include "game/match/ArenaCamp.hpp"
#include "game/match/ArenaCampVisual.hpp"

#include "tests/game/match/ZoneGame.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstddef>
#include <vector>

namespace {

using game::ArenaCamp;
using game::GameMode;
using matchtest::ZoneGame;

/// Matches without the camps of the set-up; each test places its own.
class CampGame : public ZoneGame {
public:
    explicit CampGame(int humans) : ZoneGame(humans) {
        Games().shelterCount = 0;
        Games().shrineCount = 0;
    }

    /// A camp whose centre (fire or stone) lies that far east of the arena's centre.
    ArenaCamp& AddCamp(const game::Match& match, ArenaCamp::Kind kind, float distance = 0.0f) {
        const engine::Vec2 offset = kind == ArenaCamp::Kind::Shelter ? ArenaCamp::FireOffset : engine::Vec2{};
        const engine::Vec3 at = match.centerPosition + engine::Vec3{distance - offset.x, -offset.y, 0.0f};
        engine::Object* object = ArenaCamp::Spawn(ServerWorld(), match.matchId, at, kind);
        return *object->Get<ArenaCamp>();
    }
    /// A bare monster of the match standing at that offset from the camp's centre.
    engine::Object& AddMonster(game::Match& match, const ArenaCamp& camp, engine::Vec2 offset) {
        engine::Object& monster = ServerWorld().CreateObject("Monster");
        monster.SetPosition({camp.Center().x + offset.x, camp.Center().y + offset.y, 0.0f});
        match.monsters.emplace_back(&monster);
        return monster;
    }
    /// Hurts the player by `amount` (the hit roll may miss, so it retries).
    static void Hurt(game::LobbyPlayer& player, int amount) {
        game::Health& health = *player.Health();
        const float before = health.CurrentHealth();
        for (int attempt = 0; attempt < 100 && health.CurrentHealth() == before; ++attempt)
            health.TakeDamage(amount, nullptr, false, true);
    }
    /// Steps until the shelter's next healing tick has just run.
    void StepToTick(const ArenaCamp& camp) {
        Step();
        StepUntil([&] { return camp.regenTimer > ArenaCamp::RegenInterval - 0.01f; }, 200);
    }
};

TEST(ArenaCampRules, ShelterTestCoversTheRadiusOfBurningSheltersOfItsMatchOnly) {
    CampGame game(0);
    engine::World& world = game.ServerWorld();
    game::Match& match = game.StartWith({}, GameMode::Deathmatch, 1);
    ArenaCamp& shelter = game.AddCamp(match, ArenaCamp::Kind::Shelter);
    ArenaCamp& shrine = game.AddCamp(match, ArenaCamp::Kind::Shrine, 10.0f);
    const engine::Vec2 fire = shelter.Center();
    struct Case {
        const char* name;
        engine::Vec2 at;
        int matchId;
        bool sheltered;
    };
    const Case cases[] = {
        {"on the fire", fire, match.matchId, true},
        {"exactly on the radius", fire + engine::Vec2{0.0f, ArenaCamp::ShelterRadius}, match.matchId, true},
        {"just beyond", fire + engine::Vec2{0.0f, ArenaCamp::ShelterRadius + 0.01f}, match.matchId, false},
        {"the lobby", fire, -1, false},
        {"another match", fire, match.matchId + 1, false},
        {"on a shrine", shrine.Center(), match.matchId, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ArenaCamp::IsSheltered(world, c.at, c.matchId), c.sheltered);
    }
    shelter.active = false;
    EXPECT_FALSE(ArenaCamp::IsSheltered(world, fire, match.matchId)) << "a fire that went out";
}

TEST(ArenaCampRules, BlessingColoursAndTexts) {
    using Blessing = ArenaCamp::Blessing;
    struct Case {
        Blessing blessing;
        engine::Color32 color;
        const char* text;
    };
    const Case cases[] = {
        {Blessing::Might, {255, 90, 74, 255}, "Blessing of Might: +25% damage for 40s"},
        {Blessing::Swiftness, {255, 240, 154, 255}, "Blessing of Swiftness: +30% speed for 40s"},
        {Blessing::StoneSkin, {200, 208, 232, 255}, "Blessing of Stone: +5 defense for 40s"},
        {Blessing::Renewal, {95, 216, 106, 255}, "Blessing of Renewal: you feel refreshed"},
        {Blessing::Wisdom, {143, 240, 255, 255}, "Blessing of Wisdom: +60 XP"},
        {static_cast<Blessing>(9), {143, 240, 255, 255}, "Blessing of Wisdom: +60 XP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.blessing));
        const engine::Color32 color = ArenaCamp::BlessingColor(c.blessing);
        EXPECT_EQ(color.r, c.color.r);
        EXPECT_EQ(color.g, c.color.g);
        EXPECT_EQ(color.b, c.color.b);
        EXPECT_EQ(color.a, 255);
        EXPECT_STREQ(ArenaCamp::BlessingText(c.blessing), c.text);
    }
}

std::vector<int> Bytes(const ArenaCamp& camp, bool full) {
    net::NetworkWriter writer;
    if (full) {
        camp.WriteFullState(writer);
    } else {
        camp.WriteDelta(writer);
    }
    std::vector<int> bytes;
    for (const std::byte b : writer.Data()) bytes.push_back(std::to_integer<int>(b));
    return bytes;
}

// Camps have no template: the client builds them by the camp's own spawn id, and the match id
// (zigzag), kind and active byte follow in full; a change sends its mask bit and value.
TEST(ArenaCamp, ACampBuiltInCodeReachesTheClientWithItsState) {
    CampGame game(1);
    ASSERT_TRUE(game.isConnected);
    game::Match& match = game.StartWith({0}, GameMode::Deathmatch);
    game.Step(3);
    game::Match* second = game.Games().CreateMatch({}, GameMode::Deathmatch);
    ASSERT_EQ(second->matchId, 1);
    ArenaCamp& shrine = game.AddCamp(*second, ArenaCamp::Kind::Shrine, 2.0f);
    second->loot.emplace_back(&shrine.GetObject());
    EXPECT_EQ(shrine.GetObject().Name(), "ArenaCamp");
    EXPECT_EQ(shrine.Identity()->AssetId(), ArenaCamp::AssetId);
    EXPECT_EQ(Bytes(shrine, true), (std::vector<int>{2, 1, 1}));

    ASSERT_TRUE(game.StepUntil([&] { return ArenaCamp::All(game.ClientWorld(0)).size() == 1; }));
    ArenaCamp& mirror = *ArenaCamp::All(game.ClientWorld(0)).front();
    EXPECT_EQ(mirror.NetId(), shrine.NetId());
    EXPECT_EQ(mirror.GetObject().Position().x, shrine.GetObject().Position().x);
    EXPECT_EQ(Bytes(mirror, true), (std::vector<int>{2, 1, 1}));

    game.Step();
    shrine.active = false;
    EXPECT_EQ(Bytes(shrine, false), (std::vector<int>{4, 0}));
    ASSERT_TRUE(game.StepUntil([&] { return !mirror.active.Get(); }));
    EXPECT_EQ(mirror.matchId.Get(), 1);
    EXPECT_EQ(mirror.CampKind(), ArenaCamp::Kind::Shrine);

    game.Matches().ResetMatch(match);
    game.Matches().ReleaseMatch(second);
    EXPECT_TRUE(game.StepUntil([&] { return ArenaCamp::All(game.ClientWorld(0)).empty(); })) << "gone with the reset";
}

TEST(ArenaCamp, PushesMonstersOutOfABurningShelterUntilTheZonePutsItOut) {
    CampGame game(0);
    game.fixture.game->Step(1000, 0.25);  // a network clock well past the zone's whole timeline
    game::Match& match = game.StartWith({}, GameMode::Deathmatch, 1);
    ArenaCamp& shelter = game.AddCamp(match, ArenaCamp::Kind::Shelter, 6.0f);
    engine::Object& near = game.AddMonster(match, shelter, {2.5f, 0.0f});
    engine::Object& far = game.AddMonster(match, shelter, {2.7f, 0.0f});
    engine::Object& centred = game.AddMonster(match, shelter, {0.0f, 0.0f});
    const float frame = 0.02f;

    game.Step();
    EXPECT_NEAR(near.Position().x - shelter.Center().x, 2.5f + ArenaCamp::PushSpeed * frame, 1e-4f);
    EXPECT_FLOAT_EQ(near.Position().y, shelter.Center().y);
    EXPECT_NEAR(far.Position().x - shelter.Center().x, 2.7f, 1e-4f);
    EXPECT_NEAR((centred.Position().XY() - shelter.Center()).Length(), ArenaCamp::PushSpeed * frame, 1e-4f)
        << "pushed one step in some direction";

    // The zone passes the fire: out on the next server frame, and from then on no push.
    game.StepSeconds(game::MatchManager::StartCountdownSeconds + 0.1);
    ASSERT_TRUE(shelter.active.Get());
    ZoneGame::Zone(match).goNetTime = game.NetworkNow() - 160.0;  // closed at radius 5; the fire is at 6
    game.Step();
    EXPECT_FALSE(shelter.active.Get());
    near.SetPosition({shelter.Center().x + 1.0f, shelter.Center().y, 0.0f});
    game.Step(3);
    EXPECT_FLOAT_EQ(near.Position().x, shelter.Center().x + 1.0f);
}

// A tick every 2 s from the first frame of the started match, 3 health each, for the wounded
// alive inside only, and not within 3 s of the last damage.
TEST(ArenaCamp, HealsTheWoundedInsideWhoWereNotHitForThreeSeconds) {
    CampGame game(2);
    ASSERT_TRUE(game.isConnected);
    game::Match& match = game.StartWith({0, 1}, GameMode::Deathmatch);
    ArenaCamp& shelter = game.AddCamp(match, ArenaCamp::Kind::Shelter, 6.0f);
    game::LobbyPlayer& inside = game.Record(0);
    game::LobbyPlayer& outside = game.Record(1);
    inside.GetObject().SetPosition({shelter.Center().x, shelter.Center().y - ArenaCamp::ShelterRadius, 0.0f});
    outside.GetObject().SetPosition({shelter.Center().x, shelter.Center().y + ArenaCamp::ShelterRadius + 0.1f, 0.0f});
    game.StepToTick(shelter);
    CampGame::Hurt(outside, 10);

    // Hit 2.9 s before a tick: not on it, on the next one.
    game.StepUntil([&] { return shelter.regenTimer <= 0.9f; }, 200);
    CampGame::Hurt(inside, 10);
    const float wounded = ZoneGame::Hp(inside);
    const float outsideHp = ZoneGame::Hp(outside);
    ASSERT_LT(wounded, inside.Health()->maxHealth.Get());
    game.StepToTick(shelter);  // 0.9 s after the hit
    game.StepToTick(shelter);  // 2.9 s
    EXPECT_EQ(ZoneGame::Hp(inside), wounded);
    game.StepToTick(shelter);  // 4.9 s
    EXPECT_EQ(ZoneGame::Hp(inside), wounded + ArenaCamp::RegenAmount);
    EXPECT_EQ(ZoneGame::Hp(outside), outsideHp) << "0.1 beyond the radius";

    // The dead are never healed.
    ASSERT_TRUE(ZoneGame::Kill(inside));
    game.StepToTick(shelter);
    game.StepToTick(shelter);
    EXPECT_FALSE(inside.Health()->IsAlive());
}

// Both clients click the one shrine in the same frame: one blessing, one toast, one call.
TEST(ArenaCamp, AShrineBlessesOnlyTheFirstOfTwoPlayersInOneFrame) {
    CampGame game(2);
    ASSERT_TRUE(game.isConnected);
    game::Match& match = game.StartWith({0, 1}, GameMode::Deathmatch);
    game.Step(3);
    ArenaCamp& shrine = game.AddCamp(match, ArenaCamp::Kind::Shrine, 0.0f);
    ASSERT_TRUE(game.StepUntil([&] { return ArenaCamp::All(game.ClientWorld(0)).size() == 1 &&
                                            ArenaCamp::All(game.ClientWorld(1)).size() == 1; }));
    // Both stand next to the stone, on the server and on their own clients.
    for (int i = 0; i < 2; ++i) {
        const engine::Vec3 spot = shrine.GetObject().Position() + engine::Vec3{i == 0 ? 1.0f : -1.0f, 0.0f, 0.0f};
        game.Record(i).GetObject().SetPosition(spot);
        game.Own(i).GetObject().SetPosition(spot);
    }
    // The stone's own idle sparks would mix with the blessing's: its picture goes, and its last
    // sparks fade before the clicks.
    for (int i = 0; i < 2; ++i) {
        ArenaCamp* copy = ArenaCamp::All(game.ClientWorld(i)).front();
        if (auto* picture = copy->GetObject().Get<game::ArenaCampVisual>()) game.ClientWorld(i).Destroy(*picture);
    }
    game.StepSeconds(2.0);
    const engine::Vec2 stone = shrine.GetObject().Position().XY();
    for (int i = 0; i < 2; ++i) {
        const engine::Vec2 own = game.Own(i).GetObject().Position().XY();
        EXPECT_TRUE(ArenaCamp::TryActivateShrine(game.ClientWorld(i), own, stone + engine::Vec2{0.0f, 1.0f}));
    }
    // 14 coloured and 8 white sparks on every client, once.
    for (int i = 0; i < 2; ++i) {
        const auto& sparks = game::CombatFX::Get(game.ClientWorld(i))->Particles();
        const auto flying = [&sparks] {
            return std::count_if(sparks.begin(), sparks.end(), [](const auto& spark) { return spark.age < spark.life; });
        };
        ASSERT_TRUE(game.StepUntil([&] { return flying() > 0; })) << "client " << i;
        EXPECT_EQ(flying(), 22) << "client " << i;
    }
    EXPECT_FALSE(shrine.active.Get());
    game.StepSeconds(0.3);
    int toasts = 0;
    for (int i = 0; i < 2; ++i) {
        if (game.Toast(i).Text().rfind("Blessing of", 0) == 0) ++toasts;
    }
    EXPECT_EQ(toasts, 1);

    // Spent on the clients too: no second request is sent.
    ASSERT_TRUE(game.StepUntil([&] { return !ArenaCamp::All(game.ClientWorld(0)).front()->active.Get(); }));
    EXPECT_FALSE(ArenaCamp::TryActivateShrine(game.ClientWorld(0), game.Own(0).GetObject().Position().XY(),
                                              stone + engine::Vec2{0.0f, 1.0f}));
}

// Requests the server drops without a word: the dead, the lobby, another arena's shrine, too far.
TEST(ArenaCamp, AShrineIgnoresTheDeadTheLobbyAnotherArenaAndTheFar) {
    CampGame game(2);
    ASSERT_TRUE(game.isConnected);
    game::Match& match = game.StartWith({0}, GameMode::Deathmatch, 1);
    game.Step(3);
    game::LobbyPlayer& fighter = game.Record(0);
    game::LobbyPlayer& lobbyPlayer = game.Record(1);
    ArenaCamp& own = game.AddCamp(match, ArenaCamp::Kind::Shrine, 0.0f);
    game::Match* other = game.Games().CreateMatch({}, GameMode::Deathmatch);
    ASSERT_NE(other, nullptr);
    other->botsToAdd = 1;
    game.Games().StartMatch(*other);
    ArenaCamp& foreign = game.AddCamp(*other, ArenaCamp::Kind::Shrine, 0.0f);
    game.Step(3);

    // The request goes out from the player's client; the server judges its own positions.
    const auto request = [&](int client, ArenaCamp& shrine, float distance) {
        game::LobbyPlayer& player = game.Record(client);
        player.GetObject().SetPosition(shrine.GetObject().Position() + engine::Vec3{distance, 0.0f, 0.0f});
        const std::uint32_t netId = shrine.NetId();
        net::NetworkIdentity* mirror = net::NetworkContext::Of(game.ClientWorld(client)).Client().FindIdentity(netId);
        if (!mirror) return true;
        mirror->GetObject().Get<ArenaCamp>()->CmdActivate();
        game.Step(5);
        return !shrine.active.Get();
    };
    EXPECT_FALSE(request(0, foreign, 1.0f)) << "another arena's shrine";
    EXPECT_FALSE(request(1, own, 1.0f)) << "a player in the lobby";
    EXPECT_FALSE(request(0, own, ArenaCamp::ShrineRangeServer + 0.05f)) << "too far";
    ArenaCamp& spare = game.AddCamp(match, ArenaCamp::Kind::Shrine, 8.0f);
    game.Step(3);
    EXPECT_TRUE(request(0, spare, 1.0f)) << "the same request from a living player next to a shrine of his match";
    ASSERT_TRUE(ZoneGame::Kill(fighter));
    EXPECT_FALSE(request(0, own, 1.0f)) << "dead";
    EXPECT_TRUE(lobbyPlayer.currentMatchId.Get() < 0);
}

}  // namespace
