/*
 * Plays the duo party rules through three connected clients and their server. Commands leave from
 * a client's own record, the server decides and changes the pending invite, partner, ready and
 * mode fields, and the outcome comes back as replicated fields, toast lines and the invite popup.
 * Nothing travels unless the game is stepped, so the helpers settle after each action. Game time
 * also drives the invite cooldown and the invite timeout, which tests pass with explicit waits.
 * Some tests write server records directly to reach a state without playing it out.
 */
#include "engine/log/Log.hpp"

#include "game/player/PlayerTemplate.hpp"

#include "tests/game/lobby/LobbyGame.hpp"

#include <gtest/gtest.h>

namespace {

using game::GameMode;
using game::LobbyPlayer;
using lobbytest::LobbyGame;

// These double as client indices and follow the order of the names given to LobbyGame, so the two
// must be changed together.
constexpr std::size_t Alice = 0;
constexpr std::size_t Bob = 1;
constexpr std::size_t Cleo = 2;

/// Three logged-in players in the lobby, on the fixture's hand clock.
class DuoParty : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(game.ConnectAll()); }

    /// Steps the hand clock by whole seconds of game time.
    void Wait(double seconds) { game.Fixture().Step(static_cast<int>(seconds * 10.0), 0.1); }

    /// Lets commands, replies and state changes travel.
    void Settle() { game.Step(10); }

    // Settling is shorter than the invite cooldown, so a second invite from the same player is
    // ignored unless the test waits first.
    void Invite(std::size_t from, std::size_t to) {
        game.Own(from).CmdInviteToParty(game.NetIdOf(to));
        Settle();
    }

    // Sends the command directly and not through the popup, so a test can answer late or name an
    // inviter who never asked.
    void Answer(std::size_t who, std::size_t inviter, bool accept) {
        game.Own(who).CmdAnswerPartyInvite(game.NetIdOf(inviter), accept);
        Settle();
    }

    // Accepts through the popup, so the invite must have been delivered: a refused first invite
    // leaves no popup to call. The closing wait uses up the inviter's cooldown, so the test can go
    // on with another invite at once.
    void FormDuo(std::size_t inviter, std::size_t answerer) {
        Invite(inviter, answerer);
        game.Invite(answerer)->Accept();
        Settle();
        Wait(InviteCooldownWait);
    }

    // Empty when no toast is shown, even if the toast still holds its last text.
    [[nodiscard]] std::string ToastOf(std::size_t i) {
        return game.Toast(i).IsShown() ? game.Toast(i).ShownText() : "";
    }

    // Just over the two second cooldown; Wait turns it into 21 steps of 0.1 seconds.
    static constexpr double InviteCooldownWait = 2.1;

    LobbyGame game{{"alice", "bob", "cleo"}};
};

TEST_F(DuoParty, InviteShowsThePopupAndTellsTheInviter) {
    Invite(Alice, Bob);
    EXPECT_TRUE(game.InviteShown(Bob));
    EXPECT_EQ(game.Invite(Bob)->Text(), "alice invites you to a duo");
    EXPECT_EQ(game.Invite(Bob)->InviterNetId(), game.NetIdOf(Alice));
    EXPECT_EQ(ToastOf(Alice), "Duo invite sent to bob.");
    // The invite is kept on the invited player's server record as the inviter's net id, with 0 for
    // none.
    EXPECT_EQ(game.OnServer(Bob).pendingInviteFrom, game.NetIdOf(Alice));
}

TEST_F(DuoParty, AcceptedInviteFormsAMutualDuoUnreadiesBothAndTakesTheInvitersMode) {
    // The two start with different modes, so that Bob's change from Deathmatch to TeamDeathmatch
    // shows whose mode wins.
    game.Own(Alice).CmdSetReady(true, GameMode::TeamDeathmatch);
    game.Own(Bob).CmdSetReady(true, GameMode::Deathmatch);
    Settle();
    Invite(Alice, Bob);
    game.Invite(Bob)->Accept();
    Settle();

    // Cleo looks too, because the partner ids must reach players outside the duo.
    for (std::size_t viewer : {Alice, Bob, Cleo}) {
        EXPECT_EQ(game.SeenBy(viewer, Alice)->partnerNetId.Get(), game.NetIdOf(Bob));
        EXPECT_EQ(game.SeenBy(viewer, Bob)->partnerNetId.Get(), game.NetIdOf(Alice));
    }
    EXPECT_FALSE(game.Own(Alice).isReady.Get());
    EXPECT_FALSE(game.Own(Bob).isReady.Get());
    EXPECT_EQ(game.Own(Bob).SelectedMode.Get(), GameMode::TeamDeathmatch);
    EXPECT_EQ(ToastOf(Bob), "You are now a duo with alice!");
    EXPECT_EQ(ToastOf(Alice), "You are now a duo with bob!");
    // Partner() finds the record in its own world, so it equals Bob as Alice's client sees him,
    // not Bob's own record on his client.
    EXPECT_EQ(game.Own(Alice).Partner(), game.SeenBy(Alice, Bob));
}

