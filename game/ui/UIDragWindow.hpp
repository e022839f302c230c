#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Vector.hpp"
#include "engine/ui/EventHandlers.hpp"

namespace engine::ui {
class Canvas;
class RectTransform;
}  // namespace engine::ui

namespace game {

/// On a window's handle: dragging the handle moves the window, kept at least Margin units inside
/// its parent at the sides and the bottom with its top never above the parent's top, on whole
/// units.
class UIDragWindow final : public engine::Component, public engine::ui::IBeginDragHandler,
                           public engine::ui::IDragHandler {
public:
    static constexpr float Margin = 24.0f;
    static constexpr float MinScaleFactor = 0.01f;

    /// The rectangle moved; the handle's parent when not set.
    engine::Handle<engine::ui::RectTransform> window;
    /// The canvas whose scale turns pointer pixels into units; the nearest above when not set.
    engine::Handle<engine::ui::Canvas> canvas;

    void Awake() override;
    void OnBeginDrag(engine::ui::PointerEventData& eventData) override;
    void OnDrag(engine::ui::PointerEventData& eventData) override;

    /// Where a window of `windowSize` may stand in a parent of `parentSize` (none: zero size),
    /// rounded to whole units with halves to even.
    [[nodiscard]] static engine::Vec2 Clamped(engine::Vec2 position, engine::Vec2 windowSize, engine::Vec2 parentSize,
                                              bool hasParent);
};

}  // namespace game
