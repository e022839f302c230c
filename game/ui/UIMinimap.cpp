/*
 * Draws a small map of the local player's arena and keeps its markers current every frame.
 * LateUpdate drives it: it finds the match's border, sizes the texture, paints the ground once per
 * arena and size, redraws the rings when their pixel radii change, then moves the markers. The
 * border's position is the centre of the map, and one scale in pixels per unit serves rings and
 * markers alike. The texture size must be settled before anything is painted or placed, since
 * those steps read it. Most markers are made on demand and reused by hiding and showing them.
 */
#include "game/ui/UIMinimap.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/Camera.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RawImage.hpp"
#include "engine/ui/RectTransform.hpp"

#include "game/combat/Health.hpp"
#include "game/drop_loot/NetworkChest.hpp"
#include "game/input/GameInput.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/ArenaCamp.hpp"
#include "game/match/ArenaZoneMap.hpp"
#include "game/match/WorldBorder.hpp"
#include "game/monsters/Monster.hpp"
#include "game/monsters/SlimeAI.hpp"
#include "game/pets/PetCompanion.hpp"
#include "game/pets/PetSprites.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerStats.hpp"
#include "game/visuals/BountyFX.hpp"

#include "net/core/NetworkIdentity.hpp"

#include <algorithm>
#include <cmath>

namespace game {
namespace {

namespace ui = engine::ui;

constexpr engine::Vec2 TouchCorner{1.0f, 1.0f};
// Counted from the top right corner, where the pivot sits too: 6 to the left and 36 down.
constexpr engine::Vec2 TouchPosition{-6.0f, -36.0f};
// FindArena takes a chest as the giant one when its world x scale is at least 3 and it lies less
// than 4 units from the border's centre.
constexpr float GiantChestScale = 3.0f;
constexpr float GiantChestReach = 4.0f;
constexpr engine::Vec2 BountySize{7.0f, 5.0f};
// Shrines share the camp pool, whose own size is used for shelters, so a shrine's mark carries
// this size instead.
constexpr engine::Vec2 ShrineSize{3.0f, 3.0f};

// Built on the first call and kept from then on, so all markers of the kind share one sprite. The
// picture getters below work the same way.
const engine::SpritePtr& FireSprite() {
    static const engine::SpritePtr sprite =
        UIMinimap::MakeMarkerSprite({".F.", "FYF", "FYF", ".F."}, {255, 138, 42, 255}, {255, 232, 138, 255});
    return sprite;
}

const engine::SpritePtr& ShrineSprite() {
    static const engine::SpritePtr sprite =
        UIMinimap::MakeMarkerSprite({".F.", "FYF", ".F."}, {63, 184, 224, 255}, {200, 255, 255, 255});
    return sprite;
}

const engine::SpritePtr& CoinSprite() {
    static const engine::SpritePtr sprite =
        UIMinimap::MakeMarkerSprite({".FF.", "FYYF", "FYYF", ".FF."}, {200, 138, 26, 255}, {255, 224, 106, 255});
    return sprite;
}

const engine::SpritePtr& CrownSprite() {
    static const engine::SpritePtr sprite = UIMinimap::MakeMarkerSprite(
        {"F..F..F", "FF.F.FF", "FYFYFYF", "FYYYYYF", "FFFFFFF"}, {200, 58, 26, 255}, {255, 224, 74, 255});
    return sprite;
}

const engine::SpritePtr& EliteSprite() {
    static const engine::SpritePtr sprite = UIMinimap::MakeEliteSprite();
    return sprite;
}

// A zone map is taken for the arena's when it lies less than this many world units from the
// border's centre.
constexpr float ArenaReach = 8.0f;

// Grass leaves the switch for the final return, so a value outside the listed kinds is drawn as
// grass too.
engine::Color32 GroundColor(Zone zone) {
    switch (zone) {
        case Zone::Path: return {170, 146, 104, 255};
        case Zone::Plaza: return {150, 140, 124, 255};
        case Zone::Water: return {58, 110, 170, 255};
        case Zone::Forest: return {38, 72, 40, 255};
        case Zone::Decor: return {112, 98, 78, 255};
        case Zone::Grass: break;
    }
    return {84, 138, 60, 255};
}

float DistanceTo(engine::Vec2 a, engine::Vec2 b) { return (a - b).Length(); }

engine::Vec2 PositionOf(const engine::Component& component) { return component.GetObject().Position().XY(); }

}  // namespace

engine::SpritePtr UIMinimap::MakeMarkerSprite(const std::vector<std::string_view>& rows, engine::Color32 outer,
                                              engine::Color32 inner) {
    return engine::SpriteFromRows(rows, {{'F', outer}, {'Y', inner}}, "MinimapMarker");
}

engine::SpritePtr UIMinimap::MakeEliteSprite() {
    constexpr engine::Color32 Gold{255, 200, 60, 255};
    constexpr engine::Color32 Brown{42, 24, 6, 255};
    return engine::SpriteFromRows({".ooo.", "oKGKo", "oGGGo", "oGGGo", ".oGo."}, {{'G', Gold}, {'K', Brown}, {'o', Brown}},
                                  "MinimapElite");
}

// Measures each pixel's centre from the middle of the picture and tests in order of precedence:
// the current ring, the tint beyond it, then the next ring, which therefore shows only inside the
// current one. With size 56 and radius 20, the pixel at x 47, y 28 is about 19.51 from the middle
// and belongs to the ring, while x 48 is about 20.51 away and gets the tint.
void UIMinimap::DrawRings(std::vector<engine::Color32>& pixels, int size, int radius, int next) {
    // Wipes the last picture, so pixels that no branch below touches stay clear.
    pixels.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), Clear);
    const float centre = static_cast<float>(size) / 2.0f;
    for (int y = 0; y < size; ++y) {
        // Texture rows run from the top; the picture's y counts from the bottom.
        const std::size_t line = static_cast<std::size_t>(size - 1 - y) * static_cast<std::size_t>(size);
        for (int x = 0; x < size; ++x) {
            const float d = std::hypot(static_cast<float>(x) + 0.5f - centre, static_cast<float>(y) + 0.5f - centre);
            engine::Color32& pixel = pixels[line + static_cast<std::size_t>(x)];
            if (std::abs(d - static_cast<float>(radius)) <= 0.5f) {
                pixel = RingColor;
            } else if (d > static_cast<float>(radius)) {
                pixel = OutsideTint;
            } else if (std::abs(d - static_cast<float>(next)) <= 0.5f && ((x + y) / 2) % 2 == 0) {
                // The dashes follow the sum x + y: 0 and 1 are drawn, 2 and 3 are left clear, 4
                // and 5 are drawn again.
                pixel = FinalColor;
            }
        }
    }
}

