/*
 * Draws the canvases in one overlay callback, and lets Attach hook that callback into the renderer
 * once per World. Draw first brings the layouts up to date, then gives each canvas its own
 * painter, so masks and alpha never leak from one canvas to the next. Within a canvas, the walk's
 * enter and leave callbacks push and pop clips around the graphics between them.
 */
#include "engine/ui/UiRenderer.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/CanvasOrder.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/RectMask.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/UiPainter.hpp"

namespace engine::ui {
namespace {

// Both enter and leave ask this same question, so every PushMask is matched by one PopMask as long
// as drawing leaves the masks unchanged.
bool HasMask(const Object& object) {
    const RectMask* mask = object.Get<RectMask>();
    return mask && mask->IsEnabled() && object.Get<RectTransform>();
}

}  // namespace

UiRenderer::UiRenderer(World& owner) : world(owner) {}

bool UiRenderer::Attach(World& world) {
    Renderer* renderer = world.FindService<Renderer>();
    if (!renderer) return false;
    // A second call succeeds without adding another drawer, which would draw the UI twice.
    if (world.FindService<UiRenderer>()) return true;
    UiRenderer& pass = world.SetService(std::make_unique<UiRenderer>(world));
    renderer->AddOverlayDrawer(OverlayOrder, [&pass](DrawContext& context) { pass.Draw(context); });
    return true;
}

void UiRenderer::Draw(DrawContext& context) const {
    EventSystem::For(world).UpdateLayouts();
    for (Canvas* canvas : canvas_order::DrawnCanvases(world)) {
        UiPainter painter(context, canvas->RootCanvas().ScreenSize());
        painter.BeginCanvas(*canvas);
        canvas_order::Visitor visitor;
        visitor.enter = [&painter](const Object& object) {
            if (HasMask(object)) painter.PushMask(*object.Get<RectTransform>());
        };
        visitor.leave = [&painter](const Object& object) {
            if (HasMask(object)) painter.PopMask();
        };
        visitor.graphic = [&painter](Graphic& graphic) {
            const float alpha = CanvasGroup::EffectOn(graphic.GetObject()).alpha;
            // Fully faded graphics are skipped before their Draw runs.
            if (alpha <= 0.0f) return;
            painter.SetAlpha(alpha);
            graphic.Draw(painter);
        };
        // A nested canvas drawn on its own still clips to the masks above it.
        std::vector<const Object*> outerMasks;
        for (const Object* above = canvas->GetObject().Parent(); above; above = above->Parent()) {
            if (HasMask(*above)) outerMasks.push_back(above);
        }
        // Parents were collected nearest first, so the reverse order pushes the outermost mask
        // first, as a walk from the root would.
        for (auto mask = outerMasks.rbegin(); mask != outerMasks.rend(); ++mask)
            painter.PushMask(*(*mask)->Get<RectTransform>());
        canvas_order::Walk(*canvas, visitor);
        for (std::size_t i = 0; i < outerMasks.size(); ++i) painter.PopMask();
    }
}

}  // namespace engine::ui
