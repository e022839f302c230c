/*
 * Masks offensive words in chat text, and keeps a block list and each player's latest lines.
 * `Filter` cuts a message into words, and `IsBad` brings each one to a plain form and compares it
 * with the parsed roots. The block list is read from the preferences on first need and written
 * back after a change, while the remembered lines stay in memory. Both look players up by the same
 * `Key`.
 */
#include "game/chat/ChatModeration.hpp"

#include "engine/core/World.hpp"
#include "engine/prefs/Preferences.hpp"
#include "engine/strings/CaseMapping.hpp"
#include "engine/strings/Utf8.hpp"
#include "engine/strings/WhiteSpace.hpp"

#include "game/audio/GameSettings.hpp"

#include <algorithm>
#include <memory>
#include <unicode/uchar.h>

namespace game {
namespace {

// The three signs count as part of a word because `LookAlike` reads them as letters. If they ended
// a word, the pieces on either side would be tested apart.
bool IsWordCharacter(char32_t c) {
    if (c == U'@' || c == U'$' || c == U'!') return true;
    const auto mask = static_cast<std::uint32_t>(U_GET_GC_MASK(static_cast<UChar32>(c)));
    return (mask & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

// Expects lower-case input, as only the small umlauts are listed. Each character maps to exactly
// one other, so the length in code points stays the same.
char32_t LookAlike(char32_t c) {
    switch (c) {
        case U'!':
        case U'1':
            return U'i';
        case U'0':
        case U'\u00F6':
            return U'o';
        case U'3':
            return U'e';
        case U'7':
            return U't';
        case U'$':
        case U'5':
        case U'\u00DF':
            return U's';
        case U'4':
        case U'@':
        case U'\u00E4':
            return U'a';
        case U'\u00FC':
            return U'u';
        default:
            return c;
    }
}

bool Matches(const ChatModeration::Root& root, const std::string& word, const std::string& collapsed) {
    // The collapsed form catches stretched spellings: "^pimmel" collapses to "pimel", so
    // "piimmmel" matches. Roots that collapse to three units or fewer, such as "^wix", are
    // compared by their exact text only, since so short a form would hit too many ordinary words.
    const bool isStretchable = engine::strings::Utf16Length(root.collapsed) > 3;
    switch (root.mode) {
        case '^':
            return word.starts_with(root.text) || (isStretchable && collapsed.starts_with(root.collapsed));
        // Not tested collapsed: "=ass" would shrink to "as" and mask that common word.
        case '=':
            return word == root.text;
        default:
            return word.find(root.text) != std::string::npos ||
                   (isStretchable && collapsed.find(root.collapsed) != std::string::npos);
    }
}

}  // namespace

// Entries are compared with normalized words but are not normalized themselves, so write them in
// lower case without digits or umlauts. `RootCount` must equal the number of entries: one more
// does not compile, and one fewer leaves an empty root, which is found inside every word.
const std::array<std::string_view, ChatModeration::RootCount> ChatModeration::Roots{
    // anywhere inside a word
    "fuck", "shit", "bitch", "cunt", "whore", "slut", "nigger", "nigga", "faggot", "retard", "wanker", "bastard",
    "asshole", "dickhead", "hurensohn", "wichser", "fotze", "schlampe", "arschloch", "missgeburt", "schwuchtel",
    "kanake",
    // at the start of a word
    "^fag", "^twat", "^spast", "^wix", "^cocksuck", "^pimmel", "^dildo",
    // the whole word only
    "=ass", "=dick", "=cock", "=tits", "=kys", "=fick", "=hure", "=arsch", "=nazi"};

const std::vector<ChatModeration::Root>& ChatModeration::ParsedRoots() {
    // Built at the first call; the language guarantees that this happens once, even with several
    // threads.
    static const std::vector<Root> roots = [] {
        std::vector<Root> parsed;
        parsed.reserve(Roots.size());
        for (const std::string_view entry : Roots) {
            const bool isMarked = !entry.empty() && (entry.front() == '^' || entry.front() == '=');
            std::string text(isMarked ? entry.substr(1) : entry);
            // Has to be computed before `text` is moved from below.
            std::string collapsed = Collapse(text);
            parsed.push_back(
                {.text = std::move(text), .collapsed = std::move(collapsed), .mode = isMarked ? entry.front() : ' '});
        }
        return parsed;
    }();
    return roots;
}

std::string ChatModeration::Filter(std::string_view msg) {
    if (msg.empty()) return std::string(msg);
    const std::u32string points = engine::strings::DecodeUtf8(msg);
    std::string result;
    result.reserve(msg.size());
    std::size_t index = 0;
    // At the top of each round, everything before `index` is already in `result`. A word has at
    // least one character, so the loop always advances.
    while (index < points.size()) {
        if (!IsWordCharacter(points[index])) {
            // Spaces, punctuation and other signs are copied unchanged.
            engine::strings::AppendUtf8(result, points[index++]);
            continue;
        }
        std::size_t end = index;
        while (end < points.size() && IsWordCharacter(points[end])) ++end;
        const std::string word = engine::strings::EncodeUtf8(std::u32string_view(points).substr(index, end - index));
        // The normalized form serves the test only; a clean word goes out as it was typed. "class
        // ass" becomes "class ***", because that root must be the whole word.
        result += IsBad(word) ? std::string(engine::strings::Utf16Length(word), '*') : word;
        index = end;
    }
    return result;
}

bool ChatModeration::IsBad(std::string_view word) {
    const std::string normal = Normalize(word);
    // Collapses the normalized word, not the typed one, so that look-alikes become equal letters
    // first: "p1immel" turns into "piimmel", then "pimel".
    const std::string collapsed = Collapse(normal);
    const std::vector<Root>& roots = ParsedRoots();
    return std::any_of(roots.begin(), roots.end(), [&](const Root& root) { return Matches(root, normal, collapsed); });
}

std::string ChatModeration::Normalize(std::string_view word) {
    // Lower case has to come first, or a capital umlaut would slip past `LookAlike`.
    std::u32string points = engine::strings::DecodeUtf8(engine::strings::ToLowerInvariant(word));
    std::transform(points.begin(), points.end(), points.begin(), LookAlike);
    return engine::strings::EncodeUtf8(points);
}

std::string ChatModeration::Collapse(std::string_view text) {
    std::u32string points = engine::strings::DecodeUtf8(text);
    // Only neighbours merge: "aabba" becomes "aba". Working on code points lets repeated letters
    // of several bytes merge too, which a pass over bytes would miss.
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return engine::strings::EncodeUtf8(points);
}

// ---- Block list and line memory ----

ChatModeration& ChatModeration::Of(engine::World& world) {
    if (ChatModeration* existing = world.FindService<ChatModeration>()) return *existing;
    return world.SetService(std::make_unique<ChatModeration>(world));
}

// Reads nothing yet; the store is first touched by `LoadBlocked`.
ChatModeration::ChatModeration(engine::World& world) : world(world) {}

// Makes " Anna " and "anna" the same player, for blocking and for remembered lines alike.
std::string ChatModeration::Key(std::string_view playerName) {
    return engine::strings::ToLowerInvariant(engine::strings::Trim(playerName));
}

void ChatModeration::LoadBlocked() {
    // Loads once per object; from then on the list in memory is the one that counts.
    if (isLoaded) return;
    isLoaded = true;
    const std::string stored = GameSettings::Store(world).GetString(BlockKey);
    std::string_view rest = stored;
    while (!rest.empty()) {
        // Without a further line break `find` gives `npos`, and `min` turns that into the end of
        // the text.
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        const std::string name = engine::strings::Trim(rest.substr(0, end));
        // Skipping duplicates matters for unblocking, which erases a single entry.
        if (!name.empty() && std::find(blocked.begin(), blocked.end(), name) == blocked.end()) blocked.push_back(name);
        // Steps over the line break as well, but not past the end: "anna\nben" drops 5 characters,
        // then the remaining 3.
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
}

void ChatModeration::StoreBlocked() {
    std::string joined;
    for (const std::string& name : blocked) {
        if (!joined.empty()) joined += '\n';
        joined += name;
    }
    engine::Preferences& store = GameSettings::Store(world);
    store.SetString(BlockKey, joined);
    store.Save();  // a failed save is logged by the store; the list in memory keeps the change
}

bool ChatModeration::IsBlocked(std::string_view playerName) {
    if (playerName.empty()) return false;
    LoadBlocked();
    return std::find(blocked.begin(), blocked.end(), Key(playerName)) != blocked.end();
}

void ChatModeration::SetBlocked(std::string_view playerName, bool block) {
    if (playerName.empty()) return;
    // Must come before the change: storing a list that was never loaded would overwrite the saved
    // names.
    LoadBlocked();
    const std::string key = Key(playerName);
    const auto found = std::find(blocked.begin(), blocked.end(), key);
    // Nothing to do when the name is already in the wanted state. Past this line, unblocking has a
    // valid `found` to erase.
    if (block == (found != blocked.end())) return;
    if (block) {
        blocked.push_back(key);
    } else {
        blocked.erase(found);
    }
    StoreBlocked();
}

void ChatModeration::Remember(std::string_view playerName, std::string_view msg) {
    if (playerName.empty() || msg.empty()) return;
    // Creates the player's entry on the first line; the check above keeps empty messages from
    // doing so.
    std::deque<std::string>& lines = recent[Key(playerName)];
    lines.emplace_back(msg);
    while (lines.size() > KeepLines) lines.pop_front();
}

std::string ChatModeration::RecentLines(std::string_view playerName) const {
    if (playerName.empty()) return {};
    // Uses `find` rather than `[]`, so asking about an unknown player adds no entry.
    const auto found = recent.find(Key(playerName));
    if (found == recent.end()) return {};
    std::string joined;
    for (const std::string& line : found->second) {
        if (!joined.empty()) joined += '\n';
        joined += line;
    }
    return joined;
}

}  // namespace game