int UIMinimap::TextureSize(float mapWidth) { return static_cast<int>(std::nearbyint(mapWidth)); }

engine::Vec2 UIMinimap::Place(engine::Vec2 offset, float pixelsPerUnit, int size) {
    // With size 56 the limit is 25, so at one pixel per unit an offset of 30 is held at 25 and one
    // of -12.4 becomes -12. Each axis is held by itself.
    const float limit = static_cast<float>(size) / 2.0f - 3.0f;
    const auto axis = [&](float value) { return std::clamp(std::nearbyint(value * pixelsPerUnit), -limit, limit); };
    return {axis(offset.x), axis(offset.y)};
}

// Samples the zone map at the middle of each pixel. For a 56 unit square in 56 pixels, the first
// row reads 27.5 units above the centre and the first column 27.5 units to its left.
engine::SpritePtr UIMinimap::ArenaPicture(const ArenaZoneMap& zones, engine::Vec2 centre, float worldSize, int size) {
    std::vector<engine::Color32> ground(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    const float unitsPerPixel = worldSize / static_cast<float>(size);
    for (int row = 0; row < size; ++row) {
        // Row 0 is the top of the picture.
        const float y = centre.y + worldSize / 2.0f - (static_cast<float>(row) + 0.5f) * unitsPerPixel;
        for (int column = 0; column < size; ++column) {
            const float x = centre.x - worldSize / 2.0f + (static_cast<float>(column) + 0.5f) * unitsPerPixel;
            ground[static_cast<std::size_t>(row * size + column)] = GroundColor(zones.At({x, y}));
        }
    }
    return engine::SpriteFromTexture(engine::Texture::FromPixels(size, size, std::move(ground)), "MinimapArena");
}

// With period 0.5 and visible 0.3, time 1.2 leaves 0.2 and is shown, while 1.4 leaves 0.4 and is
// hidden. The period must not be zero; ShowPool deals with that case before it calls.
bool UIMinimap::Blink(double time, double period, double visible) { return std::fmod(time, period) < visible; }

void UIMinimap::Awake() {
    if (!visual) return;
    // Stays hidden until LateUpdate finds both a match and its border.
    visual->SetActive(false);
    auto* group = visual->Get<ui::CanvasGroup>();
    if (!group) group = &visual->Add<ui::CanvasGroup>();
    group->blocksRaycasts = false;
    group->interactable = false;
}

void UIMinimap::OnDestroy() { texture.reset(); }

void UIMinimap::LateUpdate() {
    // Comes before the early returns, so a change of input mode is followed even while the map is
    // hidden.
    PlaceForDevice();
    engine::World& world = GetWorld();
    const LobbyPlayer* record = GameInput::LocalLobbyPlayer(world);
    if (!record || record->currentMatchId.Get() < 0) {
        Show(false);
        return;
    }
    const int matchId = record->currentMatchId.Get();
    // An empty border handle repeats the search each frame, so a border that appears later than
    // the match id is still picked up.
    if (!border || matchId != borderMatchId) FindArena(matchId);
    const WorldBorder* zone = border.Get();
    if (!zone) {
        Show(false);
        return;
    }
    Show(true);
    EnsureTexture();
    if (textureSize <= 0) return;
    PaintArena();
    const float pixelsPerUnit = static_cast<float>(textureSize) / worldSize;
    const engine::Vec2 centre = PositionOf(*zone);
    UpdateRings(*zone, pixelsPerUnit);
    UpdatePlayerMarker(centre, zone->currentRadius.Get(), pixelsPerUnit);
    UpdateGiantChest(centre, pixelsPerUnit);
    UpdateMarkers(centre, pixelsPerUnit, matchId);
}

void UIMinimap::PlaceForDevice() {
    const int touch = GameInput::TouchMode(GetWorld()) ? 1 : 0;
    if (touch == placedTouch || !visual) return;
    ui::RectTransform& rect = ui::RectOf(*visual.Get());
    // The first pass sees the scene's own layout, which must be saved before the touch values
    // overwrite it. Only the minimum anchor is kept and later used for both, so the layout is
    // taken to be anchored to a single point.
    if (placedTouch < 0) {
        pcAnchor = rect.AnchorMin();
        pcPivot = rect.Pivot();
        pcPos = rect.AnchoredPosition();
    }
    if (touch == 1) {
        rect.SetAnchors(TouchCorner, TouchCorner);
        rect.SetPivot(TouchCorner);
        rect.SetAnchoredPosition(TouchPosition);
    } else {
        rect.SetAnchors(pcAnchor, pcAnchor);
        rect.SetPivot(pcPivot);
        rect.SetAnchoredPosition(pcPos);
    }
    placedTouch = touch;
}

void UIMinimap::Show(bool shown) {
    if (visual && visual->IsActiveSelf() != shown) visual->SetActive(shown);
}

void UIMinimap::FindArena(int matchId) {
    borderMatchId = matchId;
    // Emptied before the search, so a match whose border is not there yet does not go on using the
    // former arena's border and chest.
    border.Reset();
    giantChest.Reset();
    engine::World& world = GetWorld();
    for (WorldBorder* zone : world.FindAll<WorldBorder>()) {
        if (zone->matchId.Get() != matchId) continue;
        border = zone;
        break;
    }
    const WorldBorder* zone = border.Get();
    if (!zone) return;
    // The texture size is at least 1 when PaintArena runs, so zero forces a painting for the new
    // arena even if the size has not changed.
    paintedSize = 0;
    arenaZones.Reset();
    for (ArenaZoneMap* zones : world.FindAll<ArenaZoneMap>()) {
        if (zones->HasData() && DistanceTo(PositionOf(*zones), PositionOf(*zone)) < ArenaReach) {
            arenaZones = zones;
            break;
        }
    }
    for (NetworkChest* chest : world.FindAll<NetworkChest>()) {
        // The absolute value lets a mirrored chest, with a negative x scale, qualify as well.
        if (std::abs(chest->GetObject().LossyScale().x) < GiantChestScale) continue;
        if (DistanceTo(PositionOf(*chest), PositionOf(*zone)) >= GiantChestReach) continue;
        giantChest = chest;
        break;
    }
}

void UIMinimap::EnsureTexture() {
    const int size = map ? TextureSize(map->Size().x) : 0;
    if (size < 1) {
        // A map narrower than one pixel has nothing to show.
        textureSize = 0;
        return;
    }
    if (texture && textureSize == size) return;
    textureSize = size;
    pixels.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), Clear);
    texture = engine::Texture::FromPixels(size, size, pixels);
    if (overlay) overlay->texture = texture;
    // The new texture is blank. No rounded radius of zero or more equals -1, so UpdateRings fills
    // it in the same frame.
    drawnRadius = -1;
}

