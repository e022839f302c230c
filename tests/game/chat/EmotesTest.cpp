/*
 * Checks emote pictures pixel by pixel and the life of the bubbles that carry them. Rows turns a
 * sprite into text, so an expected picture can be read in the source and a mismatch shows where it
 * differs. The bubble tests then spawn those sprites over a character and step the World, because
 * replacement and expiry depend on frames passing. Each test has its own World, which also owns
 * the set of built sprites.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/Texture.hpp"

#include "game/chat/EmoteBubble.hpp"
#include "game/chat/Emotes.hpp"
#include "game/ui/UIChat.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using game::EmoteBubble;
using game::Emotes;

/// The sprite's pixels as rows of characters: '.' transparent, 'O' the outline, 'W' the bubble's
/// fill, and the emote's own letters.
std::vector<std::string> Rows(const engine::Sprite& sprite) {
    const std::vector<std::pair<char, engine::Color32>> letters{
        {'O', {30, 21, 18, 255}},   {'W', {246, 240, 226, 255}}, {'b', {80, 150, 235, 255}},
        {'g', {96, 200, 72, 255}},  {'r', {224, 72, 60, 255}},   {'s', {236, 140, 48, 255}},
        {'y', {246, 210, 74, 255}}, {'#', {255, 255, 255, 255}}};
    std::vector<std::string> rows;
    for (int y = 0; y < static_cast<int>(sprite.rect.height); ++y) {
        std::string row;
        for (int x = 0; x < static_cast<int>(sprite.rect.width); ++x) {
            // Reads from the texture's origin and uses only the size of the sprite's rect, so the
            // sprite has to start at pixel 0, 0.
            const engine::Color32 pixel = sprite.texture->Pixel(x, y);
            // A visible colour missing from the table stays '?', which makes an unexpected shade
            // fail the comparison instead of passing as a known letter.
            char letter = pixel.a == 0 ? '.' : '?';
            for (const auto& [name, color] : letters) {
                if (pixel == color) letter = name;
            }
            row += letter;
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(EmotePictures, BubblesPlaceFiveEightAndNineRowPatternsOnTheFill) {
    engine::World world;
    // "hi" has 5 rows (from the fourth row), "love" 8 (from the third), "what" 9 (from the second).
    const std::vector<std::string> hi{".OOOOOOOOOOOOO.", "OOWWWWWWWWWWWOO", "OWWWWWWWWWWWWWO", "OWWsWsWsssWsWWO",
                                      "OWWsssWWsWWsWWO", "OWWsWsWWsWWsWWO", "OWWsWsWWsWWWWWO", "OWWsWsWsssWsWWO",
                                      "OWWWWWWWWWWWWWO", "OWWWWWWWWWWWWWO", "OOWWWWWWWWWWWOO", ".OOOOOWWOOOOOO.",
                                      "......OWO......", ".......O......."};
    EXPECT_EQ(Rows(*Emotes::Bubble(world, 0)), hi);
    // The 8 rows fill indices 2 to 9, so the rows at 1 and 10 must be bare frame. The first and
    // last pattern rows are checked between them.
    const std::vector<std::string> love = Rows(*Emotes::Bubble(world, 2));
    EXPECT_EQ(love[1], "OOWWWWWWWWWWWOO");
    EXPECT_EQ(love[2], "OWWWOOWWWOOWWWO");
    EXPECT_EQ(love[9], "OWWWWWWOWWWWWWO");
    EXPECT_EQ(love[10], "OOWWWWWWWWWWWOO");
    const std::vector<std::string> what = Rows(*Emotes::Bubble(world, 5));
    EXPECT_EQ(what[1], "OOWWWbbbbWWWWOO") << "the 9-row pattern starts on the second row, over the frame's fill";
    EXPECT_EQ(what[9], "OWWWWWbbWWWWWWO");
    EXPECT_EQ(Emotes::Bubble(world, 5)->pivot, (engine::Vec2{0.5f, 0.0f}));
    // Compares pointers, not pixels: a second request has to return the same sprite.
    EXPECT_EQ(Emotes::Bubble(world, 5), Emotes::Bubble(world, 5)) << "built once per World";
    // Valid indices are 0 to 5, and the first one past the end gives null.
    EXPECT_EQ(Emotes::Bubble(world, 6), nullptr);
}

TEST(EmotePictures, IconsAreThePatternAloneAndTheSpeechIconIsWhite) {
    engine::World world;
    const engine::SpritePtr lol = Emotes::Icon(world, 3);
    ASSERT_NE(lol, nullptr);
    std::vector<std::string> expected;
    for (std::string_view row : Emotes::All()[3].rows) {
        std::string mapped(row);
        // In an emote's pattern '#' stands for the outline colour, which Rows prints as 'O'. The
        // other characters already match the letters of Rows. In the speech icon below, '#' is the
        // letter for white.
        for (char& c : mapped) c = c == '#' ? 'O' : c;
        expected.push_back(mapped);
    }
    EXPECT_EQ(Rows(*lol), expected);
    const std::vector<std::string> speech{".########.", "##########", "##########", "##########",
                                          "##########", ".########.", "..##......", "..#......."};
    EXPECT_EQ(Rows(*game::UIChat::SpeechSprite(world)), speech);
}

TEST(EmoteBubbles, StandAboveTheBodyOrTheCharacterAndAReplacementKeepsItsPlace) {
    engine::World world;
    engine::Object& bare = world.CreateObject("Bare");
    bare.SetPosition({2.0f, 3.0f, 0.0f});
    // There is no child named "Body" yet, so the height is measured from the character's own
    // position: 3 + 1.05 = 4.05.
    EmoteBubble& first = EmoteBubble::Spawn(bare, Emotes::Bubble(world, 1));
    EXPECT_NEAR(first.GetObject().Position().y, 3.0f + 1.05f, 1.0f / 64.0f);
    EXPECT_FLOAT_EQ(first.GetObject().Position().x, 2.0f);

    EmoteBubble& second = EmoteBubble::Spawn(bare, Emotes::Bubble(world, 2));
    // The first bubble's removal has to run before the lookup, since it could otherwise clear the
    // entry that now belongs to the second.
    world.Step(0.02);
    EXPECT_EQ(EmoteBubble::Of(bare), &second) << "the replaced bubble's destroy must not unregister the new one";
    // The replacement counts its age from its own spawn, so it is one step old.
    EXPECT_NEAR(second.Age(), 0.02f, 1e-4f);

    engine::Object& body = world.CreateObject("Body", &bare);
    auto& picture = body.Add<engine::SpriteRenderer>();
    picture.sprite = engine::SpriteFromRows({"#", "#", "#", "#"}, {{'#', {255, 255, 255, 255}}}, "body", 4.0f);
    EmoteBubble& third = EmoteBubble::Spawn(bare, Emotes::Bubble(world, 3));
    // With a body the bubble stands 0.45 above the top of the drawn picture, and the fixed 1.05 no
    // longer applies.
    EXPECT_NEAR(third.GetObject().Position().y, picture.Bounds().Max().y + 0.45f, 1.0f / 32.0f);

    // 130 steps of 0.02 s make 2.6 s, just past the bubble's life of 2.5 s.
    for (int i = 0; i < 130; ++i) world.Step(0.02);
    EXPECT_EQ(EmoteBubble::Of(bare), nullptr) << "gone after 2.5 s";
}

}  // namespace
