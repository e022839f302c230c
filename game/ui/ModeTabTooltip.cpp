/*
 * Keeps one shared explanation box per world and shows it under whichever tab asked last. The box
 * and its present owner live in a TooltipSlot service, while each component keeps just its texts
 * and a hide time. Pointer events lead to Show or Hide depending on touch mode. Show builds the
 * box when needed, moves it into the tab's panel and takes ownership; Hide acts for the present
 * owner alone. Update ends a timed showing, and OnDisable ends it when the tab goes away.
 */
#include "game/ui/ModeTabTooltip.hpp"

#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/ContentSizeFitter.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/Toggle.hpp"
#include "engine/ui/VerticalLayoutGroup.hpp"

#include "game/input/GameInput.hpp"
#include "game/ui/KitStyle.hpp"
#include "game/ui/UIInventoryDescription.hpp"

namespace game {
namespace {

constexpr engine::Color TipFallback{0.08f, 0.06f, 0.05f, 0.92f};

/// The shared tooltip of a World.
struct TooltipSlot {
    engine::Handle<engine::Object> tip;
    engine::Handle<engine::ui::Text> tipText;
    engine::Handle<engine::ui::Canvas> tipCanvas;
    engine::Handle<ModeTabTooltip> owner;
};

// Styled after the bag's item description panel; plain colours and the default font without one.
void BuildTip(engine::World& world, TooltipSlot& slot) {
    const UIInventoryDescription* style = world.FindFirst<UIInventoryDescription>(true);
    engine::Object& object = world.CreateObject(ModeTabTooltip::TipName);
    auto& rect = engine::ui::RectOf(object);
    rect.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    // With the pivot at the top left, the position set by Show is that corner, and longer text
    // makes the box grow downwards.
    rect.SetPivot({0.0f, 1.0f});
    rect.SetSizeDelta({150.0f, 30.0f});
    slot.tipCanvas = object.Add<engine::ui::Canvas>();
    auto& picture = object.Add<engine::ui::Image>();
    const engine::ui::Image* look = style ? style->GetObject().Get<engine::ui::Image>() : nullptr;
    picture.sprite = look ? look->sprite : nullptr;
    picture.color = picture.sprite ? engine::Color::White : TipFallback;
    // The sprite is tested for null before its border is read; a sprite without a border, or no
    // sprite, is drawn plainly.
    picture.type = picture.sprite && !picture.sprite->border.IsZero() ? engine::ui::Image::Type::Sliced
                                                                        : engine::ui::Image::Type::Simple;
    // The box and its text take no pointer rays, so a tip that opens near the pointer cannot take
    // the hover away from the tab.
    picture.raycastTarget = false;
    auto& layout = object.Add<engine::ui::VerticalLayoutGroup>();
    layout.padding = {.left = 6, .right = 6, .top = 6, .bottom = 7};
    layout.childControlWidth = true;
    layout.childControlHeight = true;
    layout.childForceExpandWidth = true;
    layout.childForceExpandHeight = false;
    // The width stays 150, which leaves 138 for the text after the side paddings, and the height
    // follows the wrapped lines.
    object.Add<engine::ui::ContentSizeFitter>().verticalFit = engine::ui::ContentSizeFitter::FitMode::PreferredSize;
    engine::Object& child = world.CreateObject("Text", &object);
    auto& text = child.Add<engine::ui::Text>();
    const engine::ui::Text* font = style ? style->GetObject().GetInChildren<engine::ui::Text>(true) : nullptr;
    if (font) text.font = font->font;
    text.fontSize = 8;
    text.color = KitStyle::BodyText;
    text.lineSpacing = 4.0f;
    text.enableWordWrapping = true;
    text.raycastTarget = false;
    slot.tip = object;
    slot.tipText = text;
    object.SetActive(false);
}

// The tab's highest ancestor without a canvas of its own, below the first that has one.
engine::Object* TargetPanel(engine::Object& tab) {
    // For canvas > A > B > tab this gives A. It stays null when the tab has no parent or its
    // parent has a canvas, and Show then does nothing.
    engine::Object* panel = nullptr;
    for (engine::Object* above = tab.Parent(); above && !above->Get<engine::ui::Canvas>(); above = above->Parent()) {
        panel = above;
    }
    return panel;
}

}  // namespace

ModeTabTooltip& ModeTabTooltip::Attach(engine::ui::Toggle& tab, std::string_view title, std::string_view body) {
    // A second call for the same tab reuses the component and replaces the texts; a tip already on
    // screen keeps its old text until the next Show.
    ModeTabTooltip* tooltip = tab.GetObject().Get<ModeTabTooltip>();
    if (!tooltip) tooltip = &tab.GetObject().Add<ModeTabTooltip>();
    tooltip->title = std::string(title);
    tooltip->body = std::string(body);
    return *tooltip;
}

ModeTabTooltip* ModeTabTooltip::Owner(const engine::World& world) {
    const auto* slot = world.FindService<TooltipSlot>();
    return slot ? slot->owner.Get() : nullptr;
}

engine::Object* ModeTabTooltip::Tip(const engine::World& world) {
    const auto* slot = world.FindService<TooltipSlot>();
    return slot ? slot->tip.Get() : nullptr;
}

void ModeTabTooltip::OnPointerEnter(engine::ui::PointerEventData& /*eventData*/) {
    // A negative time means no deadline, since Update acts on positive ones alone.
    if (!GameInput::TouchMode(GetWorld())) Show(-1.0);
}

void ModeTabTooltip::OnPointerExit(engine::ui::PointerEventData& /*eventData*/) {
    if (!GameInput::TouchMode(GetWorld())) Hide();
}

void ModeTabTooltip::OnPointerDown(engine::ui::PointerEventData& /*eventData*/) {
    // Each tap moves the deadline: a tap at 10.0 s hides at 13.0 s, another at 12.0 s makes it
    // 15.0 s. Lifting the finger does not hide the tip, because exit events are ignored in touch
    // mode.
    if (GameInput::TouchMode(GetWorld())) Show(GetWorld().GetTime().unscaledTime + TouchShowTime);
}

void ModeTabTooltip::Update() {
    // A tab that lost the tip to another one may still hold an old deadline, so ownership is
    // checked first.
    if (Owner(GetWorld()) == this && hideAt > 0.0 && GetWorld().GetTime().unscaledTime >= hideAt) Hide();
}

void ModeTabTooltip::OnDisable() { Hide(); }

void ModeTabTooltip::Show(double until) {
    engine::World& world = GetWorld();
    engine::Object* panel = TargetPanel(GetObject());
    if (!panel) return;
    TooltipSlot& slot = world.Service<TooltipSlot>();
    if (!slot.tip) BuildTip(world, slot);
    engine::Object* tip = slot.tip.Get();
    if (!tip) return;
    if (tip->Parent() != panel) tip->SetParent(panel, false);
    slot.tipCanvas->overrideSorting = true;
    slot.tipCanvas->sortingOrder = TipSortingOrder;
    // The former owner is not told; its later Hide and Update calls fail the owner check.
    slot.owner = *this;
    hideAt = until;
    slot.tipText->text = "<color=#f2c45a>" + title + "</color>\n" + body;
    tip->SetActive(true);
    tip->SetAsLastSibling();
    // The tooltip's top-left corner 3 units below the tab's bottom-left corner.
    const engine::Vec2 corner = engine::ui::RectOf(GetObject()).WorldCorners()[0];
    // The tip is a child of the panel, so the tab's world corner has to be turned into the panel's
    // own space.
    const engine::Vec3 local = panel->InverseTransformPoint({corner.x, corner.y, 0.0f});
    tip->SetLocalPosition({engine::math::Round(local.x), engine::math::Round(local.y - 3.0f), 0.0f});
}

void ModeTabTooltip::Hide() {
    auto* slot = GetWorld().FindService<TooltipSlot>();
    // When the pointer enters a new tab before the exit of the old one arrives, the late Hide must
    // not close the new tab's tip.
    if (!slot || slot->owner.Get() != this) return;
    slot->owner.Reset();
    hideAt = -1.0;
    if (engine::Object* tip = slot->tip.Get()) tip->SetActive(false);
}

}  // namespace game