// The arena's picture under the rings, painted again only for a new arena or map size.
void UIMinimap::PaintArena() {
    const ArenaZoneMap* zones = arenaZones.Get();
    ui::Image* ground = map ? map->GetObject().Get<ui::Image>() : nullptr;
    // While the zone map or the image is absent, paintedSize is left as it was and the check is
    // made again next frame.
    if (!zones || !ground || paintedSize == textureSize) return;
    ground->sprite = ArenaPicture(*zones, PositionOf(*border.Get()), worldSize, textureSize);
    ground->color = engine::Color::White;
    paintedSize = textureSize;
}

// Compares whole pixels, so a slowly shrinking zone does not redraw the picture each frame: at one
// pixel per unit, a radius going from 20.4 to 19.6 rounds to 20 throughout. Until the border has
// started, the dashed ring stands at finalRadius.
void UIMinimap::UpdateRings(const WorldBorder& zone, float pixelsPerUnit) {
    const float nextUnits = zone.HasStarted() ? zone.NextRadius() : finalRadius;
    const int radius = static_cast<int>(std::nearbyint(pixelsPerUnit * zone.currentRadius.Get()));
    const int next = static_cast<int>(std::nearbyint(pixelsPerUnit * nextUnits));
    if (radius == drawnRadius && next == drawnNext) return;
    DrawRings(pixels, textureSize, radius, next);
    (void)texture->SetPixels(pixels);
    texture->Apply();
    drawnRadius = radius;
    drawnNext = next;
    ++redraws;
}