TEST_F(DuoParty, InviteOfSelfBotOrUnknownIdIsSilentButStartsTheCooldown) {
    // The bot is spawned on the server alone and has no client behind it, so its pending invite is
    // read straight from its record.
    engine::Object* bot = game.ServerWorld().Instantiate(game::PlayerTemplate::Name, {});
    ASSERT_NE(bot, nullptr);
    game.Fixture().ServerManager().Server().Spawn(*bot);
    bot->Get<LobbyPlayer>()->isBot = true;
    const std::uint32_t botId = bot->Get<net::NetworkIdentity>()->NetId();
    const std::uint32_t unknownId = 99999;

    for (const std::uint32_t target : {game.NetIdOf(Alice), botId, unknownId}) {
        SCOPED_TRACE(target);
        game.Own(Alice).CmdInviteToParty(target);
        Settle();
        EXPECT_EQ(ToastOf(Alice), "");
        EXPECT_EQ(game.OnServer(Alice).pendingInviteFrom, 0u);
        EXPECT_EQ(bot->Get<LobbyPlayer>()->pendingInviteFrom, 0u);
        // Within the two seconds a real invite is ignored too.
        Invite(Alice, Bob);
        EXPECT_FALSE(game.InviteShown(Bob));
        EXPECT_EQ(game.OnServer(Bob).pendingInviteFrom, 0u);
        // The cooldown must end before the next target is tried, or that silence could come from
        // the cooldown and not from the target.
        Wait(InviteCooldownWait);
    }
    Invite(Alice, Bob);
    EXPECT_TRUE(game.InviteShown(Bob));
}

TEST_F(DuoParty, SecondInviteWithinTwoSecondsIsIgnoredWithoutText) {
    Invite(Alice, Bob);
    // Removes the line of the first invite, so an empty toast later proves the second one said
    // nothing.
    game.Toast(Alice).Clear();
    Invite(Alice, Cleo);
    EXPECT_FALSE(game.InviteShown(Cleo));
    EXPECT_EQ(ToastOf(Alice), "");
    Wait(InviteCooldownWait);
    Invite(Alice, Cleo);
    EXPECT_TRUE(game.InviteShown(Cleo));
}

TEST_F(DuoParty, AnswerAfterTheTimeoutDoesNothingAndUsesUpTheInvite) {
    Invite(Alice, Bob);
    game.Toast(Alice).Clear();
    // 310 steps of 0.1 seconds, past the invite's lifetime. The answer below names the right
    // inviter, so only its age can make it fail.
    Wait(31.0);
    Answer(Bob, Alice, true);
    EXPECT_EQ(game.OnServer(Bob).partnerNetId.Get(), 0u);
    // A late answer still clears the pending invite, so it can't be answered again.
    EXPECT_EQ(game.OnServer(Bob).pendingInviteFrom, 0u);
    EXPECT_EQ(ToastOf(Alice), "");
    EXPECT_EQ(ToastOf(Bob), "");
}

TEST_F(DuoParty, AnswerNamingAnotherInviterCancelsThePendingInvite) {
    Invite(Alice, Bob);
    Answer(Bob, Cleo, true);
    EXPECT_EQ(game.OnServer(Bob).pendingInviteFrom, 0u);
    // This answer would have been right before, but the wrong one already used up the invite, so
    // no duo forms on either side.
    Answer(Bob, Alice, true);
    EXPECT_EQ(game.OnServer(Bob).partnerNetId.Get(), 0u);
    EXPECT_EQ(game.OnServer(Alice).partnerNetId.Get(), 0u);
}

