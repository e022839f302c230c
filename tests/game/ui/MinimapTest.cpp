/*
 * Checks the minimap on two levels. The MinimapRings tests call its static helpers directly, for
 * ring pixels, rounding and marker sprites, without a world. The MinimapWorld tests build the
 * match HUD, a camera and a local player, place zones, chests, pets, camps and monsters, step some
 * frames and read which markers the map shows and where. Their expected positions follow from one
 * scale: 72 map pixels cover 56 world units, about 1.286 pixels per unit, rounded to whole pixels
 * around the zone's centre.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Texture.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RawImage.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/UiRenderer.hpp"

#include "game/combat/Health.hpp"
#include "game/drop_loot/LootTemplates.hpp"
#include "game/drop_loot/NetworkChest.hpp"
#include "game/input/GameInput.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/ArenaCamp.hpp"
#include "game/match/ArenaZoneMap.hpp"
#include "game/match/WorldBorder.hpp"
#include "game/monsters/Monster.hpp"
#include "game/monsters/MonsterTemplates.hpp"
#include "game/monsters/SlimeAI.hpp"
#include "game/pets/PetCompanion.hpp"
#include "game/pets/PetSprites.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/player/PlayerStats.hpp"
#include "game/ui/MatchScreensBuilder.hpp"
#include "game/ui/UIMinimap.hpp"

#include "net/core/NetworkIdentity.hpp"

#include "tests/game/lobby/screens/ScreenSupport.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using game::UIMinimap;
using engine::Color32;

constexpr int Scale = 2;

// With size 40, the bottom-left pixel (0, 0) is read from index 39 × 40 = 1560, the start of the
// last row.
Color32 PixelAt(const std::vector<Color32>& pixels, int size, int x, int y) {
    // (x, y) counts from the bottom left; the buffer keeps its top row first.
    return pixels[static_cast<std::size_t>((size - 1 - y) * size + x)];
}

TEST(MinimapRings, EachPixelTakesTheRingTheOutsideTintTheDashedNextRadiusOrNothing) {
    constexpr int Size = 40;
    std::vector<Color32> pixels;
    // A 40-pixel square with the zone's ring at radius 12 and the next one at radius 6, both in
    // pixels.
    UIMinimap::DrawRings(pixels, Size, 12, 6);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(Size * Size));
    // Along y = 20, pixel 31 lies 11.5 from the centre and is on the ring, 32 lies 12.5 away and
    // is outside, and 30 at 10.5 is already clear. Near the next radius, (25, 20) and (25, 19) are
    // lit because their sums 45 and 44 leave 1 and 0 when divided by 4; (25, 21) and (25, 18)
    // leave 2 and 3 and fall into the gaps.
    struct Case {
        int x, y;
        Color32 expected;
    };
    // Pixel centres are (x + 0.5, y + 0.5) around (20, 20).
    const std::vector<Case> cases{
        {20, 20, UIMinimap::Clear},       {0, 0, UIMinimap::OutsideTint}, {31, 20, UIMinimap::RingColor},
        {32, 20, UIMinimap::OutsideTint}, {30, 20, UIMinimap::Clear},      {25, 20, UIMinimap::FinalColor},
        {25, 19, UIMinimap::FinalColor},  {25, 21, UIMinimap::Clear},      {25, 18, UIMinimap::Clear},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PixelAt(pixels, Size, c.x, c.y), c.expected) << c.x << "," << c.y;
    }
    // The dashed ring lights only where (x + y) mod 4 is 0 or 1.
    for (int y = 0; y < Size; ++y) {
        for (int x = 0; x < Size; ++x) {
            if (PixelAt(pixels, Size, x, y) == UIMinimap::FinalColor) {
                EXPECT_LT((x + y) % 4, 2) << x << "," << y;
            }
        }
    }
}

TEST(MinimapRings, TextureSizeAndMarkerPlacesRoundHalvesToEvenAndStayThreePixelsInside) {
    // A half goes to the even neighbour: 101.5 becomes 102 but 100.5 becomes 100. A width of 0.4
    // gives size 0, the case in which the map makes no texture.
    for (const auto& [width, size] : std::vector<std::pair<float, int>>{{101.5f, 102}, {100.5f, 100}, {72.4f, 72}, {0.4f, 0}}) {
        EXPECT_EQ(UIMinimap::TextureSize(width), size) << width;
    }
    // The second case comes to 3.5 and -2.5 pixels, which round to 4 and -2. In the third, 200
    // units would be 257 pixels and are held at 33. Each axis is limited by itself, so a marker
    // far off diagonally ends up in the corner.
    struct Case {
        engine::Vec2 offset;
        engine::Vec2 placed;
    };
    // 72 pixels over 56 units; the edge limit is 72 / 2 - 3 = 33.
    const float ppu = 72.0f / 56.0f;
    const std::vector<Case> cases{
        {{0.0f, 0.0f}, {0.0f, 0.0f}},
        {{3.5f / ppu, -2.5f / ppu}, {4.0f, -2.0f}},
        {{200.0f, 0.0f}, {33.0f, 0.0f}},
        {{-200.0f, -200.0f}, {-33.0f, -33.0f}},
    };
    for (const Case& c : cases) {
        const engine::Vec2 placed = UIMinimap::Place(c.offset, ppu, 72);
        EXPECT_FLOAT_EQ(placed.x, c.placed.x) << c.offset.x;
        EXPECT_FLOAT_EQ(placed.y, c.placed.y) << c.offset.y;
    }
}

TEST(MinimapRings, MarkerSpritesAreDrawnFromTheirRows) {
    // Each string is a row and each character a pixel: F takes the first colour, Y the second and
    // a dot stays transparent. Five rows of seven characters give a 7 × 5 texture.
    const engine::SpritePtr crown =
        UIMinimap::MakeMarkerSprite({"F..F..F", "FF.F.FF", "FYFYFYF", "FYYYYYF", "FFFFFFF"}, {200, 58, 26, 255}, {255, 224, 74, 255});
    ASSERT_NE(crown, nullptr);
    const engine::Texture& texture = *crown->texture;
    EXPECT_EQ(texture.Width(), 7);
    EXPECT_EQ(texture.Height(), 5);
    // The extra parentheses keep the commas inside Color32{...} from being read as separate macro
    // arguments.
    EXPECT_EQ(texture.Pixel(0, 0), (Color32{200, 58, 26, 255}));  // top row first
    EXPECT_EQ(texture.Pixel(1, 0).a, 0);
    EXPECT_EQ(texture.Pixel(1, 3), (Color32{255, 224, 74, 255}));
    const engine::SpritePtr elite = UIMinimap::MakeEliteSprite();
    EXPECT_EQ(elite->texture->Pixel(2, 1), (Color32{255, 200, 60, 255}));
    EXPECT_EQ(elite->texture->Pixel(1, 1), (Color32{42, 24, 6, 255}));
    EXPECT_EQ(elite->texture->Pixel(0, 0).a, 0);
}

/// A client World with the match HUD, a main camera and a local player in match 1.
class MinimapWorld : public ::testing::Test {
protected:
    void SetUp() override {
        renderer = screentest::OpenScreen(world, Scale);
        ASSERT_NE(renderer, nullptr);
        renderer->clearColor = engine::Color32{70, 110, 70, 255}.ToColor();
        ASSERT_TRUE(engine::ui::UiRenderer::Attach(world));
        screens = game::MatchScreensBuilder::Build(world);
        minimap = screens.hud.minimap;
        ASSERT_NE(minimap, nullptr);
        engine::Object& eye = world.CreateObject("Main Camera");
        eye.SetTag("MainCamera");
        eye.Add<engine::Camera>();
        camera = &eye;
        local = &AddPlayer("Me", 1);
        // The id is set before the player starts as the local one; the owl test later uses it as
        // the pet's owner.
        local->Add<net::NetworkIdentity>().netId = 42;
        local->Get<game::Player>()->OnStartLocalPlayer();
        Step();
    }

    // Health of 100 makes the player count as alive, so the map follows the player and not the
    // camera. The world owns the object; the returned reference is valid only while it exists
    // there.
    engine::Object& AddPlayer(const std::string& name, int matchId) {
        engine::Object* built = nullptr;
        world.Build(name, [&](engine::Object& object) {
            object.Add<game::Health>().currentHealth.Set(100.0f);
            object.Add<game::LobbyPlayer>().currentMatchId.Set(matchId);
            object.Add<game::PlayerAccount>().playerName.Set(name);
            object.Add<game::PlayerStats>();
            object.Add<game::Player>();
            built = &object;
        });
        return *built;
    }

    // Only the match id is set. The radius keeps its default of 25 units, on which the ring sizes
    // and the blink test depend.
    game::WorldBorder& AddZone(int matchId, engine::Vec2 at) {
        engine::Object& object = world.Build("Zone", [matchId](engine::Object& built) {
            built.Add<game::WorldBorder>().matchId.Set(matchId);
        }, {at.x, at.y, 0.0f});
        return *object.Get<game::WorldBorder>();
    }

    // A scale of 3 stands for the giant chest in these tests; the default of 1 gives a common one.
    game::NetworkChest& AddChest(engine::Vec2 at, float scale = 1.0f) {
        engine::Object& object = world.Build("Chest", &game::LootTemplates::BuildChest, {at.x, at.y, 0.0f});
        object.SetLocalScale({scale, scale, 1.0f});
        return *object.Get<game::NetworkChest>();
    }

    // The slime joins no list here: a test that wants it marked as an elite has to enter it in
    // ClientElites itself.
    game::Monster& AddMonster(engine::Vec2 at, int matchId) {
        engine::Object& object = world.Build("Slime", &game::MonsterTemplates::BuildSlime, {at.x, at.y, 0.0f});
        auto& monster = *object.Get<game::Monster>();
        monster.matchId.Set(matchId);
        return monster;
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Step(0.02);
    }

    /// The shown markers of a kind, by object name, in pool order.
    std::vector<engine::Vec2> Shown(const std::string& name) const {
        std::vector<engine::Vec2> found;
        // Markers of all kinds are children of the same map object, so the name alone tells the
        // kinds apart. Hidden ones remain in their pool and are skipped by the active check.
        for (engine::Object* child : minimap->map->GetObject().Children()) {
            if (child->Name() == name && child->IsActiveSelf()) found.push_back(engine::ui::RectOf(*child).AnchoredPosition());
        }
        return found;
    }

    engine::World world;
    engine::Renderer* renderer = nullptr;
    game::MatchScreenObjects screens;
    UIMinimap* minimap = nullptr;
    engine::Object* camera = nullptr;
    engine::Object* local = nullptr;
};

TEST_F(MinimapWorld, ShowsOnlyWithTheZoneOfTheLocalMatchAndRedrawsOnlyWhenARadiusChangesInWholePixels) {
    EXPECT_FALSE(minimap->visual->IsActiveSelf());
    // The group must not block raycasts, or the map would catch clicks meant for what lies under
    // it.
    const auto* group = minimap->visual->Get<engine::ui::CanvasGroup>();
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(group->blocksRaycasts);
    AddZone(2, {}), Step();
    EXPECT_FALSE(minimap->visual->IsActiveSelf()) << "another match's zone";
    game::WorldBorder& zone = AddZone(1, {10.0f, 0.0f});
    Step(3);
    ASSERT_TRUE(minimap->visual->IsActiveSelf());
    ASSERT_NE(minimap->Texture(), nullptr);
    EXPECT_EQ(minimap->Texture()->Width(), 72);
    EXPECT_EQ(minimap->overlay->texture, minimap->Texture());
    // 72 pixels over 56 units: 25 units are 32 pixels; before the start the next ring is the end radius.
    EXPECT_EQ(minimap->DrawnRadius(), 32);
    EXPECT_EQ(minimap->DrawnNext(), 6);
    // Three frames have passed since the zone appeared, but the rings were drawn once.
    EXPECT_EQ(minimap->RedrawCount(), 1);
    // 24.9 × 72 / 56 = 32.01, which still rounds to 32, so the texture is left alone.
    zone.currentRadius.Set(24.9f), Step();
    EXPECT_EQ(minimap->RedrawCount(), 1) << "32.01 pixels round to the drawn 32";
    // A start time of 0 puts the zone into its first phase. The next ring moves from 6 to 17 × 72
    // / 56 = 21.86, rounded to 22, and that change alone causes a redraw.
    zone.goNetTime.Set(0.0), Step();
    EXPECT_EQ(minimap->DrawnNext(), 22) << "the first phase's target of 17 units";
    EXPECT_EQ(minimap->RedrawCount(), 2);
    // 20 × 72 / 56 = 25.71, rounded to 26.
    zone.currentRadius.Set(20.0f), Step();
    EXPECT_EQ(minimap->DrawnRadius(), 26);
    // With a match id of -1 the player belongs to no match that has a zone here, so the map hides
    // again.
    local->Get<game::LobbyPlayer>()->currentMatchId.Set(-1), Step();
    EXPECT_FALSE(minimap->visual->IsActiveSelf());
}

TEST_F(MinimapWorld, AMapNarrowerThanOnePixelMakesNoTextureAndPlacesNothing) {
    // The width rounds to a texture size of 0. The map stays visible, but without a texture it
    // draws no rings and places no markers, not even for the wild pet near the centre.
    minimap->map->SetSizeDelta({0.4f, 0.4f});
    AddZone(1, {});
    game::PetCompanion::CreateObject(world, {4.0f, 0.0f, 0.0f});
    Step(3);
    EXPECT_TRUE(minimap->visual->IsActiveSelf());
    EXPECT_EQ(minimap->Texture(), nullptr);
    EXPECT_EQ(minimap->RedrawCount(), 0);
    EXPECT_TRUE(Shown("PetMarker").empty());
}

TEST_F(MinimapWorld, TheArenaPictureUnderTheRingsIsPaintedFromTheArenasGroundAroundTheZone) {
    // A 4 × 4 grid of 14-unit cells: water in the top-left cell, a path in the bottom-right one.
    std::vector<std::uint8_t> cells(16, static_cast<std::uint8_t>(game::Zone::Grass));
    // Cells run row by row from the top left, so index 0 is the top-left cell and index 15 the
    // bottom-right one.
    cells[0] = static_cast<std::uint8_t>(game::Zone::Water);
    cells[15] = static_cast<std::uint8_t>(game::Zone::Path);
    // Four cells of 14 units span 56 units, exactly the square the map shows when the zone sits at
    // the origin.
    world.CreateObject("Arena").Add<game::ArenaZoneMap>().SetData(cells, 4, 14.0f);
    AddZone(1, {});
    Step(2);
    const engine::ui::Image* ground = minimap->map->GetObject().Get<engine::ui::Image>();
    ASSERT_NE(ground->sprite, nullptr);
    const engine::Texture& picture = *ground->sprite->texture;
    ASSERT_EQ(picture.Width(), 72);
    // Each cell covers 72 / 4 = 18 pixels. Pixels 0 to 17 belong to the first cell and 54 to 71 to
    // the last, so (17, 17) is still water while (18, 17) is already grass.
    const Color32 water = picture.Pixel(0, 0);
    const Color32 path = picture.Pixel(71, 71);
    const Color32 grass = picture.Pixel(36, 36);
    EXPECT_GT(water.b, water.g) << "top left is water";
    EXPECT_NE(path, grass);
    EXPECT_EQ(picture.Pixel(17, 17), water) << "a quarter of the 56-unit square is one cell";
    EXPECT_EQ(picture.Pixel(18, 17), grass);
}

TEST_F(MinimapWorld, ThePlayerMarkerBlinksOutsideTheZoneAndFollowsTheCameraOnceDead) {
    AddZone(1, {});
    local->SetPosition({2.0f, -1.0f, 0.0f});
    Step(2);
    engine::Object& marker = minimap->playerMarker->GetObject();
    const engine::Vec2 inside = minimap->playerMarker->AnchoredPosition();
    EXPECT_FLOAT_EQ(inside.x, 3.0f);  // 2 × 72 / 56 = 2.57
    EXPECT_FLOAT_EQ(inside.y, -1.0f);
    // Outside the 25-unit zone: on for 0.3 s of every 0.5 s of game time.
    local->SetPosition({26.0f, 0.0f, 0.0f});
    // 50 frames are one second, two blink periods with 0.3 s shown in each, so about 30 frames.
    // One frame either way is allowed because the blink need not start exactly on a frame.
    int shownFrames = 0;
    for (int frame = 0; frame < 50; ++frame) {
        Step();
        if (marker.IsActiveSelf()) ++shownFrames;
    }
    EXPECT_NEAR(shownFrames, 30, 1);
    local->SetPosition({0.0f, 0.0f, 0.0f});
    Step();
    // 25 frames cover a full blink period of 0.5 s, so a marker that still blinked inside the zone
    // would be caught hidden at least once.
    for (int frame = 0; frame < 25; ++frame, Step()) ASSERT_TRUE(marker.IsActiveSelf()) << frame;
    local->Get<game::Health>()->currentHealth.Set(0.0f);
    // With the player dead, the marker takes the camera's place: 7 units × 72 / 56 = 9 pixels on
    // each axis. The camera's z plays no part.
    camera->SetPosition({-7.0f, 7.0f, -10.0f});
    Step();
    EXPECT_FLOAT_EQ(minimap->playerMarker->AnchoredPosition().x, -9.0f);
    EXPECT_FLOAT_EQ(minimap->playerMarker->AnchoredPosition().y, 9.0f);
}

TEST_F(MinimapWorld, EveryMarkerKindShowsOnlyWhatBelongsToTheLocalArenaAndSitsOnTheEdgeWhenFar) {
    AddZone(1, {});
    game::NetworkChest& giant = AddChest({1.0f, 2.0f}, 3.0f);
    // Pets: a wild one near, a wild one beyond the mapped square, a tamed one.
    engine::Object& wildPet = game::PetCompanion::CreateObject(world, {4.0f, 0.0f, 0.0f});
    // The mapped square reaches 28 units from its centre. A pet at 29 gets no marker at all,
    // unlike treasure slimes and bounty holders, which are held at the edge.
    game::PetCompanion::CreateObject(world, {0.0f, 29.0f, 0.0f});
    // A non-zero owner makes the pet tamed, and that alone keeps it off the map, since it stands
    // as near as the first one.
    game::PetCompanion::CreateObject(world, {-4.0f, 0.0f, 0.0f}).Get<game::PetCompanion>()->ownerNetId.Set(7);
    // Elites: one alive near, one dead.
    game::Monster& elite = AddMonster({-8.0f, 0.0f}, 1);
    game::Monster& deadElite = AddMonster({8.0f, 8.0f}, 1);
    elite.Health()->currentHealth.Set(40.0f);
    deadElite.Health()->currentHealth.Set(0.0f);
    // The map takes its elites from this list, so the test fills it by hand. The dead one is
    // entered too, to show that health is checked as well as membership.
    game::Monster::ClientElites(world) = {elite, deadElite};
    // Camps: a shelter and a shrine of this match, a put-out one and another match's.
    auto camp = [&](engine::Vec2 at, game::ArenaCamp::Kind kind, int matchId, bool active) {
        auto* made = game::ArenaCamp::CreateObject(world, {at.x, at.y, 0.0f}).Get<game::ArenaCamp>();
        made->kind.Set(kind);
        made->matchId.Set(matchId);
        made->active.Set(active);
        return made;
    };
    camp({0.0f, -10.0f}, game::ArenaCamp::Kind::Shelter, 1, true);
    camp({10.0f, -10.0f}, game::ArenaCamp::Kind::Shrine, 1, true);
    camp({-10.0f, -10.0f}, game::ArenaCamp::Kind::Shrine, 1, false);
    camp({5.0f, 5.0f}, game::ArenaCamp::Kind::Shelter, 2, true);
    // Treasure slimes: this match's far outside the square, another match's.
    game::Monster& treasure = AddMonster({90.0f, 0.0f}, 1);
    treasure.GetObject().Get<game::SlimeAI>()->treasure.Set(true);
    AddMonster({3.0f, 3.0f}, 2).GetObject().Get<game::SlimeAI>()->treasure.Set(true);
    // Beacons: one near, one opened.
    game::NetworkChest& beacon = AddChest({-3.0f, 12.0f});
    game::NetworkChest& openBeacon = AddChest({3.0f, 12.0f});
    openBeacon.isOpened.Set(true);
    game::NetworkChest::Beacons(world) = {beacon, openBeacon};
    // The bounty holder of this match, far away; another match's holder.
    engine::Object& hunted = AddPlayer("Hunted", 1);
    hunted.SetPosition({-100.0f, 100.0f, 0.0f});
    hunted.Get<game::LobbyPlayer>()->hasBounty.Set(true);
    AddPlayer("Elsewhere", 2).Get<game::LobbyPlayer>()->hasBounty.Set(true);
    local->Get<game::LobbyPlayer>()->hasBounty.Set(true);  // never marked for oneself

    // At 0.1 s every blinking kind is in its visible part.
    Step(5);
    ASSERT_TRUE(minimap->visual->IsActiveSelf());
    EXPECT_TRUE(minimap->chestMarker->GetObject().IsActiveSelf());
    const auto one = [](float x, float y) { return std::vector<engine::Vec2>{{x, y}}; };
    EXPECT_EQ(Shown("PetMarker"), one(5.0f, 0.0f));
    // Hidden markers are checked as well, since pooled ones are shown again later.
    for (engine::Object* child : minimap->map->GetObject().Children()) {
        if (child->Name() == "PetMarker") {
            EXPECT_EQ(child->Get<engine::ui::Image>()->sprite, game::PetSprites::MinimapMarker(world));
        }
    }
    EXPECT_EQ(Shown("EliteMarker"), one(-10.0f, 0.0f));
    EXPECT_EQ(Shown("CampMarker"), (std::vector<engine::Vec2>{{1.0f, -13.0f}, {13.0f, -13.0f}}));
    EXPECT_EQ(Shown("TreasureMarker"), one(33.0f, 0.0f));
    EXPECT_EQ(Shown("BeaconMarker"), one(-4.0f, 15.0f));
    EXPECT_EQ(Shown("BountyMarker"), one(-33.0f, 33.0f));
    EXPECT_TRUE(Shown("OwlChestMarker").empty());
    // The player marker stays drawn over every marker.
    const auto& children = minimap->map->GetObject().Children();
    EXPECT_EQ(children.back()->Name(), "PlayerMarker");
    const std::string png = screentest::SaveScreen(*renderer, "minimap_markers_x2");
    EXPECT_FALSE(png.empty());

    // Gone things lose their markers on the next frame; the pools only hide them.
    giant.isOpened.Set(true);
    // The reference is dead after this and is not used again; the chest and the beacon are merely
    // opened and stay in the world.
    world.Destroy(wildPet);
    beacon.isOpened.Set(true);
    Step();
    EXPECT_FALSE(minimap->chestMarker->GetObject().IsActiveSelf());
    EXPECT_TRUE(Shown("PetMarker").empty());
    EXPECT_TRUE(Shown("BeaconMarker").empty());
}

TEST_F(MinimapWorld, ChestSightShowsTheArenasChestsButTheGiantOneAndTheOwlOnlyThoseWithinTwelveUnits) {
    AddZone(1, {});
    AddChest({0.0f, 1.0f}, 3.0f);  // the giant chest
    // This chest and the next one land at 5 × 72 / 56 = 6.43 and 20 × 72 / 56 = 25.71 pixels,
    // expected as 6 and 26.
    AddChest({5.0f, 0.0f});
    AddChest({20.0f, 0.0f});
    game::NetworkChest& opened = AddChest({-5.0f, 0.0f});
    opened.isOpened.Set(true);
    AddChest({70.0f, 0.0f});  // another arena's
    Step(2);
    EXPECT_TRUE(Shown("OwlChestMarker").empty());
    auto& stats = *local->Get<game::PlayerStats>();
    // Assigning the whole byte replaces any other craft buffs, and writing 0 below removes the
    // sight again.
    stats.craftBuffs.Set(static_cast<std::uint8_t>(game::PlayerStats::CraftBuff::ChestSight));
    Step();
    EXPECT_EQ(Shown("OwlChestMarker"), (std::vector<engine::Vec2>{{6.0f, 0.0f}, {26.0f, 0.0f}}));
    stats.craftBuffs.Set(0);
    Step();
    EXPECT_TRUE(Shown("OwlChestMarker").empty());
    // An owl that follows the local player senses chests within 12 units, rescanned every 0.5 s.
    engine::Object& owl = game::PetCompanion::CreateObject(world, {0.0f, -2.0f, 0.0f});
    owl.Get<game::PetCompanion>()->kind.Set(1);
    // The owner must be the local player's own net id, or the owl would belong to someone else and
    // reveal nothing here.
    owl.Get<game::PetCompanion>()->ownerNetId.Set(local->Get<net::NetworkIdentity>()->NetId());
    Step();
    EXPECT_TRUE(Shown("OwlChestMarker").empty()) << "the scan timer kept its value while nothing sensed chests";
    // 25 frames are the 0.5 s the timer needs. The scan then finds the chest at 5 units, but not
    // the one at 20, the opened one or the giant one, although the last two are near.
    Step(25);
    EXPECT_EQ(Shown("OwlChestMarker"), (std::vector<engine::Vec2>{{6.0f, 0.0f}}));
    // From here the two common chests are 5 and 10 units away, both within reach, yet the old
    // result stands until the next scan.
    local->SetPosition({10.0f, 0.0f, 0.0f});
    Step(10);
    EXPECT_EQ(Shown("OwlChestMarker").size(), 1u) << "no rescan before 0.5 s";
    // Together with the ten frames before, this makes 0.6 s since the move, so a rescan must have
    // happened.
    Step(20);
    EXPECT_EQ(Shown("OwlChestMarker").size(), 2u);
}

TEST_F(MinimapWorld, TouchModeMovesTheMapToTheTopRightCornerAndDesktopBringsItBack) {
    engine::ui::RectTransform& rect = engine::ui::RectOf(*minimap->visual.Get());
    // Both values are copied before touch mode is forced, because rect refers to the live
    // transform and changes with it.
    const engine::Vec2 desktopAnchor = rect.AnchorMin();
    const engine::Vec2 desktopPosition = rect.AnchoredPosition();
    game::GameInput::SetForceTouch(world, true, false);
    Step();
    EXPECT_EQ(rect.AnchorMin(), (engine::Vec2{1.0f, 1.0f}));
    EXPECT_EQ(rect.Pivot(), (engine::Vec2{1.0f, 1.0f}));
    // With anchor and pivot both in the top-right corner, this leaves the map's own corner 6 units
    // left of and 36 below the corner of its parent.
    EXPECT_EQ(rect.AnchoredPosition(), (engine::Vec2{-6.0f, -36.0f}));
    game::GameInput::SetForceTouch(world, false, false);
    Step();
    EXPECT_EQ(rect.AnchorMin(), desktopAnchor);
    EXPECT_EQ(rect.AnchoredPosition(), desktopPosition);
}

}  // namespace
