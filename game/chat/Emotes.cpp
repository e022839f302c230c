/*
 * Turns an emote index into pictures and a chat command into an index. The table in All is the
 * single source: the index is a position in it, and its character rows are painted into sprites
 * through PatternColors. Icon and Bubble build a sprite on the first request and keep it in a
 * per-World service. Show joins the parts by fetching the bubble picture and handing it to
 * EmoteBubble::Spawn.
 */
#include "game/chat/Emotes.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/Texture.hpp"
#include "engine/strings/CaseMapping.hpp"
#include "engine/strings/WhiteSpace.hpp"

#include "game/chat/EmoteBubble.hpp"
#include "game/drop_loot/LootKit.hpp"

#include <map>
#include <string>
#include <utility>

namespace game {
namespace {

constexpr engine::Color32 Transparent{0, 0, 0, 0};
constexpr engine::Color32 Outline{30, 21, 18, 255};
constexpr engine::Color32 Fill{246, 240, 226, 255};

// The letters a pattern may use. BuildBubble leaves the frame's pixel in place for a character
// without an entry, such as '.', so a new colour needs an entry here before a pattern can use it.
const std::map<char, engine::Color32>& PatternColors() {
    static const std::map<char, engine::Color32> colors{{'#', Outline},
                                                        {'b', {80, 150, 235, 255}},
                                                        {'g', {96, 200, 72, 255}},
                                                        {'r', {224, 72, 60, 255}},
                                                        {'s', {236, 140, 48, 255}},
                                                        {'y', {246, 210, 74, 255}}};
    return colors;
}

/// The bubble frame, rows from the top: O outline, W fill.
constexpr std::array<std::string_view, Emotes::BubbleHeight> Frame{
    ".OOOOOOOOOOOOO.", "OOWWWWWWWWWWWOO", "OWWWWWWWWWWWWWO", "OWWWWWWWWWWWWWO", "OWWWWWWWWWWWWWO",
    "OWWWWWWWWWWWWWO", "OWWWWWWWWWWWWWO", "OWWWWWWWWWWWWWO", "OWWWWWWWWWWWWWO", "OWWWWWWWWWWWWWO",
    "OOWWWWWWWWWWWOO", ".OOOOOWWOOOOOO.", "......OWO......", ".......O......."};

/// The World's pictures, built on first use and shared by every bubble and menu button.
struct EmoteSprites {
    std::map<int, engine::SpritePtr> icons;
    std::map<int, engine::SpritePtr> bubbles;
};

// The count is cast to int so that a negative index compares as negative instead of turning into a
// huge unsigned number.
bool IsKnown(int index) { return index >= 0 && index < static_cast<int>(Emotes::Count); }

// Paints in two passes, first the frame and then the pattern over it, so the pattern wins where
// both have a pixel. The pattern must have at least one row, because the first row's length
// decides the centring.
engine::SpritePtr BuildBubble(const Emotes::Def& def) {
    std::vector<engine::Color32> pixels(Emotes::BubbleWidth * Emotes::BubbleHeight, Transparent);
    for (int y = 0; y < Emotes::BubbleHeight; ++y) {
        for (int x = 0; x < Emotes::BubbleWidth; ++x) {
            const char c = Frame[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            if (c != '.') pixels[static_cast<std::size_t>(y * Emotes::BubbleWidth + x)] = c == 'O' ? Outline : Fill;
        }
    }
    // Row 1 of the frame is the top row: a pattern of n rows starts on row 1 + (12 - n) / 2.
    const int top = (12 - static_cast<int>(def.rows.size())) / 2;
    // A 9 column pattern gives (15 - 9) / 2 = 3 and fills columns 3 to 11. With 8 rows, top is 2
    // and the pattern fills rows 2 to 9, counted from 0.
    const int left = (Emotes::BubbleWidth - static_cast<int>(def.rows.front().size())) / 2;
    for (std::size_t row = 0; row < def.rows.size(); ++row) {
        for (std::size_t column = 0; column < def.rows[row].size(); ++column) {
            const auto color = PatternColors().find(def.rows[row][column]);
            if (color == PatternColors().end()) continue;
            const int x = left + static_cast<int>(column);
            const int y = top + static_cast<int>(row);
            // Clips a pattern larger than the bubble, which would otherwise write outside the
            // pixel buffer or wrap into a neighbouring row.
            if (x < 0 || x >= Emotes::BubbleWidth || y < 0 || y >= Emotes::BubbleHeight) continue;
            pixels[static_cast<std::size_t>(y * Emotes::BubbleWidth + x)] = color->second;
        }
    }
    return engine::SpriteFromTexture(
        engine::Texture::FromPixels(Emotes::BubbleWidth, Emotes::BubbleHeight, std::move(pixels)), "Emote", 32.0f,
        {0.5f, 0.0f});
}

}  // namespace

// The order matters: callers and the sprite caches know an emote just by its position, with "hi"
// at 0 and "what" at 5. Insert or move an entry and existing indices mean another emote.
const std::array<Emotes::Def, Emotes::Count>& Emotes::All() {
    static const std::array<Def, Count> all{{
        {"hi", {"s.s.sss.s", "sss..s..s", "s.s..s..s", "s.s..s...", "s.s.sss.s"}},
        {"gg", {".gg...gg.", "g..g.g..g", "g....g...", "g.gg.g.gg", "g..g.g..g", ".gg...gg."}},
        {"love",
         {".##...##.", "#rr#.#rr#", "#rrr#rrr#", "#rrrrrrr#", ".#rrrrr#.", "..#rrr#..", "...#r#...", "....#...."}},
        {"lol",
         {"..#####..", ".#yyyyy#.", "#yy#y#yy#", "#yyyyyyy#", "#y#yyy#y#", "#yy###yy#", ".#yyyyy#.", "..#####.."}},
        {"angry",
         {"..#####..", ".#rrrrr#.", "#r#rrr#r#", "#rr#r#rr#", "#rrrrrrr#", "#rr###rr#", ".#rrrrr#.", "..#####.."}},
        {"what",
         {"..bbbb...", ".bb..bb..", ".....bb..", "....bb...", "...bb....", "...bb....", ".........", "...bb....",
          "...bb...."}},
    }};
    return all;
}

// For "/ Heart " the slash is dropped, the blanks are trimmed and the rest is lowered to "heart".
// No emote has that name, so the alias leads to "love" and the result is 2. A lone "/" leaves an
// empty command, which matches nothing and gives -1.
int Emotes::FromChatCommand(std::string_view msg) {
    if (msg.empty() || msg.front() != '/') return -1;
    const std::string command = engine::strings::ToLowerInvariant(engine::strings::Trim(msg.substr(1)));
    // Real names are tried first, so an alias spelled like an emote's name would have no effect.
    if (const int index = IndexOf(command); index >= 0) return index;
    static const std::map<std::string, std::string_view, std::less<>> aliases{
        {"?", "what"}, {"huh", "what"}, {"heart", "love"}, {"<3", "love"}, {"hello", "hi"}, {"wave", "hi"}};
    const auto alias = aliases.find(command);
    return alias == aliases.end() ? -1 : IndexOf(alias->second);
}

// Compares case as it stands; FromChatCommand lowers its input first, which is why the names in
// the table are lower case.
int Emotes::IndexOf(std::string_view name) {
    for (std::size_t i = 0; i < Count; ++i) {
        if (All()[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

engine::SpritePtr Emotes::Icon(engine::World& world, int index) {
    if (!IsKnown(index)) return nullptr;
    // A reference into the map, so the assignment below fills the cache itself. The index check
    // comes first because operator[] adds an entry for whatever key it is given.
    engine::SpritePtr& icon = world.Service<EmoteSprites>().icons[index];
    if (!icon) icon = engine::SpriteFromRows(All()[static_cast<std::size_t>(index)].rows, PatternColors(), "Emote");
    return icon;
}

engine::SpritePtr Emotes::Bubble(engine::World& world, int index) {
    if (!IsKnown(index)) return nullptr;
    // Kept apart from the icons, since the same index stands for a different picture here.
    engine::SpritePtr& bubble = world.Service<EmoteSprites>().bubbles[index];
    if (!bubble) bubble = BuildBubble(All()[static_cast<std::size_t>(index)]);
    return bubble;
}

void Emotes::Show(engine::Object& who, int index) {
    engine::World& world = who.GetWorld();
    // Leaves before Bubble is called, so a headless process builds no pixels or sprites for
    // emotes.
    if (LootKit::Headless(world) || !IsKnown(index)) return;
    EmoteBubble::Spawn(who, Bubble(world, index));
}

}  // namespace game