TEST_F(DuoParty, DeclineTellsTheInviterOnly) {
    Invite(Alice, Bob);
    game.Toast(Alice).Clear();
    game.Invite(Bob)->Decline();
    Settle();
    EXPECT_EQ(ToastOf(Alice), "bob declined your duo invite.");
    EXPECT_EQ(ToastOf(Bob), "");
    EXPECT_EQ(game.OnServer(Bob).partnerNetId.Get(), 0u);
}

TEST_F(DuoParty, APlayerWithoutAccountNameIsCalledPlayer) {
    game.OnServer(Alice).GetObject().Get<game::PlayerAccount>()->playerName = std::string();
    Settle();
    Invite(Alice, Bob);
    EXPECT_EQ(game.Invite(Bob)->Text(), "Player invites you to a duo");
}

TEST_F(DuoParty, NamesInTheToastLinesReadAsTypedEvenWithMarkup) {
    // The name holds a closing noparse tag, so wrapping it in noparse tags would not be enough:
    // the wrap would end early and the rest could be read as markup.
    const std::string name = "<color=red>bob</noparse></color>";
    game.OnServer(Bob).GetObject().Get<game::PlayerAccount>()->playerName = name;
    Settle();
    Invite(Alice, Bob);
    EXPECT_EQ(ToastOf(Alice), "Duo invite sent to " + name + ".");
    // Declining clears the first invite, and the wait below ends its cooldown, so FormDuo can send
    // a new one and bring up the second kind of toast line.
    Answer(Bob, Alice, false);
    game.Toast(Alice).Clear();
    Wait(InviteCooldownWait);
    FormDuo(Alice, Bob);
    EXPECT_EQ(ToastOf(Alice), "You are now a duo with " + name + "!");
}

TEST_F(DuoParty, InvitesFromOrToADuoMemberAreToldApart) {
    FormDuo(Alice, Bob);
    // FormDuo has already waited out Alice's cooldown, so she gets the refusal text and not the
    // silence of a too early invite.
    Invite(Alice, Cleo);
    EXPECT_EQ(ToastOf(Alice), "Leave your duo first to invite someone else.");
    Invite(Cleo, Bob);
    EXPECT_EQ(ToastOf(Cleo), "bob is already in a duo.");
    // The popup closed when Bob accepted Alice, and the refused invite must not open it again.
    EXPECT_FALSE(game.InviteShown(Bob));
}

TEST_F(DuoParty, InviteToAPlayerInAMatchIsToldAndNotSent) {
    // Match id 0 is a real match, so a check for being in one must not treat 0 as none.
    game.OnServer(Bob).currentMatchId = 0;
    Settle();
    Invite(Alice, Bob);
    EXPECT_EQ(ToastOf(Alice), "bob is in a match right now.");
    EXPECT_EQ(game.OnServer(Bob).pendingInviteFrom, 0u);
}

TEST_F(DuoParty, AcceptWhenTheInviterFoundAnotherPartnerIsRefusedToTheAnswerer) {
    Invite(Alice, Bob);
    Wait(InviteCooldownWait);
    Invite(Cleo, Alice);
    Answer(Alice, Cleo, true);
    game.Toast(Alice).Clear();
    // Alice's invite to Bob is still pending and only a few seconds old, so the refusal comes from
    // her new duo with Cleo. Only Bob, who answered, is told.
    Answer(Bob, Alice, true);
    EXPECT_EQ(ToastOf(Bob), "The duo could not be formed.");
    EXPECT_EQ(ToastOf(Alice), "");
    EXPECT_EQ(game.OnServer(Bob).partnerNetId.Get(), 0u);
}

TEST_F(DuoParty, ReadyAndModeFollowThePartnerInBothFormsOfSetReady) {
    FormDuo(Alice, Bob);
    game.Own(Alice).CmdSetReady(true, GameMode::Deathmatch);
    Settle();
    EXPECT_TRUE(game.Own(Bob).isReady.Get());
    EXPECT_EQ(game.Own(Bob).SelectedMode.Get(), GameMode::Deathmatch);

    // Either member can change the state of both: Alice readied the duo and Bob now takes it back.
    game.Own(Bob).ToggleReady();
    Settle();
    EXPECT_FALSE(game.Own(Alice).isReady.Get());
    EXPECT_FALSE(game.Own(Bob).isReady.Get());

    // The mode command stays with its sender.
    game.Own(Alice).CmdSetGameMode(GameMode::TeamDeathmatch);
    Settle();
    EXPECT_EQ(game.Own(Bob).SelectedMode.Get(), GameMode::Deathmatch);
    // Without a mode argument the sender's current mode is passed on. Alice holds TeamDeathmatch
    // from the command above, so Bob moves from Deathmatch to it now, and not earlier.
    game.Own(Alice).CmdSetReady(true);
    Settle();
    EXPECT_TRUE(game.Own(Bob).isReady.Get());
    EXPECT_EQ(game.Own(Bob).SelectedMode.Get(), GameMode::TeamDeathmatch);
}

