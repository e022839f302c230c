/*
 * Draws three kinds of tree pixel by pixel and builds the networked objects that show them.
 * Register ties each name to BuildTree, which gives a tree its identity and trunk collider and,
 * unless the process is headless, a child with the picture. Picture takes shape and colours from
 * CrownOf, fills a grid of letters through the pixel helpers and turns it into a sprite. The pixel
 * rules use no random numbers, so a variant looks the same each time, and the World's TreePictures
 * service keeps one sprite per variant.
 */
#include "game/match/ArenaTrees.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/render/SortingGroup.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkManager.hpp"

#include "game/drop_loot/LootKit.hpp"
#include "game/layer_sorting/YSortRoot.hpp"

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace game {
namespace {

constexpr int Width = 32;
constexpr int Height = 44;
constexpr int TrunkTop = 28;
constexpr int FootRow = 40;

/// Each variant's picture, drawn once per World.
struct TreePictures {
    std::array<engine::SpritePtr, ArenaTrees::Names.size()> sprites;
};

struct Crown {
    /// Whether the pixel belongs to the leaves.
    std::function<bool(int, int)> covers;
    // Centre and radius steer only the shading in LeafPixel; the outline comes from covers alone.
    float centreX;
    float centreY;
    float radius;
    std::map<char, engine::Color32> leaves;
    engine::Color32 bark;
    engine::Color32 barkDark;
};

bool InCircle(int x, int y, float cx, float cy, float r) {
    // Half a pixel is added so that the test uses the pixel's centre. For the oak's top circle,
    // (16, 2) gives 0.25 + 110.25 = 110.5, within 121, while (16, 1) gives 132.5 and stays out.
    const float dx = static_cast<float>(x) + 0.5f - cx;
    const float dy = static_cast<float>(y) + 0.5f - cy;
    return dx * dx + dy * dy <= r * r;
}

Crown CrownOf(std::size_t variant) {
    switch (variant % ArenaTrees::Names.size()) {
        case 0:
            return {[](int x, int y) {
                        return InCircle(x, y, 16.0f, 13.0f, 11.0f) || InCircle(x, y, 8.5f, 19.0f, 7.0f) ||
                               InCircle(x, y, 23.5f, 19.0f, 7.0f);
                    },
                    16.0f, 15.0f, 12.0f,
                    {{'a', {28, 52, 30, 255}}, {'b', {46, 96, 46, 255}}, {'c', {66, 130, 58, 255}},
                     {'d', {110, 170, 82, 255}}},
                    {104, 72, 46, 255}, {70, 46, 30, 255}};
        case 1:
            // Three stacked cones.
            return {[](int x, int y) {
                        const float dx = std::fabs(static_cast<float>(x) + 0.5f - 16.0f);
                        for (const auto& [top, bottom] : {std::pair{1, 13}, std::pair{7, 21}, std::pair{13, 30}}) {
                            if (y < top || y > bottom) continue;
                            // Each cone widens downwards and is widest in its last row. Row 13
                            // still has the first cone's half-width of 9.25; row 14 falls to the
                            // second, 2 + 8/15 x 9.25, about 6.9, which makes the step between the
                            // tiers.
                            const float share = static_cast<float>(y - top + 1) / static_cast<float>(bottom - top + 1);
                            if (dx <= 2.0f + share * (4.0f + static_cast<float>(bottom) * 0.25f)) return true;
                        }
                        return false;
                    },
                    16.0f, 16.0f, 13.0f,
                    {{'a', {20, 44, 40, 255}}, {'b', {32, 76, 62, 255}}, {'c', {46, 104, 80, 255}},
                     {'d', {80, 140, 100, 255}}},
                    {92, 62, 40, 255}, {60, 40, 26, 255}};
        default:
            return {[](int x, int y) {
                        const float dx = (static_cast<float>(x) + 0.5f - 16.0f) / 8.5f;
                        const float dy = (static_cast<float>(y) + 0.5f - 15.0f) / 13.5f;
                        return dx * dx + dy * dy <= 1.0f;
                    },
                    16.0f, 15.0f, 11.0f,
                    {{'a', {60, 76, 28, 255}}, {'b', {112, 140, 46, 255}}, {'c', {150, 180, 62, 255}},
                     {'d', {200, 220, 110, 255}}},
                    {226, 222, 210, 255}, {56, 52, 50, 255}};
    }
}

// Leaves lit from the top left with a dark rim; the trunk shows below the crown.
char LeafPixel(const Crown& crown, int x, int y) {
    const bool rim = !crown.covers(x - 1, y) || !crown.covers(x + 1, y) || !crown.covers(x, y - 1) ||
                     !crown.covers(x, y + 1);
    if (rim) return 'a';
    // Gets smaller towards the top left. With the oak's centre (16, 15) and radius 12, pixel (10,
    // 10) gives -11/12, about -0.92, and becomes the brightest 'd'.
    const float light = ((static_cast<float>(x) - crown.centreX) + (static_cast<float>(y) - crown.centreY)) / crown.radius;
    if (light < -0.75f) return 'd';
    if (light < 0.2f) return 'c';
    // Speckles the shaded side in a fixed pattern: (20, 23) gives 209, a multiple of 11, and so
    // turns into the lighter 'c'.
    return (x * 7 + y * 3) % 11 == 0 ? 'c' : 'b';
}

char TrunkPixel(int x, int y, std::size_t variant) {
    // Zero means no trunk here, which Picture tests as false. The trunk starts eight rows above
    // TrunkTop because the oak's crown ends at row 23 over it and would otherwise float above a
    // gap.
    if (x < 14 || x > 17 || y < TrunkTop - 8 || y > FootRow) return 0;
    const bool birch = variant % ArenaTrees::Names.size() == 2;
    if (x == 17 || (birch && (y * 5 + x) % 7 == 0)) return 'T';
    return 't';
}

bool InShadow(int x, int y) {
    const float dx = (static_cast<float>(x) + 0.5f - 16.0f) / 9.0f;
    const float dy = (static_cast<float>(y) + 0.5f - static_cast<float>(FootRow)) / 2.5f;
    return dx * dx + dy * dy <= 1.0f;
}

}  // namespace

engine::SpritePtr ArenaTrees::Picture(std::size_t variant) {
    const Crown crown = CrownOf(variant);
    std::vector<std::string> rows(Height, std::string(Width, '.'));
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            char& pixel = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            // Painted from back to front, each step overwriting the one before: shadow, trunk,
            // leaves. Leaves stop at row 29, so the trunk shows below the pine's lowest cone too.
            if (InShadow(x, y)) pixel = 's';
            if (const char trunk = TrunkPixel(x, y, variant)) pixel = trunk;
            if (y < TrunkTop + 2 && crown.covers(x, y)) pixel = LeafPixel(crown, x, y);
        }
    }
    std::map<char, engine::Color32> palette = crown.leaves;
    palette['t'] = crown.bark;
    palette['T'] = crown.barkDark;
    palette['s'] = {20, 24, 18, 90};
    const std::vector<std::string_view> views(rows.begin(), rows.end());
    // The foot row sits on the object's position.
    const engine::Vec2 pivot{0.5f, 1.0f - (static_cast<float>(FootRow) + 0.5f) / static_cast<float>(Height)};
    return engine::SpriteFromRows(views, palette, std::string(Names[variant % Names.size()]), 32.0f, pivot);
}