// Follows the local player while he is alive, and otherwise the main camera; that covers a dead
// player, no player and a player without Health. Without a camera it gives the player's position
// whatever his health, or the origin when there is no player.
engine::Vec2 UIMinimap::FollowedPoint() const {
    engine::World& world = GetWorld();
    const Player* local = Player::LocalPlayer(world);
    const engine::Camera* camera = engine::Camera::Main(world);
    const Health* health = local ? local->GetObject().Get<Health>() : nullptr;
    if ((health && health->IsAlive()) || !camera) return local ? PositionOf(*local) : engine::Vec2{};
    return PositionOf(*camera);
}

engine::Vec2 UIMinimap::OffsetOf(engine::Vec2 point, engine::Vec2 centre, float pixelsPerUnit) const {
    return Place(point - centre, pixelsPerUnit, textureSize);
}

void UIMinimap::UpdatePlayerMarker(engine::Vec2 centre, float radius, float pixelsPerUnit) {
    if (!playerMarker) return;
    const engine::Vec2 followed = FollowedPoint();
    playerMarker->SetAnchoredPosition(OffsetOf(followed, centre, pixelsPerUnit));
    // Tested in world units on the true position, since the marker's own position is rounded and
    // held inside the map's edges. Outside the zone the marker is on for 0.3 s of every 0.5 s.
    const bool outside = DistanceTo(followed, centre) > radius;
    const bool shown = !outside || Blink(GetWorld().GetTime().time, 0.5, 0.3);
    engine::Object& marker = playerMarker->GetObject();
    if (marker.IsActiveSelf() != shown) marker.SetActive(shown);
}

void UIMinimap::UpdateGiantChest(engine::Vec2 centre, float pixelsPerUnit) {
    if (!chestMarker) return;
    const NetworkChest* chest = giantChest.Get();
    engine::Object& marker = chestMarker->GetObject();
    const bool shown = chest && !chest->IsOpened();
    if (marker.IsActiveSelf() != shown) marker.SetActive(shown);
    if (shown) ui::RectOf(marker).SetAnchoredPosition(OffsetOf(PositionOf(*chest), centre, pixelsPerUnit));
}

engine::SpritePtr UIMinimap::ChestPicture() const { return chestMarker ? chestMarker->sprite : nullptr; }

