// The character sheets, the frames the animators pick, and the looks and faces swapped in after
// the animation: drawn offscreen and checked pixel by pixel.
#include "engine/anim/Animator.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/prefs/Preferences.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/SortingGroup.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/Texture.hpp"

#include "game/combat/Health.hpp"
#include "game/cosmetics/CharacterAppearance.hpp"
#include "game/cosmetics/CharacterSheets.hpp"
#include "game/cosmetics/Cosmetics.hpp"
#include "game/data/ItemDatabase.hpp"
#include "game/drop_loot/LootKitSprites.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/CharacterFrames.hpp"
#include "game/player/NetworkEquipment.hpp"
#include "game/player/PlayerTemplate.hpp"
#include "game/visuals/BountyFX.hpp"
#include "game/visuals/LegendaryWeaponFX.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

using game::CharacterAppearance;
using game::CharacterSheets;

constexpr engine::Color32 Background{34, 40, 48, 255};
constexpr int Width = 384;
constexpr int Height = 128;

// Gives each look test a world with an offscreen renderer and a main camera. The renderer stays
// null if it can't be opened, so a test has to check it before reading pixels or saving a picture.
// The world is declared before the two pointers, which the constructor body then fills in from it.
struct LookStage {
    LookStage() {
        world.Service<engine::input::Input>().SetScreenSize(Width, Height);
        renderer = engine::Renderer::Open(world, {.width = Width, .height = Height, .isOffscreen = true});
        camera = world
                     .Build("Camera",
                            [](engine::Object& object) {
                                object.SetTag("MainCamera");
                                auto& lens = object.Add<engine::Camera>();
                                // The view is 4 units high on 128 pixels, exactly 32 pixels to a
                                // unit. PixelOfSheet divides by the same 32, so one sheet pixel
                                // lands on one screen pixel; another size here would blur or skip
                                // pixels.
                                lens.orthographicSize = 2.0f;
                                lens.backgroundColor = Background.ToColor();
                            },
                            {0.0f, 0.0f, -10.0f})
                     .Get<engine::Camera>();
    }

    /// A character of the four parts standing at x, drawn from the base sheets.
    engine::Object& Character(float x) {
        engine::Object& root = world.CreateObject("Character");
        root.SetPosition({x, -1.0f, 0.0f});
        root.Add<engine::SortingGroup>();
        int order = 0;
        for (const auto& [part, prefix] : CharacterAppearance::Parts) {
            engine::Object& child = world.CreateObject(std::string(part), &root);
            auto& drawn = child.Add<engine::SpriteRenderer>();
            // The head is drawn over the other parts at 6, whatever its place in Parts; the others
            // count up from 1 in the order of that table.
            drawn.sortingOrder = part == "Head" ? 6 : ++order;
            drawn.sprite = CharacterSheets::Of(world).FramesOf(world, prefix).idle.front();
        }
        return root;
    }

    /// Sheet pixel (x, y) of a part's frame, y down from its top, as drawn on screen.
    [[nodiscard]] engine::Color32 PixelOfSheet(const engine::Object& character, std::string_view part, int x,
                                               int y) const {
        constexpr auto Size = static_cast<float>(CharacterSheets::FrameSize);
        const engine::Vec3 origin = character.FindChild(part)->Position();
        // The half pixel aims at the middle of the sheet pixel, so rounding down to a screen pixel
        // can't slip to its neighbour. The pivot is subtracted because the part's position is
        // where the pivot lies, not the frame's corner.
        const float worldX = origin.x + (static_cast<float>(x) + 0.5f - CharacterSheets::Pivot.x * Size) / 32.0f;
        // Sheet rows count down while world y goes up, so the row is turned round: row 0 has its
        // middle Size - 0.5 pixels above the frame's bottom, from which the pivot's height is
        // taken off.
        const float worldY =
            origin.y + (Size - static_cast<float>(y) - 0.5f - CharacterSheets::Pivot.y * Size) / 32.0f;
        const engine::Vec2 draw = camera->WorldToDrawPoint({worldX, worldY});
        return renderer->ReadPixel(static_cast<int>(draw.x), static_cast<int>(draw.y));
    }