void ArenaTrees::Register(engine::World& world) {
    for (std::size_t variant = 0; variant < Names.size(); ++variant) {
        net::RegisterNetworkTemplate(world, std::string(Names[variant]),
                                     [variant](engine::Object& tree) { BuildTree(tree, variant); });
    }
}

void ArenaTrees::BuildTree(engine::Object& tree, std::size_t variant) {
    engine::World& world = tree.GetWorld();
    tree.Add<net::NetworkIdentity>();
    tree.SetLayer(engine::PhysicsWorld::Of(world).LayerIndex("World"));
    tree.Add<engine::BoxCollider>(engine::Vec2{TrunkWidth, TrunkHeight}).SetOffset({0.0f, TrunkCentreY});
    // A headless process still gets the identity and the collider, so trunks exist there without a
    // picture.
    if (LootKit::Headless(world)) return;
    engine::Object& look = world.CreateObject(LookName, &tree);
    look.SetLocalPosition({});
    look.Add<engine::SortingGroup>();
    look.Add<YSortRoot>();
    auto& renderer = look.Add<engine::SpriteRenderer>();
    renderer.SetSortingLayerName("World");
    // A reference into the shared cache, so a picture drawn here also serves later trees of this
    // variant.
    engine::SpritePtr& picture = world.Service<TreePictures>().sprites[variant % Names.size()];
    if (!picture) picture = Picture(variant);
    renderer.sprite = picture;
}

}  // namespace game
