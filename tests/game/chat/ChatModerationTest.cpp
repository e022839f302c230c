/*
 * Checks chat moderation in two layers. The static word functions are driven by tables: Normalize
 * folds look-alike characters to letters, Collapse shortens repeats, IsBad judges one word against
 * the roots, and Filter masks the bad words within a line. The per-World part keeps the block list
 * and each speaker's recent lines. Tests of that part get a preferences file of their own, and a
 * second World on the same file stands for a later run of the game.
 */
#include "engine/core/World.hpp"
#include "engine/prefs/Preferences.hpp"

#include "game/chat/ChatModeration.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using game::ChatModeration;

TEST(ChatModerationRoots, HoldTwentyTwoPlainSevenWordStartAndNineWholeWordRoots) {
    const auto& roots = ChatModeration::ParsedRoots();
    // 22 + 7 + 9 makes 38, so together with the three counts below no root can carry a fourth
    // mode.
    ASSERT_EQ(roots.size(), 38u);
    const auto count = [&](char mode) {
        return std::count_if(roots.begin(), roots.end(), [mode](const auto& root) { return root.mode == mode; });
    };
    EXPECT_EQ(count(' '), 22);
    EXPECT_EQ(count('^'), 7);
    EXPECT_EQ(count('='), 9);
    for (const auto& root : roots) {
        EXPECT_FALSE(root.text.empty());
        // The mode marker must have been split off into root.mode; left in the text it would be
        // matched as a character of the word.
        EXPECT_NE(root.text.front(), '^');
        EXPECT_NE(root.text.front(), '=');
        // A root spelt sh1t would fail here, since the word it is meant for arrives as shit.
        EXPECT_EQ(root.text, ChatModeration::Normalize(root.text)) << "a root no normalised word could reach";
        // The collapsed form is stored beside the text, so it has to agree with what Collapse
        // makes of that text.
        EXPECT_EQ(root.collapsed, ChatModeration::Collapse(root.text));
    }
}

struct NormalizeCase {
    const char* word;
    const char* expected;
};

class ChatModerationNormalize : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(ChatModerationNormalize, LowersAndMapsLookAlikes) {
    EXPECT_EQ(ChatModeration::Normalize(GetParam().word), GetParam().expected);
}

// Each character gives one letter; even the sharp s gives a single s. The digits 2, 6, 8 and 9
// stand for no letter and stay, and Cyrillic is lowered but not turned into Latin.
INSTANTIATE_TEST_SUITE_P(
    Table, ChatModerationNormalize,
    ::testing::Values(NormalizeCase{"H3LL0", "hello"}, NormalizeCase{"!1i", "iii"}, NormalizeCase{"7est", "test"},
                      NormalizeCase{"$5\u00df", "sss"}, NormalizeCase{"4@\u00e4\u00c4", "aaaa"},
                      NormalizeCase{"\u00d6\u00f6\u00dc\u00fc", "oouu"}, NormalizeCase{"2689", "2689"},
                      NormalizeCase{"\u041f\u0420\u0418", "\u043f\u0440\u0438"}, NormalizeCase{"", ""}));

// Only direct neighbours form a run, so abab stays. The umlaut case shows that whole characters
// are compared: its two UTF-8 bytes alternate, so a byte-wise pass would find no repeat.
TEST(ChatModerationCollapse, KeepsEachRunOnce) {
    EXPECT_EQ(ChatModeration::Collapse("fuuuuccck"), "fuck");
    EXPECT_EQ(ChatModeration::Collapse("abab"), "abab");
    EXPECT_EQ(ChatModeration::Collapse("\u00e4\u00e4\u00e4x"), "\u00e4x");
    EXPECT_EQ(ChatModeration::Collapse(""), "");
}

struct WordCase {
    const char* word;
    bool isBad;
    // Printed on failure, to name the rule that the case stands for.
    const char* why;
};

class ChatModerationIsBad : public ::testing::TestWithParam<WordCase> {};

TEST_P(ChatModerationIsBad, JudgesTheWord) {
    EXPECT_EQ(ChatModeration::IsBad(GetParam().word), GetParam().isBad) << GetParam().why;
}