    engine::World world;
    engine::Renderer* renderer = nullptr;
    engine::Camera* camera = nullptr;
};

// Neither the child nor its renderer is checked, so the part must be one that the character was
// built with. The result is the live renderer: its sprite changes when the world steps, and a test
// that wants the earlier sprite has to copy it first.
engine::SpriteRenderer& PartOf(engine::Object& character, std::string_view part) {
    return *character.FindChild(part)->Get<engine::SpriteRenderer>();
}

TEST(CharacterSheets, EveryPartHasItsFramesAndEveryLookItsHeadInTheSameLayout) {
    engine::World world;
    CharacterSheets& sheets = CharacterSheets::Of(world);
    for (const auto& [part, prefix] : CharacterAppearance::Parts) {
        SCOPED_TRACE(prefix);
        const CharacterSheets::Frames& frames = sheets.FramesOf(world, prefix);
        // The check has to stop the test, because front() on an empty list is undefined.
        ASSERT_FALSE(frames.idle.empty());
        EXPECT_EQ(sheets.NameOf(frames.idle.front()->texture), prefix);
        EXPECT_EQ(frames.idle.front()->texture->Height(), CharacterSheets::FrameSize);
        // The head is held only to having an idle frame; the counts for idling and walking apply
        // to the body and the legs.
        if (prefix != "CharHead") {
            EXPECT_EQ(frames.idle.size(), static_cast<std::size_t>(CharacterSheets::IdleFrames));
            EXPECT_EQ(frames.walk.size(), static_cast<std::size_t>(CharacterSheets::WalkFrames));
        }
    }
    // The face is drawn in exact skin with the default features where the painter erases them.
    const engine::TexturePtr head = sheets.Texture(world, "Characters/CharHead");
    ASSERT_NE(head, nullptr);
    // Face coordinates count from the head's corner in the sheet, so (1, 6) here is the same spot
    // as in the face tests below.
    const auto facePixel = [&](const engine::TexturePtr& sheet, int x, int y) {
        return sheet->Pixel(CharacterAppearance::HeadX + x, CharacterAppearance::HeadTop + y);
    };
    // The skin must match to the last bit, since faces are painted only on pixels equal to Skin. A
    // shade one step off would leave holes in every face.
    EXPECT_EQ(facePixel(head, 0, 4), CharacterAppearance::Skin);
    EXPECT_NE(facePixel(head, 1, 6), CharacterAppearance::Skin);  // an eye
    EXPECT_NE(facePixel(head, 4, 12), CharacterAppearance::Skin);  // the mouth
    // Look 0 is skipped because it is the base sheet itself, loaded above from a path without a
    // look's folder.
    for (std::size_t look = 1; look < CharacterAppearance::Variants.size(); ++look) {
        SCOPED_TRACE(CharacterAppearance::Variants[look]);
        const engine::TexturePtr variant =
            sheets.Texture(world, "Characters/" + std::string(CharacterAppearance::Variants[look]) + "/CharHead");
        ASSERT_NE(variant, nullptr);
        // The looks share one set of frame and face offsets with the base head, which holds only
        // while the sheets have the same size.
        EXPECT_EQ(variant->Width(), head->Width());
        EXPECT_EQ(variant->Height(), head->Height());
        // The name carries no folder, so the head of any look answers to the same name as the base
        // head.
        EXPECT_EQ(sheets.NameOf(variant), "CharHead");
    }
    EXPECT_EQ(sheets.Texture(world, "Characters/nowhere/CharHead"), nullptr);
}

