#pragma once

#include <string_view>

namespace engine {

/// The sorting layers, back to front: "Default", "World", "Player", "Effects". Ids are the rank.
class SortingLayer {
public:
    static constexpr int Default = 0;
    static constexpr int World = 1;
    static constexpr int Player = 2;
    static constexpr int Effects = 3;

    /// The id of a layer name; unknown names give Default with a warning.
    [[nodiscard]] static int FromName(std::string_view name);
    /// The name of an id; unknown ids give "Default".
    [[nodiscard]] static std::string_view Name(int id);
};

}  // namespace engine