// Rebuilds the marks of each kind every frame and hands them to that kind's pool, reusing one
// vector. A mark's index picks its marker, so a marker is not tied to one creature or chest.
void UIMinimap::UpdateMarkers(engine::Vec2 centre, float pixelsPerUnit, int matchId) {
    engine::World& world = GetWorld();
    const float reach = worldSize / 2.0f;
    // This is a circle, not the map's square. With worldSize 56 it reaches 28 units, so a point 25
    // right and 25 up, about 35 away, is left out.
    const auto near = [&](engine::Vec2 point) { return DistanceTo(point, centre) <= reach; };
    const auto at = [&](engine::Vec2 point) { return OffsetOf(point, centre, pixelsPerUnit); };

    std::vector<Mark> marks;
    for (const PetCompanion* pet : PetCompanion::All(world)) {
        // Only pets with owner id 0 are marked. The null sprite leaves the marker with the picture
        // NewMarker gave it.
        if (pet->ownerNetId.Get() == 0 && near(PositionOf(*pet))) marks.push_back({at(PositionOf(*pet)), nullptr, petMarkers.size});
    }
    ShowPool(petMarkers, marks, 0.0, 0.0);

    marks.clear();
    for (const engine::Handle<Monster>& handle : Monster::ClientElites(world)) {
        const Monster* monster = handle.Get();
        const Health* health = monster ? monster->Health() : nullptr;
        if (health && health->IsAlive() && near(PositionOf(*monster))) {
            marks.push_back({at(PositionOf(*monster)), EliteSprite(), eliteMarkers.size});
        }
    }
    ShowPool(eliteMarkers, marks, 1.0, 0.75);

    UpdateOwlChests(centre);
    marks.clear();
    for (const engine::Handle<NetworkChest>& handle : nearChests) {
        // The list can be older than this frame, so chests that were opened or have gone since the
        // last scan are dropped here.
        if (const NetworkChest* chest = handle.Get(); chest && !chest->IsOpened()) {
            marks.push_back({at(PositionOf(*chest)), ChestPicture(), chestMarkers.size});
        }
    }
    ShowPool(chestMarkers, marks, 0.0, 0.0);

    marks.clear();
    for (const ArenaCamp* camp : ArenaCamp::All(world)) {
        if (!camp->active.Get() || camp->matchId.Get() != matchId || !near(camp->Center())) continue;
        const bool shelter = camp->IsShelter();
        marks.push_back({at(camp->Center()), shelter ? FireSprite() : ShrineSprite(), shelter ? campMarkers.size : ShrineSize});
    }
    ShowPool(campMarkers, marks, 0.0, 0.0);

    // Only this arena's treasure slimes, by their monster's match; no distance filter.
    marks.clear();
    for (const SlimeAI* slime : world.FindAll<SlimeAI>()) {
        const Monster* monster = slime->GetObject().Get<Monster>();
        if (slime->treasure.Get() && monster && monster->matchId.Get() == matchId) {
            // A slime beyond the map's reach is held at the edge by Place, so its marker still
            // hints at where it lies.
            marks.push_back({at(PositionOf(*slime)), CoinSprite(), treasureMarkers.size});
        }
    }
    ShowPool(treasureMarkers, marks, 0.6, 0.4);

    UpdateBountyMarker(centre, pixelsPerUnit, matchId);

    marks.clear();
    for (const engine::Handle<NetworkChest>& handle : NetworkChest::Beacons(world)) {
        const NetworkChest* chest = handle.Get();
        // The match id is not compared here; the distance test is what limits beacons to this
        // arena's surroundings.
        if (chest && !chest->IsOpened() && near(PositionOf(*chest))) {
            marks.push_back({at(PositionOf(*chest)), ChestPicture(), beaconMarkers.size});
        }
    }
    ShowPool(beaconMarkers, marks, 0.6, 0.42);
}

// Refills nearChests at intervals of ChestScanSeconds or more, because a scan walks every chest in
// the world. The timer runs only while sight or sense holds; losing both empties the list at once.
void UIMinimap::UpdateOwlChests(engine::Vec2 centre) {
    engine::World& world = GetWorld();
    const Player* local = Player::LocalPlayer(world);
    const auto* identity = local ? local->GetObject().Get<net::NetworkIdentity>() : nullptr;
    const auto* stats = local ? local->GetObject().Get<PlayerStats>() : nullptr;
    const bool sight = stats && stats->HasCraftBuff(PlayerStats::CraftBuff::ChestSight);
    const bool sense = identity && PetCompanion::HasAbility(world, identity->NetId(), PetCompanion::Ability::ChestSense);
    if (!sight && !sense) {
        nearChests.clear();
        return;
    }
    chestScanTimer -= world.GetTime().deltaTime;
    if (chestScanTimer > 0.0f) return;
    chestScanTimer = ChestScanSeconds;
    nearChests.clear();
    // Sight wins when both hold, giving 999 units instead of 12; the test against the arena's
    // centre still applies.
    const float range = sight ? ChestSightRange : OwlRange;
    // The local player exists here, since both sight and sense require him.
    const engine::Vec2 playerPosition = PositionOf(*local);
    for (NetworkChest* chest : world.FindAll<NetworkChest>()) {
        // The giant chest is left out because it has a marker of its own.
        if (chest->IsOpened() || chest == giantChest.Get()) continue;
        // Every client holds every arena's chests: only this arena's are sensed.
        const engine::Vec2 at = PositionOf(*chest);
        if (DistanceTo(at, playerPosition) <= range && DistanceTo(at, centre) <= worldSize / 2.0f) nearChests.emplace_back(chest);
    }
}