TEST(CharacterFrames, TheWalkStatePlaysItsFourFramesAcrossOneLoop) {
    engine::World world;
    const CharacterSheets::Frames& frames = CharacterSheets::Of(world).FramesOf(world, "CharLegsLeft");
    ASSERT_EQ(frames.walk.size(), 4u);
    struct Case {
        float normalizedTime;
        std::size_t frame;
    };
    // The frame is the fractional part of the time multiplied by 4 and rounded down: 0.249 gives
    // 0.996 and frame 0, 0.25 gives exactly 1, and 0.99 gives 3.96 and frame 3. Whole loops drop
    // out, so 1.0 is back at frame 0 and 2.6 gives 0.6 * 4 = 2.4, frame 2.
    for (const Case c : {Case{0.0f, 0}, Case{0.249f, 0}, Case{0.25f, 1}, Case{0.99f, 3}, Case{1.0f, 0}, Case{2.6f, 2}}) {
        SCOPED_TRACE(c.normalizedTime);
        EXPECT_EQ(*game::CharacterFrames::FrameAt(frames.walk, c.normalizedTime), frames.walk[c.frame]);
    }
    // With no frames there is nothing to point at and the result is null, so a caller has to check
    // it before following it.
    EXPECT_EQ(game::CharacterFrames::FrameAt({}, 0.5f), nullptr);
}

// The face patterns as painted into a small head: which pixels each one changes.
TEST(CharacterAppearance, FacesArePaintedOnlyOnExactSkinAfterTheDefaultFeaturesAreErased) {
    engine::World world;
    engine::Object& character = world.CreateObject("Character");
    auto& look = character.Add<CharacterAppearance>();
    constexpr engine::Color32 Outline{42, 30, 20, 255};
    constexpr engine::Color32 Eye{28, 20, 16, 255};
    // The whole 64 by 32 sheet is skin, so any pixel that differs in the result was either set by
    // hand below or painted by the face.
    std::vector<engine::Color32> pixels(64 * 32, CharacterAppearance::Skin);
    // Turns face coordinates into an index in a row by row buffer: the row times the width of 64,
    // plus the column.
    const auto at = [](int x, int y) {
        return static_cast<std::size_t>((CharacterAppearance::HeadTop + y) * 64 + CharacterAppearance::HeadX + x);
    };
    pixels[at(1, 6)] = Eye;                  // default eye, erased
    pixels[at(5, 6)] = Outline;             // under SHADES' bar: never painted over
    const engine::TexturePtr base = engine::Texture::FromPixels(64, 32, pixels);
    // A sheet made by hand needs its name set by hand; the painted copy is checked below to carry
    // the same name on.
    CharacterSheets::Of(world).SetName(base, "CharHead");

    // Three requests that make no texture: face 0, which is the default, face 7, one past the
    // last, and a missing base sheet. Callers have to take null as "keep what is drawn".
    EXPECT_EQ(look.FaceTexture(0, 0, base), nullptr);
    EXPECT_EQ(look.FaceTexture(0, 7, base), nullptr);
    EXPECT_EQ(look.FaceTexture(0, 1, nullptr), nullptr);
    const engine::TexturePtr shades = look.FaceTexture(0, 3, base);
    ASSERT_NE(shades, nullptr);
    EXPECT_EQ(CharacterSheets::Of(world).NameOf(shades), "CharHead");
    const auto shown = [&](int x, int y) {
        return shades->Pixel(CharacterAppearance::HeadX + x, CharacterAppearance::HeadTop + y);
    };
    constexpr engine::Color32 Black{0, 0, 0, 255};
    constexpr engine::Color32 White{255, 255, 255, 255};
    EXPECT_EQ(shown(1, 6), Black);                         // the bar over the erased eye
    EXPECT_EQ(shown(5, 6), Outline);                       // not skin: left alone
    EXPECT_EQ(shown(9, 7), White);                         // the glint
    EXPECT_EQ(shown(1, 8), CharacterAppearance::Skin);     // erased, nothing painted
    EXPECT_EQ(shown(8, 11), Black);                        // the mouth
    EXPECT_EQ(shown(0, 0), CharacterAppearance::Skin);
    // Made once: the same texture again, the base untouched.
    EXPECT_EQ(look.FaceTexture(0, 3, base), shades);
    // The eye erased in the copy is still in the base, which other characters may be drawing from.
    EXPECT_EQ(base->Pixel(CharacterAppearance::HeadX + 1, CharacterAppearance::HeadTop + 6), Eye);

    struct Colour {
        char character;
        engine::Color32 color;
    };
    // The last entry, 'q', stands for a character outside the table. It falls back to Skin, and as
    // only skin is painted over, such a character changes nothing.
    for (const Colour c : {Colour{'k', Black}, Colour{'w', White}, Colour{'r', {142, 43, 43, 255}},
                           Colour{'p', {240, 148, 138, 255}}, Colour{'x', {181, 80, 74, 255}},
                           Colour{'q', CharacterAppearance::Skin}}) {
        EXPECT_EQ(CharacterAppearance::PatternColor(c.character), c.color) << c.character;
    }
}

