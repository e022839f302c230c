#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Color.hpp"
#include "engine/math/Vector.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/Texture.hpp"

#include <climits>
#include <string_view>
#include <vector>

namespace engine {
class Object;
namespace ui {
class Image;
class RawImage;
class RectTransform;
}  // namespace ui
}  // namespace engine

namespace game {

class ArenaZoneMap;
class NetworkChest;
class WorldBorder;

/// The small square map of the arena in a corner of the match HUD, centred on the local player's
/// zone: a ring picture (tinted outside the zone, its ring, its next radius dashed) over the arena
/// picture, and pixel markers for the player, the giant chest, wild pets, elites, sensed chests,
/// camps and shrines, treasure slimes, the bounty target and beacon chests. Client only; it takes
/// no pointer input.
class UIMinimap final : public engine::Component {
public:
    static constexpr engine::Color32 Clear{0, 0, 0, 0};
    static constexpr engine::Color32 OutsideTint{150, 20, 28, 110};
    static constexpr engine::Color32 RingColor{255, 74, 58, 255};
    static constexpr engine::Color32 FinalColor{255, 255, 255, 200};
    static constexpr float OwlRange = 12.0f;
    static constexpr float ChestSightRange = 999.0f;
    static constexpr float ChestScanSeconds = 0.5f;

    engine::Handle<engine::Object> visual;
    engine::Handle<engine::ui::RectTransform> map;
    engine::Handle<engine::ui::RawImage> overlay;
    engine::Handle<engine::ui::RectTransform> playerMarker;
    engine::Handle<engine::ui::Image> chestMarker;
    float worldSize = 56.0f;
    float finalRadius = 5.0f;

    /// 'F' takes the outer colour, 'Y' the inner one, anything else is clear; first row on top.
    [[nodiscard]] static engine::SpritePtr MakeMarkerSprite(const std::vector<std::string_view>& rows,
                                                            engine::Color32 outer, engine::Color32 inner);
    [[nodiscard]] static engine::SpritePtr MakeEliteSprite();
    /// The ring picture of a square texture: row 0 of `pixels` is the texture's top row.
    static void DrawRings(std::vector<engine::Color32>& pixels, int size, int radius, int next);
    /// The texture side for a map width in UI pixels (to the nearest, halves to even).
    [[nodiscard]] static int TextureSize(float mapWidth);
    /// A world offset on a map of `size` pixels, kept 3 pixels inside its edges.
    [[nodiscard]] static engine::Vec2 Place(engine::Vec2 offset, float pixelsPerUnit, int size);
    /// The arena's ground kinds over the `worldSize` square around `centre`, one pixel a texel of a
    /// `size` × `size` picture.
    [[nodiscard]] static engine::SpritePtr ArenaPicture(const ArenaZoneMap& zones, engine::Vec2 centre, float worldSize,
                                                        int size);
    /// Shown during the first `visible` seconds of every `period`.
    [[nodiscard]] static bool Blink(double time, double period, double visible);

    [[nodiscard]] const engine::TexturePtr& Texture() const { return texture; }
    [[nodiscard]] int DrawnRadius() const { return drawnRadius; }
    [[nodiscard]] int DrawnNext() const { return drawnNext; }
    [[nodiscard]] int RedrawCount() const { return redraws; }

    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    /// One kind of pooled marker: hidden, never destroyed.
    struct Pool {
        const char* name;
        engine::Vec2 size;
        std::vector<engine::Handle<engine::ui::Image>> markers;
    };
    /// What one pooled marker shows this frame.
    struct Mark {
        engine::Vec2 position;
        engine::SpritePtr sprite;
        engine::Vec2 size;
    };

    void PlaceForDevice();
    void Show(bool shown);
    void FindArena(int matchId);
    void EnsureTexture();
    void PaintArena();
    void UpdateRings(const WorldBorder& zone, float pixelsPerUnit);
    void UpdatePlayerMarker(engine::Vec2 centre, float radius, float pixelsPerUnit);
    void UpdateGiantChest(engine::Vec2 centre, float pixelsPerUnit);
    void UpdateMarkers(engine::Vec2 centre, float pixelsPerUnit, int matchId);
    void UpdateOwlChests(engine::Vec2 centre);
    void UpdateBountyMarker(engine::Vec2 centre, float pixelsPerUnit, int matchId);
    void ShowPool(Pool& pool, const std::vector<Mark>& marks, double period, double visible);
    [[nodiscard]] engine::ui::Image& NewMarker(const char* name, engine::Vec2 size);
    [[nodiscard]] engine::Vec2 OffsetOf(engine::Vec2 point, engine::Vec2 centre, float pixelsPerUnit) const;
    [[nodiscard]] engine::SpritePtr ChestPicture() const;
    [[nodiscard]] engine::Vec2 FollowedPoint() const;

    engine::TexturePtr texture;
    std::vector<engine::Color32> pixels;
    int textureSize = 0;
    int drawnRadius = -1;
    int drawnNext = -1;
    int redraws = 0;
    engine::Handle<WorldBorder> border;
    int borderMatchId = INT_MIN;
    engine::Handle<NetworkChest> giantChest;
    engine::Handle<ArenaZoneMap> arenaZones;
    int paintedSize = 0;
    int placedTouch = -1;
    engine::Vec2 pcAnchor;
    engine::Vec2 pcPivot;
    engine::Vec2 pcPos;
    Pool petMarkers{"PetMarker", {5.0f, 5.0f}, {}};
    Pool eliteMarkers{"EliteMarker", {5.0f, 5.0f}, {}};
    Pool chestMarkers{"OwlChestMarker", {5.0f, 4.0f}, {}};
    Pool campMarkers{"CampMarker", {3.0f, 4.0f}, {}};
    Pool treasureMarkers{"TreasureMarker", {4.0f, 4.0f}, {}};
    Pool beaconMarkers{"BeaconMarker", {5.0f, 4.0f}, {}};
    engine::Handle<engine::ui::Image> bountyMarker;
    std::vector<engine::Handle<NetworkChest>> nearChests;
    float chestScanTimer = 0.0f;
};

}  // namespace game
