#pragma once

#include <array>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class World;
}

namespace game {

/// Chat moderation: the server masks offensive words in every line it relays (the word tests are
/// pure and shared); each client keeps its block list, stored under "quorvane_blocked", and the
/// last few lines of every other player for reports. The block list and the line memory live per
/// World (`Of`).
class ChatModeration {
public:
    /// One root word: its text without the marker, that text collapsed, and where it must stand.
    struct Root {
        std::string text;
        std::string collapsed;
        /// '^' start of a word, '=' the whole word, ' ' anywhere inside a word.
        char mode = ' ';
    };

    static constexpr std::string_view BlockKey = "quorvane_blocked";
    static constexpr std::size_t KeepLines = 5;
    static constexpr std::size_t RootCount = 38;
    /// English and German insults, slurs and hate terms; "^" matches at a word's start, "=" only
    /// the whole word, no marker anywhere inside a word.
    static const std::array<std::string_view, RootCount> Roots;

    /// The roots parsed from `Roots`, in their order; built once.
    [[nodiscard]] static const std::vector<Root>& ParsedRoots();
    /// `msg` with every offensive word replaced by one "*" per UTF-16 unit of the word. A word is a
    /// longest run of letters and digits of any script, "@", "$" and "!".
    [[nodiscard]] static std::string Filter(std::string_view msg);
    [[nodiscard]] static bool IsBad(std::string_view word);
    /// Lower case (culture-independent), then the look-alike letters mapped.
    [[nodiscard]] static std::string Normalize(std::string_view word);
    /// Every run of one repeated character kept once.
    [[nodiscard]] static std::string Collapse(std::string_view text);

    /// The World's block list and line memory, made on first use over its preference store.
    [[nodiscard]] static ChatModeration& Of(engine::World& world);

    explicit ChatModeration(engine::World& world);

    /// False for an empty name; else whether the trimmed, lower-case name is blocked.
    [[nodiscard]] bool IsBlocked(std::string_view playerName);
    /// Adds or removes the trimmed, lower-case name; stores and saves the list only on a change.
    void SetBlocked(std::string_view playerName, bool block);
    /// Keeps `msg` as the newest of the player's last five lines.
    void Remember(std::string_view playerName, std::string_view msg);
    /// The player's remembered lines, oldest first, joined by "\n".
    [[nodiscard]] std::string RecentLines(std::string_view playerName) const;

private:
    [[nodiscard]] static std::string Key(std::string_view playerName);
    void LoadBlocked();
    void StoreBlocked();

    engine::World& world;
    bool isLoaded = false;
    /// In the order the names were added.
    std::vector<std::string> blocked;
    std::map<std::string, std::deque<std::string>, std::less<>> recent;
};

}  // namespace game
