/*
 * Duplicates a UI object, and its children if asked, by creating fresh objects and copying known
 * fields one by one. Each object gets its placement and scale first, then its components, then its
 * children, and its active state last. Only rects, images, texts, layout elements and buttons are
 * carried over; any other component on the source is left out of the copy. A field added to one of
 * those types has to be added to its helper here too, or copies will keep the default.
 */
#include "game/ui/UICopy.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/LayoutElement.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

namespace game {
namespace {

namespace ui = engine::ui;

// Holds the fields that images and texts share; both of their helpers call it first.
void CopyGraphic(const ui::Graphic& from, ui::Graphic& to) {
    to.color = from.color;
    to.raycastTarget = from.raycastTarget;
    to.raycastPadding = from.raycastPadding;
}

void CopyImage(const ui::Image& from, ui::Image& to) {
    CopyGraphic(from, to);
    to.sprite = from.sprite;
    to.overrideSprite = from.overrideSprite;
    to.type = from.type;
    to.fillMethod = from.fillMethod;
    to.fillAmount = from.fillAmount;
    to.fillOrigin = from.fillOrigin;
    to.fillClockwise = from.fillClockwise;
    to.preserveAspect = from.preserveAspect;
    to.fillCenter = from.fillCenter;
    to.pixelsPerUnitMultiplier = from.pixelsPerUnitMultiplier;
}

void CopyText(const ui::Text& from, ui::Text& to) {
    CopyGraphic(from, to);
    to.text = from.text;
    to.font = from.font;
    to.fontSize = from.fontSize;
    to.horizontalAlignment = from.horizontalAlignment;
    to.verticalAlignment = from.verticalAlignment;
    to.richText = from.richText;
    to.enableWordWrapping = from.enableWordWrapping;
    to.overflow = from.overflow;
    to.lineSpacing = from.lineSpacing;
    to.characterSpacing = from.characterSpacing;
    to.hasOutline = from.hasOutline;
    to.outlineColor = from.outlineColor;
    to.outlineWidth = from.outlineWidth;
    to.isBold = from.isBold;
    to.isClippedToRect = from.isClippedToRect;
}

void CopyLayoutElement(const ui::LayoutElement& from, ui::LayoutElement& to) {
    to.ignoreLayout = from.ignoreLayout;
    to.minWidth = from.minWidth;
    to.minHeight = from.minHeight;
    to.preferredWidth = from.preferredWidth;
    to.preferredHeight = from.preferredHeight;
    to.flexibleWidth = from.flexibleWidth;
    to.flexibleHeight = from.flexibleHeight;
    to.layoutPriority = from.layoutPriority;
}

// The button's target graphic is its own picture or text in every screen we build; one elsewhere
// is left unset rather than pointing into the source.
void CopyButton(const ui::Button& from, ui::Button& to, const engine::Object& source, engine::Object& copy) {
    to.interactable = from.interactable;
    to.transition = from.transition;
    to.colors = from.colors;
    to.spriteState = from.spriteState;
    to.navigation = from.navigation;
    const ui::Graphic* target = from.targetGraphic.Get();
    // The target is matched by object, then looked up again by type on the copy, so the new button
    // tints its own graphic and not the one on the source.
    if (target && &target->GetObject() == &source) {
        if (dynamic_cast<const ui::Image*>(target)) to.targetGraphic = copy.Get<ui::Image>();
        if (dynamic_cast<const ui::Text*>(target)) to.targetGraphic = copy.Get<ui::Text>();
    }
}

void CopyPlacement(const engine::Object& source, engine::Object& copy) {
    const ui::RectTransform* from = source.Get<ui::RectTransform>();
    ui::RectTransform& to = ui::RectOf(copy);
    // A source without a rect leaves the copy's rect as it was created.
    if (!from) return;
    to.SetAnchors(from->AnchorMin(), from->AnchorMax());
    to.SetPivot(from->Pivot());
    to.SetSizeDelta(from->SizeDelta());
    to.SetAnchoredPosition(from->AnchoredPosition());
    to.SetRotation(from->Rotation());
}

// Tests each component against the known types and adds a matching one to the copy, in the
// source's order.
void CopyComponents(const engine::Object& source, engine::Object& copy) {
    for (const auto& component : source.Components()) {
        if (auto* image = dynamic_cast<const ui::Image*>(component.get())) CopyImage(*image, copy.Add<ui::Image>());
        if (auto* text = dynamic_cast<const ui::Text*>(component.get())) CopyText(*text, copy.Add<ui::Text>());
        if (auto* element = dynamic_cast<const ui::LayoutElement*>(component.get())) {
            CopyLayoutElement(*element, copy.Add<ui::LayoutElement>());
        }
    }
    // Buttons last, so that their own picture exists to point at.
    if (const auto* button = source.Get<ui::Button>()) CopyButton(*button, copy.Add<ui::Button>(), source, copy);
}

}  // namespace

// Calls itself for each child, with the new object as the parent, so the whole tree below the
// source is rebuilt in the same order. The given name applies to the top object only; children
// keep theirs.
engine::Object& UICopy::Copy(const engine::Object& source, engine::Object& parent, std::string name,
                             bool withChildren) {
    // The world comes from the parent, not from the source.
    engine::Object& copy = parent.GetWorld().CreateObject(std::move(name), &parent);
    CopyPlacement(source, copy);
    copy.SetLocalScale(source.LocalScale());
    CopyComponents(source, copy);
    if (withChildren) {
        for (const engine::Object* child : source.Children()) Copy(*child, copy, child->Name());
    }
    // Uses the object's own flag, not whether its parents are active, so a hidden child stays
    // hidden in the copy. It comes last, after the components and children have been added.
    copy.SetActive(source.IsActiveSelf());
    return copy;
}

}  // namespace game