// Stretched spellings count only for plain and word start roots whose collapsed form has at least
// 4 letters: twaaaaat shrinks to twat and is caught, while faaag shrinks to fag, 3 letters, and
// passes. Whole word roots are compared without collapsing, so A$$ becomes ass and matches but
// aass does not.
INSTANTIATE_TEST_SUITE_P(
    Table, ChatModerationIsBad,
    ::testing::Values(
        // plain roots: anywhere inside a word
        WordCase{"fuck", true, "plain root"}, WordCase{"MOTHERFUCKER", true, "plain root inside, any case"},
        WordCase{"fuuuuuck", true, "stretched plain root of 4 collapsed letters"},
        WordCase{"ffuucckk", true, "every letter doubled"}, WordCase{"sh1t", true, "1 for i"},
        WordCase{"$h!7", true, "$ for s, ! for i, 7 for t"}, WordCase{"b1tch", true, "digit look-alike"},
        WordCase{"wh0re", true, "0 for o"}, WordCase{"Arschl\u00f6ch", true, "umlaut look-alike"},
        WordCase{"HURENS0HN", true, "German root in capitals"}, WordCase{"duck", false, "one letter off"},
        WordCase{"shirt", false, "letters apart"},
        // word start
        WordCase{"fag", true, "word start root exactly"}, WordCase{"f4gs", true, "word start after look-alikes"},
        WordCase{"faaag", false, "stretched root of 3 collapsed letters is not seen"},
        WordCase{"wixxer", true, "word start root followed by more"}, WordCase{"wiiix", false, "3 collapsed letters"},
        WordCase{"twaaaaat", true, "stretched word start root of 4 collapsed letters"},
        WordCase{"antwat", false, "word start root later in the word"},
        // whole word
        WordCase{"ass", true, "whole word root"}, WordCase{"A$$", true, "whole word after look-alikes"},
        WordCase{"4ss", true, "4 for a"}, WordCase{"class", false, "whole word root inside a longer word"},
        WordCase{"assassin", false, "whole word root at the start of a longer word"},
        WordCase{"aass", false, "stretched whole word is not collapsed"}, WordCase{"Dick", true, "capital"},
        WordCase{"dickens", false, "whole word root only"},
        // other scripts
        WordCase{"\u043f\u0440\u0438\u0432\u0435\u0442", false, "Cyrillic word"},
        WordCase{"\u0444uck", false, "Cyrillic ef is no f"}, WordCase{"hello", false, "plain word"}));

struct FilterCase {
    const char* line;
    const char* expected;
};

class ChatModerationFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(ChatModerationFilter, MasksBadWordsAsTyped) {
    EXPECT_EQ(ChatModeration::Filter(GetParam().line), GetParam().expected);
}

// The mask covers the whole word, not just the root, with one star per character. An exclamation
// mark reads as an i and so belongs to the word: FUUUCK!!! gives 9 stars. Comma, dot, hyphen and
// no-break space end a word and are kept. The four-byte letter before shit counts as two, hence 2
// + 4 = 6 stars.
INSTANTIATE_TEST_SUITE_P(Table, ChatModerationFilter,
                         ::testing::Values(FilterCase{"", ""}, FilterCase{"good game all", "good game all"},
                                           FilterCase{"you sh!t, go", "you ****, go"},
                                           FilterCase{"a$$ class", "*** class"}, FilterCase{"f.u.c.k", "f.u.c.k"},
                                           FilterCase{"fu-ck it", "fu-ck it"}, FilterCase{"FUUUCK!!!", "*********"},
                                           FilterCase{"Fotze.", "*****."},
                                           FilterCase{"\u043f\u0440\u0438fuck \u043f\u0440\u0438",
                                                      "*******"
                                                      " \u043f\u0440\u0438"},
                                           FilterCase{"\u0661\u0662fuck", "******"},
                                           FilterCase{"kys\u00a0now", "***\u00a0now"},
                                           FilterCase{"\xF0\x9D\x90\x80shit", "******"}));

