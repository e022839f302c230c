#pragma once

#include "engine/core/Result.hpp"
#include "engine/math/Vector.hpp"

#include "game/scenes/ArenaLayout.hpp"

#include <memory>
#include <string_view>
#include <vector>

namespace engine {
class Assets;
}

namespace game {

/// The arenas of the game scene as the asset list names them: per match id a layout and a centre.
/// Arenas with the same layout share one loaded layout.
class ArenaCatalogue {
public:
    static constexpr std::string_view ListPath = "Arenas/arenas";
    static constexpr std::string_view LayoutFolder = "Arenas/";

    struct Arena {
        int matchId = 0;
        engine::Vec2 center;
        std::shared_ptr<const ArenaLayout> layout;
    };

    /// The list and every layout it names; the reason says which file is wrong and how. Match
    /// ids must run 0, 1, 2, ... in list order; layout names are plain (letters, digits, '_', '-').
    [[nodiscard]] static engine::Result<ArenaCatalogue> Load(engine::Assets& assets);

    [[nodiscard]] const std::vector<Arena>& Arenas() const { return arenas; }

private:
    std::vector<Arena> arenas;
};

}  // namespace game
