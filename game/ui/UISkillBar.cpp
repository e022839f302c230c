/*
 * Builds the skill point bar in code and drives it each frame. Boot leaves a small object that
 * polls for the player plate, adds the component to it, calls Build and then destroys itself.
 * After that, Update reads the local player's unspent points, refreshes the badge, closes the bar
 * when no points are left, handles the K key and animates an open bar. Badge clicks, the key and
 * new points all go through SetOpen, which keeps the open flag and the panel in step. Skill levels
 * are not kept here: they are read again from PlayerStats and written into the labels.
 */
#include "game/ui/UISkillBar.hpp"

#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/text/FontLibrary.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/input/GameInput.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/PlayerStats.hpp"
#include "game/ui/KitAssets.hpp"
#include "game/ui/KitStyle.hpp"
#include "game/ui/SceneInstance.hpp"
#include "game/ui/UIPlayerPlate.hpp"

#include <cmath>

namespace game {
namespace {

namespace ui = engine::ui;
using SkillType = UISkillBar::SkillType;

constexpr engine::Color GreenFallback{0.3f, 0.6f, 0.25f, 1.0f};
constexpr engine::Color DarkFallback{0.2f, 0.18f, 0.17f, 1.0f};
constexpr engine::Color PanelFallback{0.1f, 0.08f, 0.07f, 0.9f};
constexpr engine::Color PanelTint{1.0f, 1.0f, 1.0f, 0.92f};
constexpr float OpenVolume = 0.3f;
constexpr float SpendVolume = 0.5f;

struct SkillRow {
    SkillType type;
    const char* label;
    const char* info;
};

// The position in this table is also the button's place from left to right and its index in the
// buttons and plusIcons arrays. Both arrays hold five entries and BuildBar's panel width counts
// five buttons, so a sixth skill needs all of these changed together.
constexpr std::array<SkillRow, 5> Skills{{
    {SkillType::Attack, "ATK", "<color=#f2c45a>ATK</color> More damage with every hit"},
    {SkillType::Defense, "DEF", "<color=#f2c45a>DEF</color> Take 1 less damage per hit"},
    {SkillType::Speed, "SPD", "<color=#f2c45a>SPD</color> Walk faster"},
    {SkillType::Crit, "CRIT", "<color=#f2c45a>CRIT</color> +1% chance for a critical hit"},
    {SkillType::Tech, "TECH", "<color=#f2c45a>TECH</color> Stronger turrets and healers"},
}};

int LevelOf(const PlayerStats& stats, SkillType type) {
    switch (type) {
        case SkillType::Attack: return stats.attackSkill.Get();
        case SkillType::Defense: return stats.defenseSkill.Get();
        case SkillType::Speed: return stats.speedSkill.Get();
        case SkillType::Crit: return stats.critSkill.Get();
        case SkillType::Tech: return stats.techSkill.Get();
    }
    // Reached only by a value outside the five cases, which then reads as level 0.
    return 0;
}

/// Anchor and pivot at the parent's top left, at (x, −y), w × h.
void Place(engine::Object& object, float x, float y, float w, float h) {
    ui::RectOf(object).Place({0.0f, 1.0f}, {x, -y}, {w, h});
}

ui::Text& Text(engine::Object& parent, const char* name, std::string_view font, engine::Color color) {
    engine::World& world = parent.GetWorld();
    engine::Object& object = world.CreateObject(name, &parent);
    auto& text = object.Add<ui::Text>();
    text.font = KitAssets::Font(world, font);
    // A named font that can't be found falls back to the regular one, so the text still has a font
    // to draw with.
    if (!text.font) text.font = KitAssets::Font(world, engine::text::FontLibrary::Regular8);
    text.fontSize = 8;
    text.color = color;
    text.enableWordWrapping = false;
    text.horizontalAlignment = engine::text::HorizontalAlignment::Center;
    text.verticalAlignment = engine::text::VerticalAlignment::Middle;
    // The text takes no pointer hits, so a click on a label reaches the button underneath.
    text.raycastTarget = false;
    return text;
}

ui::Button& MakeButton(engine::Object& object, std::string_view style, engine::Color fallback) {
    auto& image = object.Add<ui::Image>();
    auto& button = object.Add<ui::Button>();
    KitStyle::ApplyButton(object.GetWorld(), button, image, style, fallback);
    return button;
}

void SetShown(engine::Object* object, bool shown) {
    // Accepts null and acts only on a real change, which lets UpdateBadge call it every frame.
    if (object && object->IsActiveSelf() != shown) object->SetActive(shown);
}

void SetText(ui::Text* text, const std::string& value) {
    // Writes only when the string differs, because the badge count is passed in each frame and the
    // levels several times a second.
    if (text && text->text != value) text->text = value;
}

}  // namespace

// ---- Boot ----

void UISkillBar::Boot(engine::World& world) {
    if (world.app.IsHeadless() || Instance(world)) return;
    engine::Object& object = world.CreateObject("SkillBarBoot");
    // The boot object has to survive scene loads, as the plate may only appear in a later scene.
    world.SetPersistent(object);
    object.Add<SkillBarBoot>();
}

void UISkillBar::SkillBarBoot::Update() {
    engine::World& world = GetWorld();
    if (!Instance(world)) {
        UIPlayerPlate* found = UIPlayerPlate::Instance(world);
        ui::RectTransform* plate = found ? found->GetObject().Get<ui::RectTransform>() : nullptr;
        // No plate yet: the object stays alive and tries again next frame.
        if (!plate) return;
        found->GetObject().Add<UISkillBar>().Build(*plate);
    }
    // Reached once the bar exists, whether it was built just now or found already present, so
    // polling stops in both cases.
    world.Destroy(GetObject());
}

UISkillBar* UISkillBar::Instance(const engine::World& world) { return SceneInstance<UISkillBar>::Get(world); }

void UISkillBar::Awake() { SceneInstance<UISkillBar>::Set(*this); }

// ---- Texts and pictures ----

engine::SpritePtr UISkillBar::PlusSprite() {
    // Made on the first call and then shared by all five plus icons.
    static const engine::SpritePtr sprite = engine::SpriteFromRows(
        {"...#####...", "...#lll#...", "...#ggg#...", "####ggg####", "#llggggggs#", "#gggggggss#", "#sssgggsss#",
         "####ggs####", "...#ggs#...", "...#sss#...", "...#####..."},
        {{'#', {30, 21, 18, 255}}, {'g', {92, 208, 60, 255}}, {'l', {200, 255, 154, 255}}, {'s', {46, 138, 42, 255}}},
        "SkillPlus");
    return sprite;
}

std::string UISkillBar::SkillInfo(SkillType type) {
    for (const SkillRow& row : Skills) {
        if (row.type == type) return row.info;
    }
    // A type missing from the table gives an empty line.
    return {};
}

std::string UISkillBar::Hint(bool touch) {
    return std::string("<color=#9a9080>") + (touch ? "Tap" : "Click") + " a skill to raise it by 1</color>";
}

float UISkillBar::PulseGrey(double unscaledTime) {
    // The phase runs from 0 to 2 and is folded at 1 into a rise and a fall. At 0.3125 s the phase
    // is 0.5 and the grey 0.81; at 0.625 s it is 1 and the grey reaches its lowest, 0.62; at
    // 0.9375 s it is 1.5, folded back to 0.5, so 0.81 again.
    const double phase = std::fmod(unscaledTime * 1.6, 2.0);
    const double wave = phase <= 1.0 ? phase : 2.0 - phase;
    return 1.0f - 0.38f * static_cast<float>(wave);
}

// ---- Building ----

engine::Object& UISkillBar::MakeBadge(engine::Object& parent, const char* name, engine::Vec2 size) {
    engine::Object& object = GetWorld().CreateObject(name, &parent);
    ui::RectOf(object).SetSizeDelta(size);
    MakeButton(object, "ui_btn_green", GreenFallback).onClick.AddListener([this] { SetOpen(!open); });
    ui::Text& label = Text(object, "Label", engine::text::FontLibrary::Bold8, engine::Color::White);
    ui::RectOf(label.GetObject()).Stretch({0.0f, 0.0f}, {0.0f, -1.0f});
    label.text = "+1";
    // Starts hidden; UpdateBadge shows it once there are points to spend.
    object.SetActive(false);
    return object;
}

void UISkillBar::Build(ui::RectTransform& plateRect) {
    plate = plateRect;
    engine::Object& plateObject = plateRect.GetObject();
    engine::Object& plateBadge = MakeBadge(plateObject, "UIK_SkillBadge", {30.0f, 18.0f});
    ui::RectTransform& badgeRect = ui::RectOf(plateBadge);
    // Anchored to the plate's top right corner with the pivot at its own top left, so the badge
    // sits just outside the plate, 3 units to the right.
    badgeRect.SetAnchors({1.0f, 1.0f}, {1.0f, 1.0f});
    badgeRect.SetPivot({0.0f, 1.0f});
    badgeRect.SetAnchoredPosition({3.0f, 0.0f});
    badge = plateBadge;
    badgeText = plateBadge.FindChild("Label")->Get<ui::Text>();
    // The order matters from here: ShowInfo writes to the info line and the touch layout moves the
    // panel, and BuildBar creates both.
    BuildBar(plateRect);
    ShowInfo(std::nullopt);
    bar->SetActive(false);
    if (GameInput::TouchMode(GetWorld())) BuildTouchLayout(plateRect);
}

void UISkillBar::BuildBar(ui::RectTransform& plateRect) {
    engine::World& world = GetWorld();
    engine::Object& panel = world.CreateObject("UIK_SkillBar", &plateRect.GetObject());
    ui::RectTransform& rect = ui::RectOf(panel);
    rect.SetAnchors({0.0f, 0.0f}, {0.0f, 0.0f});
    rect.SetPivot({0.0f, 1.0f});
    // Five buttons, four gaps and two pads: 170 + 12 + 8 = 190 wide.
    rect.SetSizeDelta({5.0f * ButtonW + 2.0f * Pad + 4.0f * Gap, 68.0f});
    rect.SetAnchoredPosition({0.0f, -3.0f});
    auto& background = panel.Add<ui::Image>();
    KitStyle::ApplyPicture(background, KitAssets::Sprite(world, "ui_panel"), PanelFallback);
    // The tint is meant for the picture only; without a sprite the fallback colour stays as it is.
    if (background.sprite) background.color = PanelTint;
    ui::Text& title = Text(panel, "Title", engine::text::FontLibrary::Bold8, GoldColor);
    Place(title.GetObject(), 5.0f, 3.0f, 182.0f, 10.0f);
    title.text = "SPEND SKILL POINT";
    title.horizontalAlignment = engine::text::HorizontalAlignment::Left;
    for (std::size_t i = 0; i < Skills.size(); ++i) {
        const SkillRow& row = Skills[i];
        engine::Object& object = world.CreateObject(std::string("Skill_") + row.label, &panel);
        // Buttons start 37 units apart, at 4, 41, 78, 115 and 152. The last ends at 186, which
        // leaves the same pad of 4 on the right.
        Place(object, Pad + (ButtonW + Gap) * static_cast<float>(i), 14.0f, ButtonW, ButtonH);
        MakeButton(object, "ui_btn_dark", DarkFallback).onClick.AddListener([this, type = row.type] { Spend(type); });
        object.Add<SkillHover>().type = row.type;
        ui::Text& label = Text(object, "Label", engine::text::FontLibrary::Bold8, MutedColor);
        Place(label.GetObject(), 0.0f, 3.0f, ButtonW, 10.0f);
        label.text = row.label;
        ui::Text& value = Text(object, "Value", engine::text::FontLibrary::Bold8, TextColor);
        Place(value.GetObject(), 0.0f, 15.0f, ButtonW, 11.0f);
        value.text = "1";
        engine::Object& plus = world.CreateObject("Plus", &object);
        // The icon pokes out of the button's top right corner by 3 and 4 units. AnimateOpenBar
        // writes the same resting offset, so change both together.
        ui::RectOf(plus).Place({1.0f, 1.0f}, {3.0f, 4.0f}, {11.0f, 11.0f});
        auto& plusImage = plus.Add<ui::Image>();
        plusImage.sprite = PlusSprite();
        plusImage.raycastTarget = false;
        plusIcons[i] = ui::RectOf(plus);
        buttons[i] = {row.type, value, object};
    }
    ui::Text& line = Text(panel, "Info", engine::text::FontLibrary::Regular8, TextColor);
    Place(line.GetObject(), 5.0f, 47.0f, 180.0f, 17.0f);
    line.horizontalAlignment = engine::text::HorizontalAlignment::Left;
    line.verticalAlignment = engine::text::VerticalAlignment::Top;
    line.enableWordWrapping = true;
    info = line;
    bar = panel;
}

void UISkillBar::BuildTouchLayout(ui::RectTransform& plateRect) {
    ui::Canvas* canvas = plateRect.GetObject().GetInParent<ui::Canvas>(true);
    // Climbs to the outermost canvas. Each search starts at the parent of the canvas just found,
    // so every step moves up and the loop ends.
    while (canvas && canvas->GetObject().Parent()) {
        ui::Canvas* above = canvas->GetObject().Parent()->GetInParent<ui::Canvas>(true);
        if (!above) break;
        canvas = above;
    }
    // Without a canvas the badge and bar keep their places on the plate.
    if (!canvas) return;
    engine::Object& root = canvas->GetObject();
    engine::Object& corner = MakeBadge(root, "UIK_SkillBadgeTouch", {34.0f, 22.0f});
    ui::RectOf(corner).Place({1.0f, 0.0f}, {-136.0f, 14.0f}, {34.0f, 22.0f});
    touchBadge = corner;
    touchBadgeText = corner.FindChild("Label")->Get<ui::Text>();
    bar->SetParent(&root, false);
    ui::RectTransform& rect = ui::RectOf(*bar.Get());
    rect.SetAnchors({1.0f, 0.0f}, {1.0f, 0.0f});
    rect.SetPivot({1.0f, 0.0f});
    // Shares the badge's right edge at -136. The badge spans 14 to 36 from the bottom, so a bar
    // starting at 48 leaves 12 units between them.
    rect.SetAnchoredPosition({-136.0f, 48.0f});
    SetShown(badge.Get(), false);
}

// ---- Behaviour ----

PlayerStats* UISkillBar::LocalStats() const {
    LobbyPlayer* record = GameInput::LocalLobbyPlayer(GetWorld());
    return record ? record->GetObject().Get<PlayerStats>() : nullptr;
}

int UISkillBar::AvailablePoints() const {
    const LobbyPlayer* record = GameInput::LocalLobbyPlayer(GetWorld());
    const PlayerStats* stats = record ? record->GetObject().Get<PlayerStats>() : nullptr;
    // Points count only during a match; elsewhere this gives 0, which hides the badge and makes
    // Update close the bar. The stats come from the record, so the record is not null once the
    // stats are.
    return stats && record->IsInMatch() ? stats->availableSkillPoints.Get() : 0;
}

void UISkillBar::SetOpen(bool value) {
    const PlayerStats* stats = LocalStats();
    // A request to open is turned into a close when there are no stats or no points.
    const bool wanted = value && stats && stats->availableSkillPoints.Get() > 0;
    engine::Object* panel = bar.Get();
    // Returns only if flag and panel both match already, so a panel whose visibility has drifted
    // from the flag is still corrected. It also keeps the sound from replaying on a repeated open.
    if (open == wanted && (!panel || panel->IsActiveSelf() == wanted)) return;
    open = wanted;
    SetShown(panel, wanted);
    if (!wanted) return;
    ShowInfo(std::nullopt);
    if (panel) panel->SetAsLastSibling();
    if (stats) RefreshValues(*stats);
    GameAudio::Play(GetWorld(), "ui_open", OpenVolume, 0.0f);
}

void UISkillBar::Spend(SkillType type) {
    PlayerStats* stats = LocalStats();
    if (!stats || stats->availableSkillPoints.Get() <= 0) return;
    stats->CmdUpgradeSkill(type);
    GameAudio::Play(GetWorld(), "skill_up", SpendVolume, 0.0f);
    // Nothing is raised locally. Clearing the timer makes the next frame of an open bar read the
    // levels again, and the regular refresh picks up a change that arrives later.
    nextRefresh = 0.0;
}

void UISkillBar::ShowInfo(std::optional<SkillType> type) {
    SetText(info.Get(), type ? SkillInfo(*type) : Hint(GameInput::TouchMode(GetWorld())));
}

void UISkillBar::RefreshValues(const PlayerStats& stats) {
    for (const SkillButton& button : buttons) SetText(button.value.Get(), std::to_string(LevelOf(stats, button.type)));
}

void UISkillBar::Update() {
    engine::World& world = GetWorld();
    const double now = world.GetTime().unscaledTime;
    const int points = AvailablePoints();
    UpdateBadge(points, now);
    // Closing comes before the key check; with no points left the key is ignored too, so the bar
    // can't reopen in the same frame.
    if (open && points <= 0) SetOpen(false);
    const bool keyK = world.Service<engine::input::Input>().GetKeyDown(engine::input::KeyCode::K);
    if (points > 0 && keyK && !GameInput::IsChatTyping(world)) SetOpen(!open);
    if (open) AnimateOpenBar(now);
}

void UISkillBar::UpdateBadge(int points, double now) {
    engine::Object* shown = touchBadge ? touchBadge.Get() : badge.Get();
    if (touchBadge) SetShown(badge.Get(), false);
    if (!shown) return;
    SetShown(shown, points > 0);
    if (points <= 0) return;
    SetText(BadgeLabel(), "+" + std::to_string(points));
    if (auto* picture = shown->Get<ui::Image>()) {
        // The badge pulses only while the bar is closed; an open bar holds it at full brightness.
        const float grey = open ? 1.0f : PulseGrey(now);
        picture->color = {grey, grey, grey, 1.0f};
    }
}

void UISkillBar::AnimateOpenBar(double now) {
    // The icons change height every third of a second: at 0.5 s the floor of 1.5 is 1, odd, so
    // raised; at 0.7 s the floor of 2.1 is 2, even, so lowered.
    const bool raised = static_cast<long long>(std::floor(now * 3.0)) % 2 == 1;
    for (const auto& icon : plusIcons) {
        if (ui::RectTransform* rect = icon.Get()) rect->SetAnchoredPosition({3.0f, raised ? 5.0f : 4.0f});
    }
    // The icons move every frame, but the levels are read at most once per RefreshSeconds.
    if (now < nextRefresh) return;
    nextRefresh = now + RefreshSeconds;
    if (const PlayerStats* stats = LocalStats()) RefreshValues(*stats);
}

// ---- Pointer on a skill button ----

void UISkillBar::SkillHover::OnPointerEnter(ui::PointerEventData&) {
    if (UISkillBar* skillBar = Instance(GetWorld())) skillBar->ShowInfo(type);
}

void UISkillBar::SkillHover::OnPointerDown(ui::PointerEventData&) {
    if (UISkillBar* skillBar = Instance(GetWorld())) skillBar->ShowInfo(type);
}

void UISkillBar::SkillHover::OnPointerExit(ui::PointerEventData&) {
    // In touch mode the line keeps the last touched skill until another is touched or the bar is
    // opened again.
    if (GameInput::TouchMode(GetWorld())) return;
    if (UISkillBar* skillBar = Instance(GetWorld())) skillBar->ShowInfo(std::nullopt);
}

}  // namespace game