// Names the folder after the running test, so tests run side by side do not share a preferences
// file.
class ChatModerationBlockList : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("qv-chat-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an aborted earlier run may have left. The folder is not created again here;
        // that is left to Preferences.
        std::filesystem::remove_all(folder);
        file = folder / "prefs.json";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Every World made here opens the same file, so what one of them saves the next one can load.
    std::unique_ptr<engine::World> NewWorld() {
        auto world = std::make_unique<engine::World>();
        world->SetService(std::make_unique<engine::Preferences>(file));
        return world;
    }
    // Reads through a fresh Preferences object, so the result is what was saved and not what a
    // World still holds in memory.
    std::string Stored() { return engine::Preferences(file).GetString(ChatModeration::BlockKey); }

    std::filesystem::path folder;
    std::filesystem::path file;
};

TEST_F(ChatModerationBlockList, StoresTheTrimmedLowerCaseNameAndFindsItInAnyCase) {
    auto world = NewWorld();
    ChatModeration& moderation = ChatModeration::Of(*world);
    moderation.SetBlocked("Alice ", true);
    EXPECT_TRUE(moderation.IsBlocked("alice"));
    EXPECT_TRUE(moderation.IsBlocked(" ALICE"));
    EXPECT_FALSE(moderation.IsBlocked("bob"));
    EXPECT_FALSE(moderation.IsBlocked(""));
    moderation.SetBlocked("Bob", true);
    // Names are joined by a line feed with none at the end, in the order in which they were
    // blocked.
    EXPECT_EQ(Stored(), "alice\nbob");

    // The first World is still alive here, so the list must have been saved by SetBlocked itself
    // and not at shutdown.
    auto later = NewWorld();
    EXPECT_TRUE(ChatModeration::Of(*later).IsBlocked("Bob")) << "the list lasts between runs";
    ChatModeration::Of(*later).SetBlocked("ALICE", false);
    EXPECT_FALSE(ChatModeration::Of(*later).IsBlocked("alice"));
    EXPECT_EQ(Stored(), "bob");
}

TEST_F(ChatModerationBlockList, WritesNothingWhenTheListDoesNotChange) {
    auto world = NewWorld();
    ChatModeration& moderation = ChatModeration::Of(*world);
    moderation.SetBlocked("alice", true);
    ASSERT_TRUE(std::filesystem::exists(file));
    // Deleting the file makes any later save visible, because a save would create it again. The
    // three calls below are a repeat in other capitals, an unblock of an unknown name and an empty
    // name.
    std::filesystem::remove(file);
    moderation.SetBlocked("Alice", true);
    moderation.SetBlocked("carol", false);
    moderation.SetBlocked("", true);
    EXPECT_FALSE(std::filesystem::exists(file)) << "a repeat or a no-op must not save";
}

TEST_F(ChatModerationBlockList, LoadsStoredNamesSkippingBlankEntries) {
    {
        engine::Preferences store(file);
        // Splits into "alice", "", two blanks, " bob " and "". After trimming only alice and bob
        // are left.
        store.SetString(ChatModeration::BlockKey, "alice\n\n  \n bob \n");
        ASSERT_TRUE(store.Save());
    }
    auto world = NewWorld();
    ChatModeration& moderation = ChatModeration::Of(*world);
    EXPECT_TRUE(moderation.IsBlocked("bob"));
    EXPECT_TRUE(moderation.IsBlocked("alice"));
    // A blank name trims to nothing, and an empty name never counts as blocked, even though the
    // stored text held blank entries.
    EXPECT_FALSE(moderation.IsBlocked(" "));
}

TEST_F(ChatModerationBlockList, KeepsEachPlayersLastFiveLinesOldestFirst) {
    auto world = NewWorld();
    ChatModeration& moderation = ChatModeration::Of(*world);
    for (int i = 1; i <= 6; ++i) moderation.Remember("Alice", "line " + std::to_string(i));
    moderation.Remember("bob", "hi");
    // Neither a line without a speaker nor an empty line is kept; otherwise bob's result below
    // would hold a separator after hi.
    moderation.Remember("", "nobody");
    moderation.Remember("bob", "");
    EXPECT_EQ(moderation.RecentLines(" alice"), "line 2\nline 3\nline 4\nline 5\nline 6");
    EXPECT_EQ(moderation.RecentLines("BOB"), "hi");
    EXPECT_EQ(moderation.RecentLines("carol"), "");
    EXPECT_EQ(moderation.RecentLines(""), "");
}

}  // namespace
