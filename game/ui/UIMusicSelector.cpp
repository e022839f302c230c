/*
 * Adds a music button and a "track/count" label to the lobby's top bar and steps through the
 * tavern tracks on a tap. Boot puts one component on a persistent object, and its Update then has
 * two phases: it looks for the bar and the settings button about once a second until TryBuild
 * succeeds, and after that rewrites the label every frame. The selected track is held by
 * TavernAmbience, not here, so NextTrack changes it there and the label follows on the next
 * Update.
 */
#include "game/ui/UIMusicSelector.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/audio/TavernAmbience.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/ui/KitStyle.hpp"
#include "game/ui/SceneInstance.hpp"
#include "game/ui/UICopy.hpp"
#include "game/ui/UIMessage.hpp"

#include <map>
#include <string>

namespace game {
namespace {

namespace ui = engine::ui;

constexpr float LabelWidth = 28.0f;
// A text of font size 8 passes this limit and one of 9 does not.
constexpr float LabelFontLimit = 8.5f;

/// The last rect of that name in the scene, shown or not.
engine::Object* LastNamed(const engine::World& world, std::string_view name,
                          const engine::Object* parent = nullptr) {
    // Each match overwrites the one before, so the last in FindAll's order wins. A null parent
    // accepts a match under any parent.
    engine::Object* found = nullptr;
    for (ui::RectTransform* rect : world.FindAll<ui::RectTransform>(true)) {
        engine::Object& object = rect->GetObject();
        if (object.Name() == name && (!parent || object.Parent() == parent)) found = &object;
    }
    return found;
}

/// Anchored and pivoted at the bar's top-left corner, `x` to the right and `Down` below it.
void PlaceInBar(engine::Object& object, float x, engine::Vec2 size) {
    auto& rect = ui::RectOf(object);
    rect.SetAnchors({0.0f, 1.0f}, {0.0f, 1.0f});
    rect.SetPivot({0.0f, 1.0f});
    rect.SetSizeDelta(size);
    // Positive y points up, so Down is negated to move the object below the bar's top edge.
    rect.SetAnchoredPosition({x, -UIMusicSelector::Down});
}

const engine::text::Font* SmallFontUnder(const engine::Object& bar) {
    for (const ui::Text* text : bar.GetAllInChildren<ui::Text>(true)) {
        if (static_cast<float>(text->fontSize) <= LabelFontLimit) return text->font;
    }
    return nullptr;
}

}  // namespace

void UIMusicSelector::Boot(engine::World& world) {
    // A second call finds the first instance and leaves it alone, so there is one button and one
    // search.
    if (LootKit::Headless(world) || Instance(world)) return;
    engine::Object& object = world.CreateObject("UIMusicSelector");
    world.SetPersistent(object);
    SceneInstance<UIMusicSelector>::Set(object.Add<UIMusicSelector>());
}

UIMusicSelector* UIMusicSelector::Instance(const engine::World& world) { return SceneInstance<UIMusicSelector>::Get(world); }

engine::SpritePtr UIMusicSelector::NoteSprite() {
    const std::map<char, engine::Color32> palette{{'O', {30, 21, 18, 255}}, {'L', {242, 196, 90, 255}}};
    return engine::SpriteFromRows({"...OOOOOO.", "...OLLLLLO", "...OLOOOLO", "...OLO.OLO", "...OLO.OLO", ".OOOLOOOLO",
                                   "OLLLLOLLLO", "OLLLOLLLLO", ".OOO.OOOO."},
                                  palette, "music_note");
}

void UIMusicSelector::Update() {
    engine::World& world = GetWorld();
    if (!built) {
        // The timer starts at zero, so the first Update searches at once and a failed try waits
        // SearchSeconds before the next. Unscaled time keeps the search going when game time is
        // slowed or stopped.
        searchTimer -= world.GetTime().unscaledDeltaTime;
        if (searchTimer > 0.0f) return;
        searchTimer = SearchSeconds;
        built = TryBuild();
        return;
    }
    if (ui::Text* text = label.Get()) {
        text->text = std::to_string(TavernAmbience::Track(world) + 1) + "/" +
                     std::to_string(TavernAmbience::TrackNames.size());
    }
}

bool UIMusicSelector::TryBuild() {
    engine::World& world = GetWorld();
    // Both lookups come before anything is created, so a failed try leaves nothing behind and can
    // be repeated.
    engine::Object* bar = LastNamed(world, "UIK_TopBar");
    if (!bar) return false;
    engine::Object* settings = LastNamed(world, "UIK_SettingsButton", bar->Parent());
    if (!settings) return false;
    engine::Object& button = UICopy::Copy(*settings, *bar, "MusicButton", false);
    // The button spans 420 to 444 across the bar, and the label starts at 447, which leaves a gap
    // of 3.
    PlaceInBar(button, ButtonX, {ButtonSide, ButtonSide});
    button.SetActive(true);
    if (auto* click = button.Get<ui::Button>()) {
        // Drops any listener that came with the copy, so a tap does nothing but NextTrack.
        click->onClick.RemoveAllListeners();
        click->onClick.AddListener([this] { NextTrack(); });
    }
    engine::Object& note = world.CreateObject("Note", &button);
    ui::RectOf(note).Place({0.5f, 0.5f}, {0.0f, 1.0f}, {10.0f, 9.0f});
    auto& picture = note.Add<ui::Image>();
    picture.sprite = NoteSprite();
    // The note lies over the button and must not catch the taps meant for it.
    picture.raycastTarget = false;

    const engine::text::Font* font = SmallFontUnder(*bar);
    engine::Object& labelObject = world.CreateObject("TrackLabel", bar);
    PlaceInBar(labelObject, LabelX, {LabelWidth, ButtonSide});
    auto& text = labelObject.Add<ui::Text>();
    if (font) text.font = font;
    text.fontSize = 8;
    text.color = KitStyle::BodyText;
    text.horizontalAlignment = engine::text::HorizontalAlignment::Left;
    text.verticalAlignment = engine::text::VerticalAlignment::Middle;
    text.enableWordWrapping = false;
    text.raycastTarget = false;
    label = text;
    return true;
}

void UIMusicSelector::NextTrack() {
    engine::World& world = GetWorld();
    TavernAmbience::SetTrack(world, TavernAmbience::Track(world) + 1);
    // The track is read back after SetTrack instead of reusing the sum, because the index into
    // TrackNames has to be the one TavernAmbience settled on.
    const std::string name(TavernAmbience::TrackNames[static_cast<std::size_t>(TavernAmbience::Track(world))]);
    const std::string message = TavernAmbience::MusicOn(world) ? "Now playing: " + name : name + " (music is off - press M)";
    if (UIMessage* toast = UIMessage::Instance(world)) toast->ShowMessage(message, UIMessage::MessageType::Info);
    GameAudio::Play(world, "ui_open", 0.4f, 0.0f);
}

}  // namespace game