TEST(CharacterAppearance, LooksAndFacesShowOnTheNextFrameAndAreDrawnOnTheCharacters) {
    LookStage stage;
    ASSERT_NE(stage.renderer, nullptr);
    std::vector<engine::Object*> characters;
    for (int look = 0; look < 6; ++look) {
        // Six characters stand one unit apart from x = -2.5 to 2.5, one for each look.
        engine::Object& character = stage.Character(-2.5f + static_cast<float>(look));
        auto& appearance = character.Add<CharacterAppearance>();
        appearance.SetVariant(look);
        // Looks 1 to 5 get faces 2 to 6 and look 0 none. Face 1 is left out.
        appearance.SetFace(look == 0 ? 0 : look + 1);  // the default face, then ANGRY to SCAR
        characters.push_back(&character);
    }
    engine::Object& plain = *characters[0];
    // Copied before the first step, as the sprite to compare with both after that step and again
    // at the end of the test, once the face is taken off.
    const engine::SpritePtr plainHead = PartOf(plain, "Head").sprite;
    stage.world.Step(0.02);

    // Look 0 with face 0 makes nothing; the others get "var_" heads, their bodies stay the base.
    EXPECT_EQ(PartOf(plain, "Head").sprite, plainHead);
    for (std::size_t look = 1; look < characters.size(); ++look) {
        SCOPED_TRACE(look);
        EXPECT_EQ(PartOf(*characters[look], "Head").sprite->name, "var_CharHead_0");
        // Compares the pointers, not just the names: a changed look leaves the very same body
        // sprite in place.
        EXPECT_EQ(PartOf(*characters[look], "Body").sprite, PartOf(plain, "Body").sprite);
    }
    // Only the head of the original look takes a face.
    auto& faced = *plain.Get<CharacterAppearance>();
    // The setter alone changes nothing on screen; the step after it swaps the head.
    faced.SetFace(3);
    stage.world.Step(0.02);
    EXPECT_EQ(PartOf(plain, "Head").sprite->name, "var_CharHead_0");
    EXPECT_EQ(PartOf(plain, "Body").sprite->name, "CharBody_0");
    EXPECT_EQ(PartOf(plain, "LegLeft").sprite->name, "CharLegsLeft_0");

    const char* buildDir = std::getenv("QUORVANE_BUILD_DIR");
    const std::filesystem::path png =
        std::filesystem::path(buildDir ? buildDir : ".") / "screens" / "character_looks.png";
    std::filesystem::create_directories(png.parent_path());
    ASSERT_TRUE(stage.renderer->SaveScreenshot(png.string()));
    std::cout << "character looks: " << png.string() << "\n";

    // SHADES on the original: its bar is black across the eyes on screen.
    EXPECT_EQ(stage.PixelOfSheet(plain, "Head", CharacterAppearance::HeadX + 2,
                                 CharacterAppearance::HeadTop + CharacterAppearance::PatternTop + 3),
              (engine::Color32{0, 0, 0, 255}));
    // Near the frame's corner the head's sheet is empty, so the background has to show through.
    // This also guards the conversion: a wrong offset would likely hit the head here or miss the
    // bar above.
    EXPECT_EQ(stage.PixelOfSheet(plain, "Head", 1, 1), Background);

    // Back to the plain look on the next frame.
    faced.SetFace(0);
    // No animator was added to these characters to set the sprite anew, so the component itself
    // has to put the earlier one back, the same object as before the face.
    stage.world.Step(0.02);
    EXPECT_EQ(PartOf(plain, "Head").sprite, plainHead);
}

