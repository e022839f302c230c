/*
 * Keeps a skull sprite hovering over a monster as a separate object without a parent, so the
 * monster's scale does not reach it. Awake creates that object, LateUpdate moves it above the
 * higher of the body and the health bar, and OnDestroy has to remove it because nothing else here
 * ties it to the monster.
 */
#include "game/monsters/DangerMark.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/ui/Canvas.hpp"

#include "game/combat/Health.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/monsters/Monster.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace game {
namespace {

constexpr float BobPixels = 1.5f;
constexpr float BobSpeed = 3.0f;
constexpr float NoBodyTop = 0.5f;
constexpr float Pixel = 1.0f / 32.0f;

engine::ui::RectTransform* FirstCanvasRect(const engine::Object& object) {
    for (const engine::Object* child : object.Children()) {
        if (auto* canvas = child->GetInChildren<engine::ui::Canvas>(true)) {
            return canvas->GetObject().Get<engine::ui::RectTransform>();
        }
    }
    return nullptr;
}

}  // namespace

void DangerMark::Attach(Monster& monster, engine::Color32 color) {
    if (LootKit::Headless(monster.GetWorld()) || monster.GetObject().Get<DangerMark>()) return;
    // SetColor reaches only a mark that already exists, so it relies on Awake having created the
    // renderer.
    monster.GetObject().Add<DangerMark>().SetColor(color);
}

engine::SpritePtr DangerMark::MakeSkull() {
    static const engine::SpritePtr skull = engine::SpriteFromRows(
        std::vector<std::string_view>(SkullRows.begin(), SkullRows.end()),
        {{'O', {30, 21, 18, 255}}, {'L', {255, 255, 255, 255}}}, "DangerSkull", 32.0f, {0.5f, 0.0f});
    return skull;
}

void DangerMark::Awake() {
    engine::Object& object = GetObject();
    health = object.Get<Health>();
    body = object.Get<engine::SpriteRenderer>();
    if (!body.Get()) body = object.GetInChildren<engine::SpriteRenderer>(true);
    hpBar = FirstCanvasRect(object);
    engine::Object& holder = GetWorld().CreateObject(MarkName);
    auto& renderer = holder.Add<engine::SpriteRenderer>();
    renderer.sprite = MakeSkull();
    renderer.SetSortingLayerName("Effects");
    renderer.sortingOrder = MarkOrder;
    mark = &renderer;
}

void DangerMark::OnDestroy() {
    if (engine::SpriteRenderer* renderer = mark.Get()) GetWorld().Destroy(renderer->GetObject());
}

void DangerMark::SetColor(engine::Color32 color) {
    if (engine::SpriteRenderer* renderer = mark.Get()) renderer->color = color.ToColor();
}

float DangerMark::Top() const {
    const engine::Object& object = GetObject();
    // Without a sprite the top is taken as half a unit above the object's position.
    float top = body.Get() ? body->Bounds().Max().y : object.Position().y + NoBodyTop;
    const engine::ui::RectTransform* bar = hpBar.Get();
    // A hidden bar does not push the skull up. With a body top of 3.0 and a visible bar reaching
    // 3.4, the result is 3.4 and the skull rests around 3.7.
    if (bar && bar->GetObject().IsActiveInHierarchy()) {
        for (const engine::Vec2 corner : bar->WorldCorners()) top = std::max(top, corner.y);
    }
    return top;
}

void DangerMark::LateUpdate() {
    engine::SpriteRenderer* renderer = mark.Get();
    if (!renderer) return;
    // A monster without Health counts as alive, so its mark stays visible.
    const bool isAlive = !health.Get() || health->IsAlive();
    if (renderer->IsEnabled() != isAlive) renderer->SetEnabled(isAlive);
    if (!isAlive) return;
    const auto t = static_cast<float>(GetWorld().GetTime().time);
    // Rounding to whole pixels makes the skull move in steps: 1.5 * 0.5 = 0.75 becomes one pixel,
    // or 1/32 of a unit.
    const float bob = std::nearbyint(BobPixels * std::sin(BobSpeed * t));
    const engine::Vec3 at = GetObject().Position();
    renderer->GetObject().SetPosition(LootKit::Snap(engine::Vec3{at.x, Top() + Gap + bob * Pixel, 0.0f}));
}

}  // namespace game