void UIMinimap::UpdateBountyMarker(engine::Vec2 centre, float pixelsPerUnit, int matchId) {
    engine::World& world = GetWorld();
    const Player* local = Player::LocalPlayer(world);
    const Player* target = nullptr;
    for (const Player* player : Player::ActivePlayers(world)) {
        const auto* record = player->GetObject().Get<LobbyPlayer>();
        if (!record || player == local || record->currentMatchId.Get() != matchId) continue;
        // The loop runs on after a match, so with several active targets the last one in the list
        // gets the marker.
        if (BountyFX::Active(record)) target = player;
    }
    if (!target) {
        if (ui::Image* marker = bountyMarker.Get()) marker->GetObject().SetActive(false);
        return;
    }
    // Made when a target first appears and then kept, hidden while there is none.
    if (!bountyMarker) {
        ui::Image& made = NewMarker("BountyMarker", BountySize);
        made.sprite = CrownSprite();
        bountyMarker = made;
    }
    engine::Object& marker = bountyMarker->GetObject();
    ui::RectOf(marker).SetAnchoredPosition(OffsetOf(PositionOf(*target), centre, pixelsPerUnit));
    const bool shown = Blink(world.GetTime().time, 0.7, 0.5);
    if (marker.IsActiveSelf() != shown) marker.SetActive(shown);
}

// Pairs marks with markers by index, adding markers until there are enough and hiding the surplus:
// with 5 markers and 3 marks, those at index 3 and 4 are hidden. A period of zero or less means no
// blinking.
void UIMinimap::ShowPool(Pool& pool, const std::vector<Mark>& marks, double period, double visible) {
    const bool shown = period <= 0.0 || Blink(GetWorld().GetTime().time, period, visible);
    while (pool.markers.size() < marks.size()) pool.markers.emplace_back(&NewMarker(pool.name, pool.size));
    for (std::size_t i = 0; i < pool.markers.size(); ++i) {
        ui::Image* marker = pool.markers[i].Get();
        if (!marker) continue;
        engine::Object& object = marker->GetObject();
        const bool used = i < marks.size();
        if (object.IsActiveSelf() != (used && shown)) object.SetActive(used && shown);
        if (!used) continue;
        if (marks[i].sprite) marker->sprite = marks[i].sprite;
        ui::RectTransform& rect = ui::RectOf(object);
        if (rect.SizeDelta() != marks[i].size) rect.SetSizeDelta(marks[i].size);
        // Moved in the dark part of a blink too, so the marker comes back at its current place.
        rect.SetAnchoredPosition(marks[i].position);
    }
}

// Shares the player marker's parent and anchors, so a position from OffsetOf means the same for
// both. Without a player marker it becomes a child of the map, anchored at the middle.
ui::Image& UIMinimap::NewMarker(const char* name, engine::Vec2 size) {
    engine::World& world = GetWorld();
    engine::Object* parent = playerMarker ? playerMarker->GetObject().Parent() : nullptr;
    if (!parent && map) parent = &map->GetObject();
    engine::Object& object = world.CreateObject(name, parent);
    ui::RectTransform& rect = ui::RectOf(object);
    if (playerMarker) {
        rect.SetAnchors(playerMarker->AnchorMin(), playerMarker->AnchorMax());
        // Takes the player marker's place in the sibling order instead of staying where creation
        // put it.
        object.SetSiblingIndex(playerMarker->GetObject().SiblingIndex());
    } else {
        rect.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    }
    rect.SetPivot({0.5f, 0.5f});
    rect.SetSizeDelta(size);
    auto& image = object.Add<ui::Image>();
    image.raycastTarget = false;
    // A default picture, which stays on markers whose marks bring no sprite.
    image.sprite = PetSprites::MinimapMarker(world);
    return image;
}

}  // namespace game