// The saved choices are per device: what a preference file holds is read back within the tables,
// a missing key as the default.
TEST(CosmeticChoices, SavedValuesOutsideTheTablesAreClampedAndAMissingOneIsTheDefault) {
    using Kind = game::Cosmetics::Kind;
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "qv-cosmetic-choices" / "prefs.json";
    // A file left by an earlier run would otherwise be read back. Removing one that isn't there is
    // not an error.
    std::filesystem::remove(file);
    engine::World world;
    // The store is replaced in this world before any choice is read, so the test works on its own
    // file and not on the device's preferences.
    engine::Preferences& store = world.SetService(std::make_unique<engine::Preferences>(file));
    struct Case {
        Kind kind;
        const char* key;
        int saved;
        int read;
    };
    // Faces run from 0 to 6, so 9 reads as 6; trails end at 4, so 7 reads as 4; a negative look
    // reads as 0. The 3 within the table comes back as it was saved.
    for (const Case& c : {Case{Kind::Face, game::Cosmetics::FacePrefKey, 9, 6},
                          Case{Kind::Look, game::Cosmetics::LookPrefKey, -1, 0},
                          Case{Kind::Trail, game::Cosmetics::TrailPrefKey, 7, 4},
                          Case{Kind::Look, game::Cosmetics::LookPrefKey, 3, 3}}) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.saved));
        // Written straight to the store, past SetSavedChoice, the way an edited or outdated file
        // would hold it. The clamping under test is therefore the one done on reading.
        store.SetInt(c.key, c.saved);
        EXPECT_EQ(game::Cosmetics::SavedChoice(world, c.kind), c.read);
    }
    // The key still holds the 7 from the loop, which would read as 4, so it has to go before the
    // default of 0 can show.
    store.DeleteKey(game::Cosmetics::TrailPrefKey);
    EXPECT_EQ(game::Cosmetics::SavedChoice(world, Kind::Trail), 0);
    // Written choices survive a restart.
    game::Cosmetics::SetSavedChoice(world, Kind::Face, 4);
    // A second store opened on the same file while the first is still alive sees the value, so it
    // was on disk as soon as the choice was set.
    EXPECT_EQ(engine::Preferences(file).GetInt(game::Cosmetics::FacePrefKey, 0), 4);
    std::filesystem::remove(file);
}

