#pragma once

#include "engine/core/Result.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace game {

/// A rectangle in units around the arena centre: a "World" collider or a decor footprint.
struct ArenaBox {
    std::string kind;
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;

    template <class V>
    void Fields(V& v) {
        v("kind", kind);
        v("x", x);
        v("y", y);
        v("w", w);
        v("h", h);
    }
};

/// One row of a chest's loot table.
struct ArenaLootRow {
    int itemID = 0;
    int minQuantity = 1;
    int maxQuantity = 1;
    float dropChance = 1.0f;

    template <class V>
    void Fields(V& v) {
        v("itemID", itemID);
        v("minQuantity", minQuantity);
        v("maxQuantity", maxQuantity);
        v("dropChance", dropChance);
    }
};

/// A chest of the arena's own layout; a scale of 3 or more makes it a great chest.
struct ArenaChest {
    float x = 0.0f;
    float y = 0.0f;
    float scale = 1.0f;
    bool active = true;
    float openRange = 2.0f;
    int maxDrops = 0;
    std::vector<ArenaLootRow> loot;

    [[nodiscard]] bool IsGreat() const { return scale >= 3.0f; }

    template <class V>
    void Fields(V& v) {
        v("x", x);
        v("y", y);
        v("scale", scale);
        v("active", active);
        v("openRange", openRange);
        v("maxDrops", maxDrops);
        v("loot", loot);
    }
};

/// One arena layout: its zone grid (row 0 on top, one zone byte a cell), the colliders over its
/// water and decor, the decor pieces and its chests, all in units around the arena centre.
struct ArenaLayout {
    std::string name;
    int size = 0;
    float cellSize = 0.0f;
    std::vector<std::uint8_t> zones;
    std::vector<ArenaBox> colliders;
    std::vector<ArenaBox> decor;
    std::vector<ArenaChest> chests;

    /// Reads a layout file; the reason names what is wrong (bad JSON, a legend letter that names
    /// no zone, a row of the wrong length, a letter missing from the legend).
    [[nodiscard]] static engine::Result<ArenaLayout> Parse(std::string_view text);
};

}  // namespace game
