/*
 * Tests the path of a chat message from typed text to what players see. Static helpers that clean,
 * format or parse text are checked by value alone, while rate limits and bubbles run on components
 * inside a fresh World. The limits take their time as an argument, so no clock is needed and calls
 * must come in rising time order. Bubbles get their font, place and expiry from calls to Show and
 * from World steps of 0.02 s, so each check reads the state left by the calls before it.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/text/FontLibrary.hpp"
#include "engine/text/RichText.hpp"
#include "engine/ui/Text.hpp"

#include "game/chat/EmoteBubble.hpp"
#include "game/chat/Emotes.hpp"
#include "game/chat/LocalPlayerChat.hpp"
#include "game/chat/UIPlayerChatBubble.hpp"
#include "game/ui/UIChat.hpp"
#include "game/ui/UIPlayerName.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using game::Emotes;
using game::LocalPlayerChat;

struct CleanCase {
    std::string sent;
    std::string relayed;
};

class ChatCleanLine : public ::testing::TestWithParam<CleanCase> {};

TEST_P(ChatCleanLine, TrimsCollapsesAndCuts) {
    EXPECT_EQ(LocalPlayerChat::CleanLine(GetParam().sent), GetParam().relayed);
}

// The limit is 40 UTF-16 units, counted after whitespace is trimmed and collapsed: 3 + 20 + 5 + 20
// characters shrink to 20 + 1 + 20 = 41, so one 'b' is lost. No-break, em and ideographic spaces
// count as whitespace, but a zero-width space does not. An emoji takes two units, so after 38
// letters it fits exactly.
INSTANTIATE_TEST_SUITE_P(
    Table, ChatCleanLine,
    ::testing::Values(CleanCase{"  gg   all \t\n well  played ", "gg all well played"}, CleanCase{"", ""},
                      CleanCase{" \t\u3000\u00a0 ", ""}, CleanCase{"a\u2003\u2003b\u00a0c", "a b c"},
                      CleanCase{"zero\u200bwidth", "zero\u200bwidth"},
                      CleanCase{std::string(41, 'x'), std::string(40, 'x')},
                      CleanCase{"   " + std::string(20, 'a') + "     " + std::string(20, 'b'),
                                std::string(20, 'a') + " " + std::string(19, 'b')},
                      // 39 units and a character of two units: the pair would be cut, so it goes.
                      CleanCase{std::string(39, 'x') + "\xF0\x9F\x98\x80", std::string(39, 'x')},
                      CleanCase{std::string(38, 'x') + "\xF0\x9F\x98\x80", std::string(38, 'x') + "\xF0\x9F\x98\x80"}));

class ChatComponent : public ::testing::Test {
protected:
    // Declared before chat, because members are initialised in order and chat's initialiser needs
    // a live World. GoogleTest builds a new fixture for each test, so no window or cooldown
    // carries over.
    engine::World world;
    LocalPlayerChat& chat = world.CreateObject("Player").Add<LocalPlayerChat>();
};

TEST_F(ChatComponent, TheRateWindowPassesThreeLinesAndCountsRefusedOnes) {
    struct Attempt {
        float at;
        bool passes;
    };
    // The line at 0 s opens a window that admits two more. Those at 3 s and 4 s are refused, since
    // exactly 4 s still belongs to the old window. The line at 4.5 s opens the next one and the
    // line at 5 s is its second, which gives the start and count checked below.
    const std::vector<Attempt> attempts{{0.0f, true},  {1.0f, true}, {2.0f, true}, {3.0f, false},
                                        {4.0f, false}, {4.5f, true}, {5.0f, true}};
    for (const Attempt& attempt : attempts) {
        EXPECT_EQ(chat.AdmitLine(attempt.at), attempt.passes) << "at " << attempt.at << " s";
    }
    EXPECT_EQ(chat.chatWindowStart, 4.5f);
    EXPECT_EQ(chat.chatInWindow, 2);
}

TEST_F(ChatComponent, KeepsSendingAndStaysRefusedUntilTheWindowEnds) {
    EXPECT_TRUE(chat.AdmitLine(10.0f));
    // Eight more attempts, from 10.1 to 13.6 s. None of them may move the window's start, or the
    // line at 14.01 s would be refused too.
    for (float at = 10.1f; at <= 14.0f; at += 0.5f) chat.AdmitLine(at);
    EXPECT_FALSE(chat.AdmitLine(14.0f)) << "exactly 4 s is still the old window";
    EXPECT_TRUE(chat.AdmitLine(14.01f));
}

TEST_F(ChatComponent, EmotesNeedTheCooldownAndAKnownIndex) {
    EXPECT_TRUE(chat.AdmitEmote(0, 0.0f));
    EXPECT_FALSE(chat.AdmitEmote(1, 1.0f));
    // The cooldown runs from the last admitted emote: the refusal at 1.0 s does not restart it, so
    // 1.2 s after the first one is enough.
    EXPECT_TRUE(chat.AdmitEmote(1, 1.2f));
    EXPECT_FALSE(chat.AdmitEmote(6, 10.0f));
    EXPECT_FALSE(chat.AdmitEmote(255, 20.0f));
    // Same instant as the refused 255. Index 5 is the last valid one.
    EXPECT_TRUE(chat.AdmitEmote(5, 20.0f)) << "a refused index does not start the cooldown";
}

/// The characters a rich-text component shows for a line.
std::string Shown(const std::string& markup) {
    std::u32string shown;
    for (const auto& c : engine::text::ParseRichText(markup, {})) shown += c.codePoint;
    std::string utf8;
    // Folds everything outside ASCII to '?', so a stray invisible character would show up in the
    // comparison.
    for (char32_t c : shown) utf8 += static_cast<char>(c < 0x80 ? c : '?');
    return utf8;
}

TEST(ChatMarkup, TypedTextAndNamesNeverActAsMarkup) {
    struct Case {
        std::string name;
        std::string msg;
        std::string shown;
    };
    // A closing noparse tag in the message would end the literal section, so it is dropped in any
    // letter case. The fourth case needs repeated removal: taking out the inner tag joins "</no"
    // and "parse>" into a new closing tag, which must go as well.
    const std::vector<Case> cases{
        {"bob", "hi <b>all</b>", "bob: hi <b>all</b>"},
        {"bob", "</noparse><color=red>x", "bob: <color=red>x"},
        {"bob", "</NoParse><color=red>x", "bob: <color=red>x"},
        {"bob", "</no</noparse>parse><b>x", "bob: <b>x"},
        {"<color=red>eve</color>", "hi", "<color=red>eve</color>: hi"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Shown(LocalPlayerChat::OverlayLine(c.name, c.msg)), c.shown) << c.msg;
    }
    EXPECT_EQ(Shown(LocalPlayerChat::SystemLine("<b>x</b> won")), "<b>x</b> won");
    // The visible text alone cannot show styling, so the first character of the name is checked
    // for its colour.
    const auto name = engine::text::ParseRichText(LocalPlayerChat::OverlayLine("bob", "x"), {});
    ASSERT_FALSE(name.empty());
    engine::Color yellow;
    ASSERT_TRUE(engine::text::NamedColor("yellow", yellow));
    EXPECT_EQ(name.front().style.color, yellow);
}

TEST(ChatBubbleText, PutsAZeroWidthSpaceAfterEveryOpeningBracket) {
    EXPECT_EQ(game::UIPlayerChatBubble::Literal("<b>hi</b> <3"), "<\u200Bb>hi<\u200B/b> <\u200B3");
    EXPECT_EQ(game::UIPlayerChatBubble::Literal("plain"), "plain");
}

TEST(ChatBubbleLook, TakesTheNameTagsFontAndOnScreenSizeOnceTheTagHasAFont) {
    engine::World world;
    engine::Object& player = world.CreateObject("Player");
    game::UIPlayerChatBubble& bubble = game::UIPlayerChatBubble::BuildBelow(player);
    // The tag sits in its own branch at twice the bubble's scale, bold and outlined.
    engine::Object& tag = world.CreateObject("NameTag", &player);
    tag.SetLocalScale({1.0f / 16.0f, 1.0f / 16.0f, 1.0f});
    auto& name = world.CreateObject("Name", &tag).Add<engine::ui::Text>();
    name.isBold = true;
    name.hasOutline = true;
    name.outlineWidth = 2;
    tag.Add<game::UIPlayerName>().nameText = name;
    engine::ui::Text& message = *bubble.messageText.Get();
    const int ownSize = message.fontSize;

    bubble.Show("first");
    EXPECT_FALSE(bubble.IsStyled()) << "the tag has no font yet";
    EXPECT_EQ(message.font, nullptr);
    EXPECT_EQ(message.fontSize, ownSize);

    ASSERT_TRUE(name.SetFontName(engine::text::FontLibrary::Bold8));
    bubble.Show("second");
    EXPECT_TRUE(bubble.IsStyled());
    EXPECT_EQ(message.font, name.font);
    // The tag's outline is taken over but its bold flag is not, although the tag has it set.
    EXPECT_FALSE(message.isBold);
    EXPECT_TRUE(message.hasOutline);
    EXPECT_EQ(message.outlineWidth, 2);
    EXPECT_EQ(message.color, (engine::Color{244.0f / 255.0f, 240.0f / 255.0f, 232.0f / 255.0f, 1.0f}));
    // 8 at 1/16 reads as 16 at the bubble's 1/32.
    EXPECT_EQ(message.fontSize, 16);
    EXPECT_EQ(message.text, "second");

    // Taking the look again would give 4 * (1/16) / (1/32) = 8, so a size still at 16 shows that
    // later calls leave it alone.
    name.fontSize = 4;
    bubble.Show("third");
    EXPECT_EQ(message.fontSize, 16) << "the look is taken once";
}

TEST(ChatBubbleLook, PlatesOfCloseCharactersStackAndALoneOneKeepsItsPlace) {
    engine::World world;
    const auto speaker = [&world](engine::Vec2 at) -> game::UIPlayerChatBubble& {
        engine::Object& player = world.CreateObject("Player");
        player.SetPosition({at.x, at.y, 0.0f});
        return game::UIPlayerChatBubble::BuildBelow(player);
    };
    game::UIPlayerChatBubble& lower = speaker({0.0f, 0.0f});
    game::UIPlayerChatBubble& higher = speaker({0.5f, 0.1f});
    game::UIPlayerChatBubble& apart = speaker({12.0f, 0.0f});
    world.Step(0.02);
    // The higher character speaks first, so the order of speaking cannot be what leaves the lower
    // plate in place.
    for (game::UIPlayerChatBubble* bubble : {&higher, &lower, &apart}) bubble->Show("you are all lovely");
    world.Step(0.02);
    // Height above the plate's own character, which makes characters standing at different heights
    // comparable.
    const auto base = [](game::UIPlayerChatBubble& bubble) {
        return bubble.GetObject().Position().y - bubble.GetObject().Parent()->Position().y;
    };
    ASSERT_TRUE(lower.PlateRect() && higher.PlateRect() && apart.PlateRect());
    EXPECT_FALSE(lower.PlateRect()->Overlaps(*higher.PlateRect()));
    EXPECT_FLOAT_EQ(base(lower), base(apart)) << "the lower character's plate keeps its place";
    EXPECT_GT(base(higher), base(lower));
    // Just clear of the one below, not further.
    EXPECT_NEAR(higher.PlateRect()->y, lower.PlateRect()->y + lower.PlateRect()->height + 1.0f / 32.0f, 1e-4f);

    // Once the lines are gone the plates go back to their places.
    for (int frame = 0; frame < 550; ++frame) world.Step(0.02);
    // 550 steps of 0.02 s are 11 s, after which no line is left and PlateRect is empty.
    EXPECT_FALSE(higher.PlateRect());
    EXPECT_FLOAT_EQ(base(higher), base(lower));
}

TEST(EmoteCommands, NamesAndAliasesInAnyCaseAfterASlash) {
    struct Case {
        const char* msg;
        int index;
    };
    // The slash must be the very first character. Spaces around the word after it are ignored, but
    // the whole remainder has to match a name or alias, so "/lol now" is ordinary chat and gives
    // -1.
    const std::vector<Case> cases{{"/hi", 0},    {"/GG", 1},     {"/love", 2},     {"/lol", 3},   {"/angry", 4},
                                  {"/what", 5},  {"/ HUH", 5},   {"/?", 5},        {"/heart", 2}, {"/<3", 2},
                                  {"/Hello", 0}, {"/wave ", 0},  {"/  lol  ", 3},  {"lol", -1},   {"", -1},
                                  {"/", -1},     {"/leave", -1}, {"/lol now", -1}, {" /lol", -1}};
    for (const Case& c : cases) EXPECT_EQ(Emotes::FromChatCommand(c.msg), c.index) << c.msg;
    EXPECT_EQ(Emotes::IndexOf("lol"), 3);
    // Unlike a typed command, this lookup is case-sensitive.
    EXPECT_EQ(Emotes::IndexOf("LOL"), -1);
}

TEST(ChatLineFade, FullForEightSecondsThenFadingOverOneAndAHalf) {
    using Line = game::UIChat::ChatLine;
    EXPECT_FLOAT_EQ(Line::Strength(8.0, 0.0, false), 1.0f);
    // 0.75 s into the 1.5 s fade leaves 1 - 0.75 / 1.5 = 0.5.
    EXPECT_FLOAT_EQ(Line::Strength(8.75, 0.0, false), 0.5f);
    EXPECT_FLOAT_EQ(Line::Strength(9.5, 0.0, false), 0.0f);
    EXPECT_FLOAT_EQ(Line::Strength(100.0, 0.0, true), 1.0f) << "typing shows every line";
}

TEST(EmoteBubbleMotion, PopsInAndFadesOut) {
    EXPECT_FLOAT_EQ(game::EmoteBubble::PopInScale(0.0f), 0.4f);
    EXPECT_FLOAT_EQ(game::EmoteBubble::PopInScale(0.04f), 0.825f);
    // The scale overshoots its final size before settling at 1.
    EXPECT_NEAR(game::EmoteBubble::PopInScale(0.12f), 1.125f, 1e-5f);
    EXPECT_FLOAT_EQ(game::EmoteBubble::PopInScale(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(game::EmoteBubble::Alpha(1.0f), 1.0f);
    EXPECT_NEAR(game::EmoteBubble::Alpha(2.35f), 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(game::EmoteBubble::Alpha(2.5f), 0.0f);
}

}  // namespace