// The bounty holder among plain characters built from the player template, drawn offscreen: the
// crown floats over the name plate and the gold glow lies at the feet; kept for a look.
TEST(BountyLook, TheHoldersCrownAndGlowAreDrawnAndOthersWearNone) {
    LookStage stage;
    ASSERT_NE(stage.renderer, nullptr);
    game::LootKitSprites::Boot(stage.world);
    engine::Object& holder = stage.world.Build("Player", &game::PlayerTemplate::Build, {-1.0f, -1.0f, 0.0f});
    engine::Object& other = stage.world.Build("Player", &game::PlayerTemplate::Build, {1.0f, -1.0f, 0.0f});
    // Both players get the same match and health, which leaves hasBounty, set below, as the only
    // state that differs between them.
    for (engine::Object* player : {&holder, &other}) {
        player->Get<game::LobbyPlayer>()->currentMatchId = 0;
        player->Get<game::Health>()->currentHealth = 100.0f;
    }
    holder.Get<game::LobbyPlayer>()->hasBounty = true;
    for (int frame = 0; frame < 3; ++frame) stage.world.Step(0.02);

    const game::BountyFX& shown = *holder.Get<game::BountyFX>();
    ASSERT_NE(shown.Mark(), nullptr);
    EXPECT_TRUE(shown.Mark()->IsEnabled());
    EXPECT_TRUE(shown.Aura()->IsEnabled());
    // A player without the bounty has no crown object at all, not merely a hidden one.
    EXPECT_EQ(other.Get<game::BountyFX>()->Mark(), nullptr);

    const char* buildDir = std::getenv("QUORVANE_BUILD_DIR");
    const std::filesystem::path png = std::filesystem::path(buildDir ? buildDir : ".") / "screens" / "bounty_crown.png";
    std::filesystem::create_directories(png.parent_path());
    ASSERT_TRUE(stage.renderer->SaveScreenshot(png.string()));
    std::cout << "bounty crown: " << png.string() << "\n";
    // The crown's gold shows where the crown sits.
    const engine::Vec2 crown = stage.camera->WorldToDrawPoint(shown.Mark()->GetObject().Position().XY() +
                                                              engine::Vec2{0.0f, 4.0f / 32.0f});
    int gold = 0;
    // Thirteen pixels in one row across the crown are read, and at least four of them have to be
    // gold.
    for (int dx = -6; dx <= 6; ++dx) {
        const engine::Color32 c =
            stage.renderer->ReadPixel(static_cast<int>(crown.x) + dx, static_cast<int>(crown.y));
        // A range rather than one exact colour, so lighter and darker golds both count. The
        // background (34, 40, 48) is far outside it.
        if (c.r > 200 && c.g > 150 && c.b < 120) ++gold;
    }
    EXPECT_GT(gold, 3);
}

// Characters from the player template holding a legendary and an epic weapon, drawn offscreen:
// only the legendary blade glows; kept for a look.
TEST(LegendaryLook, TheLegendaryBladeGlowsInHandAndTheEpicOneDoesNot) {
    LookStage stage;
    ASSERT_NE(stage.renderer, nullptr);
    game::LootKitSprites::Boot(stage.world);
    stage.world.CreateObject("Database").Add<game::ItemDatabase>();
    engine::Object& legendary = stage.world.Build("Player", &game::PlayerTemplate::Build, {-0.8f, -1.0f, 0.0f});
    engine::Object& epic = stage.world.Build("Player", &game::PlayerTemplate::Build, {0.8f, -1.0f, 0.0f});
    // The two players differ only in the weapon's id and in where they stand, so a difference in
    // glow comes from the weapon.
    for (auto [player, weapon] : {std::pair{&legendary, 2101}, std::pair{&epic, 2004}}) {
        player->Get<game::LobbyPlayer>()->currentMatchId = 0;
        player->Get<game::Health>()->currentHealth = 100.0f;
        auto* worn = player->Get<game::NetworkEquipment>();
        worn->weaponID = weapon;
        // The id is written straight into the field, so the refresh has to come after it; called
        // earlier, it would work from the old weapon.
        worn->ForceRefresh();
    }
    for (int frame = 0; frame < 5; ++frame) stage.world.Step(0.02);

    const auto* glowing = legendary.Get<game::LegendaryWeaponFX>();
    ASSERT_NE(glowing->Glow(), nullptr);
    EXPECT_TRUE(glowing->Glow()->IsEnabled());
    const auto* plain = epic.Get<game::LegendaryWeaponFX>();
    // No glow object and a disabled one both count as not glowing, so the test doesn't fix which
    // of the two the effect uses.
    EXPECT_TRUE(plain->Glow() == nullptr || !plain->Glow()->IsEnabled());

    const char* buildDir = std::getenv("QUORVANE_BUILD_DIR");
    const std::filesystem::path png = std::filesystem::path(buildDir ? buildDir : ".") / "screens" / "legendary_glow.png";
    std::filesystem::create_directories(png.parent_path());
    ASSERT_TRUE(stage.renderer->SaveScreenshot(png.string()));
    std::cout << "legendary glow: " << png.string() << "\n";
}

}  // namespace
