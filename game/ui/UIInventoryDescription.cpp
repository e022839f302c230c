/*
 * Fills and shows an item detail panel and runs its two-button row. Showing and resetting both
 * call SetActions with nothing to offer, which drops the old callbacks, so a caller must set its
 * actions after SetDescription. The row is built when a button is first needed and then reused. A
 * press that goes through copies its callback, closes the panel and only then runs the copy. The
 * deadline destroyArmedUntil links the first destroy press, the second and the timeout in Update.
 */
#include "game/ui/UIInventoryDescription.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/LayoutElement.hpp"
#include "engine/ui/LayoutRebuilder.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

#include "game/ui/KitAssets.hpp"
#include "game/ui/KitStyle.hpp"
#include "game/ui/UIInventoryPage.hpp"

#include <string>

namespace game {

namespace {

constexpr float RowHeight = 16.0f;
// As a pair, the buttons are centred at -24 and 24 and are 46 wide, so they cover -47 to -1 and 1
// to 47 with a gap of 2 between them.
constexpr float PairWidth = 46.0f;
constexpr float PairOffset = 24.0f;
constexpr float SingleWidth = 64.0f;
constexpr std::string_view LabelFont = "PixelOperator8 Raster 8";
const engine::Color GreenFallback{0.25f, 0.55f, 0.3f, 1.0f};
const engine::Color RedFallback{0.7f, 0.22f, 0.2f, 1.0f};

// Cuts spaces and the control characters from tab to carriage return off the end, so a body ending
// in line breaks leaves no blank lines under it.
std::string TrimEnd(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || (text.back() >= '\t' && text.back() <= '\r'))) text.remove_suffix(1);
    return std::string(text);
}

void PlaceButton(engine::ui::RectTransform* button, float width, float x) {
    if (!button) return;
    button->SetSizeDelta({width, RowHeight});
    button->SetAnchoredPosition({x, 0.0f});
}

}  // namespace

void UIInventoryDescription::Awake() {
    if (!group) group = GetObject().Get<engine::ui::CanvasGroup>();
    ResetDescription();
}

// Unscaled time keeps the destroy countdown at real speed when game time is slowed or paused.
double UIInventoryDescription::Now() const { return GetWorld().GetTime().unscaledTime; }

void UIInventoryDescription::SetDescription(const engine::SpritePtr& sprite, std::string_view itemName,
                                            std::string_view itemDescription) {
    if (auto* image = itemImage.Get()) {
        image->sprite = sprite;
        image->SetEnabled(true);
    }
    if (auto* heading = title.Get()) heading->text = std::string(itemName);
    if (auto* body = description.Get()) body->text = TrimEnd(itemDescription);
    SetActions({}, nullptr, nullptr);
    SetVisible(true);
}

void UIInventoryDescription::SetActions(std::string_view label, Action onClick, Action onDestroy) {
    mainAction = std::move(onClick);
    destroyAction = std::move(onDestroy);
    // New actions start disarmed: a first press made for one item can't count towards destroying
    // the next.
    destroyArmedUntil = 0.0;
    // A main button needs both a label and a callback; with either one missing it stays hidden.
    const bool showMain = !label.empty() && mainAction;
    const bool showDestroy = static_cast<bool>(destroyAction);
    const bool showRow = showDestroy || showMain;
    if (showRow && !actionRow) BuildRow();
    engine::Object* row = actionRow.Get();
    // Until some action has needed a row, calls that only clear the actions end here and build
    // nothing.
    if (!row) return;
    row->SetActive(showRow);
    if (auto* button = mainBtn.Get()) button->GetObject().SetActive(showMain);
    if (auto* button = destroyBtn.Get()) button->GetObject().SetActive(showDestroy);
    if (showMain && mainLabel) mainLabel->text = std::string(label);
    if (destroyLabel) destroyLabel->text = std::string(DestroyText);
    if (showMain && showDestroy) {
        PlaceButton(mainBtn.Get(), PairWidth, -PairOffset);
        PlaceButton(destroyBtn.Get(), PairWidth, PairOffset);
    } else {
        PlaceButton(mainBtn.Get(), SingleWidth, 0.0f);
        PlaceButton(destroyBtn.Get(), SingleWidth, 0.0f);
    }
    // A closed panel is laid out by SetVisible when it opens, so the work is skipped here.
    if (isOpen) RebuildLayout();
}

void UIInventoryDescription::ResetDescription() {
    if (auto* image = itemImage.Get()) image->SetEnabled(false);
    if (auto* heading = title.Get()) heading->text.clear();
    if (auto* body = description.Get()) body->text.clear();
    SetActions({}, nullptr, nullptr);
    SetVisible(false);
}

void UIInventoryDescription::SetVisible(bool visible) {
    isOpen = visible;
    if (!group) group = GetObject().Get<engine::ui::CanvasGroup>();
    auto* canvasGroup = group.Get();
    if (!canvasGroup) return;
    canvasGroup->alpha = visible ? 1.0f : 0.0f;
    canvasGroup->blocksRaycasts = visible;
    canvasGroup->interactable = visible;
    if (visible) RebuildLayout();
}

void UIInventoryDescription::Close() {
    if (auto* page = GetObject().GetInParent<UIInventoryPage>(true)) {
        page->CloseDescription();
        return;
    }
    ResetDescription();
}