TEST_F(DuoParty, ReadyWhilePartnerIsInAMatchTellsTheSenderAndLeavesThePartner) {
    FormDuo(Alice, Bob);
    game.OnServer(Bob).currentMatchId = 2;
    Settle();
    game.Own(Alice).CmdSetReady(true, GameMode::Deathmatch);
    Settle();
    EXPECT_EQ(ToastOf(Alice), "Your duo partner is still in a match - you will start together.");
    // The sender's own ready state still takes effect; only the copy to the partner is held back.
    EXPECT_TRUE(game.Own(Alice).isReady.Get());
    EXPECT_FALSE(game.OnServer(Bob).isReady.Get());
}

TEST_F(DuoParty, LeavingTellsBothFreesThePartnerAndUnreadiesIt) {
    FormDuo(Alice, Bob);
    // Readies both through the duo, so that the check below sees Bob's flag really being cleared
    // when Alice leaves.
    game.Own(Bob).CmdSetReady(true, GameMode::Deathmatch);
    Settle();
    game.Own(Alice).CmdLeaveParty();
    Settle();
    EXPECT_EQ(game.Own(Alice).partnerNetId.Get(), 0u);
    EXPECT_EQ(game.Own(Bob).partnerNetId.Get(), 0u);
    EXPECT_FALSE(game.Own(Bob).isReady.Get());
    EXPECT_EQ(ToastOf(Bob), "alice left the duo.");
    EXPECT_EQ(ToastOf(Alice), "You left the duo.");
}

TEST_F(DuoParty, LeavingADuoWhosePartnerPointsElsewhereClearsOnlyTheLeaver) {
    FormDuo(Alice, Bob);
    // Makes the link one-sided: Alice points to Bob while Bob points to Cleo. Leaving may clear
    // the partner's field only if it points back to the leaver.
    game.OnServer(Bob).partnerNetId = game.NetIdOf(Cleo);
    Settle();
    game.Own(Alice).CmdLeaveParty();
    Settle();
    EXPECT_EQ(game.OnServer(Alice).partnerNetId.Get(), 0u);
    EXPECT_EQ(game.OnServer(Bob).partnerNetId.Get(), game.NetIdOf(Cleo));
    EXPECT_EQ(ToastOf(Alice), "You left the duo.");
    // Bob's toast may still show an earlier line, so the check rules out this one text and doesn't
    // ask for an empty toast.
    EXPECT_NE(ToastOf(Bob), "alice left the duo.");
}

TEST_F(DuoParty, APartnerWhoLeavesTheGameIsNamedToTheOtherWhoIsUnreadied) {
    FormDuo(Alice, Bob);
    game.Own(Bob).CmdSetReady(true, GameMode::Deathmatch);
    Settle();
    // No leave command is sent here, so the server has to notice the lost connection itself. That
    // can take longer than Settle, hence the stepping until Bob is free; from here on only Bob is
    // looked at.
    game.Manager(Alice).StopClient();
    ASSERT_TRUE(game.StepUntil([&] { return game.OnServer(Bob).partnerNetId.Get() == 0; }));
    Settle();
    EXPECT_EQ(ToastOf(Bob), "alice left the game.");
    EXPECT_FALSE(game.Own(Bob).isReady.Get());
    EXPECT_EQ(game.Own(Bob).partnerNetId.Get(), 0u);
}

TEST_F(DuoParty, NoReadyForAPartnerWhoseMatchIsBeingPrepared) {
    FormDuo(Alice, Bob);
    // Set on the server's record, where the ready command is handled, so nothing needs to settle
    // before Alice sends it.
    game.OnServer(Bob).isMatchBeingPrepared = true;
    game.Own(Alice).CmdSetReady(true, GameMode::Deathmatch);
    Settle();
    EXPECT_TRUE(game.OnServer(Alice).isReady.Get());
    EXPECT_FALSE(game.OnServer(Bob).isReady.Get());
}

}  // namespace
