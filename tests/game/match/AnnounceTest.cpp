#include "game/combat/TeamIdentity.hpp"

#include "tests/game/match/MatchGame.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using game::GameMode;
using game::LobbyPlayer;
using matchtest::MatchGame;

// The winners' line reaches the lobby too; a winner without a name is left out, and with no
// named winner nothing is sent.
TEST(MatchManager, TheResultLineNamesTheWinnersAndTheirTeamColour) {
    MatchGame game(1, 3, true);
    ASSERT_TRUE(game.isConnected);
    ASSERT_TRUE(game.ChatLines(0).empty());
    LobbyPlayer& ann = game.AddLobbyPlayer("Ann");
    LobbyPlayer& nameless = game.AddLobbyPlayer("");
    LobbyPlayer& cid = game.AddLobbyPlayer("Cid<b>");
    LobbyPlayer& loser = game.AddLobbyPlayer("Lou");
    game::Match match;
    match.players = {&ann, &nameless, &cid, &loser};
    struct Case {
        GameMode mode;
        int team;
        std::vector<LobbyPlayer*> winners;
        std::string line;
    };
    const std::vector<Case> cases{
        {GameMode::TeamDeathmatch, 0, {&ann, &nameless}, "Team Blue (Ann) won a Team Deathmatch (4 players)!"},
        {GameMode::TeamDeathmatch, 1, {&ann, &cid}, "Team Red (Ann, Cid<b>) won a Team Deathmatch (4 players)!"},
        {GameMode::Deathmatch, 3, {&nameless, &cid}, "Cid<b> won a Deathmatch (4 players)!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        match.mode = c.mode;
        for (LobbyPlayer* winner : c.winners) winner->GetObject().Get<game::TeamIdentity>()->teamId = c.team;
        game::MatchManager::AnnounceResult(match, c.winners);
        EXPECT_TRUE(game.StepUntil([&] { return game.ChatShows(0, c.line); }, 100));
    }
    const std::size_t shown = game.ChatLines(0).size();
    game::MatchManager::AnnounceResult(match, {&nameless});
    game.Step(20);
    EXPECT_EQ(game.ChatLines(0).size(), shown);
}

// An announcement goes to every player of the match with a connection, bots included, and to
// nobody else; by id it needs a match that exists.
TEST(MatchManager, AnnouncementsReachThePlayersOfTheirMatchOnly) {
    MatchGame game(2);
    ASSERT_TRUE(game.isConnected);
    game::Match& match = game.StartWith({0}, GameMode::Deathmatch, 1);
    game.Matches().AnnounceToMatch(match.matchId, "A bat swarm is coming!");
    game.Matches().AnnounceToMatch(5, "nowhere");
    ASSERT_TRUE(game.StepUntil([&] { return game.Toast(0).Text() == "A bat swarm is coming!"; }));
    game.Step(10);
    EXPECT_EQ(game.Toast(1).Text(), "");
}

}  // namespace