void UIInventoryDescription::PressMain() {
    // Close can end in ResetDescription, which empties mainAction, so the callback is copied
    // first. Running it last also lets it fill the panel again without the close wiping it.
    Action action = mainAction;
    Close();
    if (action) action();
}

void UIInventoryDescription::PressDestroy() {
    // Zero means not armed. The first press only sets the deadline and changes the label: at 10.0
    // seconds it sets 13.0, and a second press before Update clears that value carries out the
    // action.
    if (destroyArmedUntil <= 0.0) {
        destroyArmedUntil = Now() + DestroyConfirmSeconds;
        if (destroyLabel) destroyLabel->text = std::string(ConfirmText);
        return;
    }
    Action action = destroyAction;
    Close();
    if (action) action();
}

void UIInventoryDescription::Update() {
    // The deadline itself still counts as armed: with 13.0 set, the first Update later than 13.0
    // disarms and restores the label.
    if (destroyArmedUntil <= 0.0 || Now() <= destroyArmedUntil) return;
    destroyArmedUntil = 0.0;
    if (destroyLabel) destroyLabel->text = std::string(DestroyText);
}

void UIInventoryDescription::RebuildLayout() {
    engine::ui::LayoutRebuilder::ForceRebuildLayoutImmediate(engine::ui::RectOf(GetObject()));
}

void UIInventoryDescription::BuildRow() {
    engine::Object& row = GetWorld().CreateObject(std::string(RowName), &GetObject());
    row.SetLayer(GetObject().Layer());
    engine::ui::RectOf(row);
    row.SetAsLastSibling();
    auto& element = row.Add<engine::ui::LayoutElement>();
    element.preferredHeight = RowHeight;
    element.minHeight = RowHeight;
    actionRow = row;
    mainBtn = BuildButton(row, "Main", "green", mainLabel, &UIInventoryDescription::PressMain);
    destroyBtn = BuildButton(row, "Destroy", "red", destroyLabel, &UIInventoryDescription::PressDestroy);
}

engine::ui::RectTransform& UIInventoryDescription::BuildButton(engine::Object& row, std::string_view name,
                                                               std::string_view colour,
                                                               engine::Handle<engine::ui::Text>& label,
                                                               void (UIInventoryDescription::*press)()) {
    engine::World& world = GetWorld();
    engine::Object& object = world.CreateObject(std::string(name), &row);
    object.SetLayer(row.Layer());
    auto& rect = engine::ui::RectOf(object);
    // Anchors and pivot in the centre make the x given to PlaceButton the offset of the button's
    // middle from the row's middle.
    rect.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rect.SetPivot({0.5f, 0.5f});
    rect.SetAnchoredPosition({0.0f, 0.0f});
    rect.SetSizeDelta({64.0f, 18.0f});

    const std::string prefix = "ui_btn_" + std::string(colour);
    const engine::SpritePtr normal = KitAssets::Sprite(world, prefix + "_normal");
    const engine::SpritePtr hover = KitAssets::Sprite(world, prefix + "_hover");
    const engine::SpritePtr pressed = KitAssets::Sprite(world, prefix + "_pressed");
    auto& image = object.Add<engine::ui::Image>();
    image.sprite = normal;
    // Slicing needs a border to keep the corners unstretched, so a sprite without one is drawn
    // simple. White leaves the sprite's own colours alone; with no sprite, flat green or red
    // stands in.
    image.type = normal && !normal->border.IsZero() ? engine::ui::Image::Type::Sliced : engine::ui::Image::Type::Simple;
    image.color = normal ? engine::Color::White : (colour == "green" ? GreenFallback : RedFallback);

    auto& button = object.Add<engine::ui::Button>();
    button.targetGraphic = image;
    // The swap needs both sprites; with either one missing, the button keeps its default
    // transition.
    if (hover && pressed) {
        button.transition = engine::ui::Selectable::Transition::SpriteSwap;
        button.spriteState.highlightedSprite = hover;
        button.spriteState.pressedSprite = pressed;
        button.spriteState.selectedSprite = normal;
    }
    button.onClick.AddListener([this, press] { (this->*press)(); });

    engine::Object& labelObject = world.CreateObject("Label", &object);
    labelObject.SetLayer(row.Layer());
    engine::ui::RectOf(labelObject).Stretch({0.0f, 1.0f}, {0.0f, 0.0f});
    auto& text = labelObject.Add<engine::ui::Text>();
    const auto* font = KitAssets::Font(world, LabelFont);
    // Falls back to the title's font, and to none when there is no title either.
    text.font = font ? font : (title ? title->font : nullptr);
    text.fontSize = 8;
    text.color = KitStyle::LightText;
    text.horizontalAlignment = engine::text::HorizontalAlignment::Center;
    text.verticalAlignment = engine::text::VerticalAlignment::Middle;
    text.enableWordWrapping = false;
    // Keeps the label from catching the pointer in front of the button.
    text.raycastTarget = false;
    label = text;
    return rect;
}

engine::Object* UIInventoryDescription::ActionRow() const { return actionRow.Get(); }
engine::ui::RectTransform* UIInventoryDescription::MainButton() const { return mainBtn.Get(); }
engine::ui::RectTransform* UIInventoryDescription::DestroyButton() const { return destroyBtn.Get(); }
engine::ui::Text* UIInventoryDescription::MainLabel() const { return mainLabel.Get(); }
engine::ui::Text* UIInventoryDescription::DestroyLabel() const { return destroyLabel.Get(); }

}  // namespace game
