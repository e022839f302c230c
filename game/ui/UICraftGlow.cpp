/*
 * Drives a craft hint on an inventory slot from Update. A throttled call to Check sets the active
 * flag, the first success calls Build, and from then on each frame either hides the pictures or
 * recolours the frame and hands each spark to UpdateSpark. Sparks carry their state in an age and
 * a start point: a negative age is a hidden wait, an age past the lifetime means a restart. All
 * timing uses unscaled time, so the glow keeps running when game time is slowed or paused.
 */
#include "game/ui/UICraftGlow.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/LayoutElement.hpp"
#include "engine/ui/RectTransform.hpp"

#include "game/crafting/Crafting.hpp"
#include "game/model/MaterialItemSO.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerInventory.hpp"
#include "game/ui/UIInventorySlot.hpp"

#include <cmath>
#include <memory>

namespace game {

namespace {

/// The World's one shared glow pixel.
struct GlowPixel {
    engine::SpritePtr sprite;
};

constexpr float FrameOverhang = 1.0f;
constexpr float FallbackAlpha = 0.35f;
// A restarted spark waits up to 0.4 seconds, as a negative age, before it shows again; this keeps
// the sparks out of step.
constexpr float RestartAgeMin = -0.4f;
constexpr engine::Vec2 SparkAreaMin{-7.0f, -6.0f};
constexpr engine::Vec2 SparkAreaMax{7.0f, 0.0f};

engine::Color WithAlpha(engine::Color color, float alpha) {
    color.a = alpha;
    return color;
}

// Adds a child that a layout group on the parent leaves alone, so the decoration never shifts the
// slot's own content.
engine::Object& IgnoringLayout(engine::Object& parent, const char* name) {
    engine::Object& object = parent.GetWorld().CreateObject(name, &parent);
    object.SetLayer(parent.Layer());
    object.Add<engine::ui::LayoutElement>().ignoreLayout = true;
    return object;
}

}  // namespace

engine::SpritePtr UICraftGlow::Pixel(engine::World& world) {
    GlowPixel* shared = world.FindService<GlowPixel>();
    if (!shared) shared = &world.SetService(std::make_unique<GlowPixel>());
    if (!shared->sprite) {
        shared->sprite = engine::SpriteFromRows({"W"}, {{'W', engine::Color32{255, 255, 255, 255}}}, "craft_glow_pixel", 1.0f);
    }
    return shared->sprite;
}

// Swings between 0.1 and 1.0, one pulse in about 1.26 seconds (2 pi / 5). The sine is taken in
// double so that a long uptime doesn't make the pulse jerky.
float UICraftGlow::FrameAlpha(double unscaledTime) {
    return 0.55f + 0.45f * static_cast<float>(std::sin(5.0 * unscaledTime));
}

// An empty slot, an item that is not a material, no local player or a player without an inventory
// all give false.
bool UICraftGlow::Check(engine::World& world, const UIInventorySlot& slot) {
    const auto* material = dynamic_cast<const MaterialItemSO*>(slot.GetItem());
    if (!material) return false;
    const Player* local = Player::LocalPlayer(world);
    const PlayerInventory* bag = local ? local->GetObject().Get<PlayerInventory>() : nullptr;
    return bag && Crafting::CanCraftLocal(world, material->ItemID, &bag->InventoryData());
}

void UICraftGlow::Awake() { slot = GetObject().Get<UIInventorySlot>(); }

// The index must lie in 0 to SparkCount - 1; the result is null until Build has run.
engine::ui::Image* UICraftGlow::Spark(int index) const { return sparks[static_cast<std::size_t>(index)].Get(); }

float UICraftGlow::SparkAge(int index) const { return sparkAge[static_cast<std::size_t>(index)]; }

void UICraftGlow::Update() {
    UIInventorySlot* owner = slot.Get();
    if (!owner) return;
    const engine::Time& time = GetWorld().GetTime();
    // nextCheck starts at 0, so the first Update asks at once; between checks the last answer
    // stands.
    if (time.unscaledTime >= nextCheck) {
        nextCheck = time.unscaledTime + CheckSeconds;
        active = Check(GetWorld(), *owner);
        if (active && !frame) Build(*owner);
    }
    engine::ui::Image* glow = frame.Get();
    if (!glow) return;
    glow->SetEnabled(active);
    if (!active) {
        // The sparks are siblings of the frame, not its children, so they must be switched off one
        // by one. Their ages stand still until the slot qualifies again.
        for (const auto& spark : sparks) {
            if (engine::ui::Image* image = spark.Get()) image->SetEnabled(false);
        }
        return;
    }
    glow->color = WithAlpha(Gold, FrameAlpha(time.unscaledTime));
    for (int index = 0; index < SparkCount; ++index) UpdateSpark(index, time.unscaledDeltaTime);
}

void UICraftGlow::UpdateSpark(int index, float deltaSeconds) {
    const auto at = static_cast<std::size_t>(index);
    float& age = sparkAge[at];
    age += deltaSeconds;
    if (age > SparkSeconds) {
        // An age of 0.91 might become -0.25: the spark then stays hidden for a quarter of a second
        // and rises from a new point.
        age = random.Range(RestartAgeMin, 0.0f);
        sparkAnchor[at] = {random.Range(SparkAreaMin.x, SparkAreaMax.x), random.Range(SparkAreaMin.y, SparkAreaMax.y)};
    }
    engine::ui::Image* image = sparks[at].Get();
    if (!image) return;
    const bool isShown = age >= 0.0f;
    image->SetEnabled(isShown);
    if (!isShown) return;
    const engine::Vec2 anchor = sparkAnchor[at];
    engine::ui::RectOf(image->GetObject()).SetAnchoredPosition({anchor.x, anchor.y + RiseUnitsPerSecond * age});
    // Halfway through its life, at age 0.45, a spark is 5.4 units up at alpha 0.5. Sparks 0 and 2
    // are white, spark 1 is gold.
    image->color = WithAlpha(index % 2 == 0 ? engine::Color::White : Gold, 1.0f - age / SparkSeconds);
}

void UICraftGlow::Build(UIInventorySlot& owner) {
    engine::Object& glowObject = IgnoringLayout(owner.GetObject(), "CraftGlow");
    engine::ui::RectOf(glowObject).Stretch({-FrameOverhang, -FrameOverhang}, {FrameOverhang, FrameOverhang});
    auto& glow = glowObject.Add<engine::ui::Image>();
    // Pointer events must pass through to the slot, since a click on it crafts.
    glow.raycastTarget = false;
    const engine::ui::Image* border = owner.borderImage.Get();
    glow.sprite = border ? border->sprite : nullptr;
    glow.fillCenter = border ? border->fillCenter : true;  // the icon inside stays visible
    if (glow.sprite) {
        // A sprite with border widths is drawn in nine slices, so its corners keep their size when
        // stretched over the slot.
        glow.type = glow.sprite->border == engine::Border{} ? engine::ui::Image::Type::Simple
                                                             : engine::ui::Image::Type::Sliced;
    } else {
        glow.color = WithAlpha(Gold, FallbackAlpha);
    }
    frame = glow;
    for (auto& spark : sparks) {
        engine::Object& sparkObject = IgnoringLayout(owner.GetObject(), "Spark");
        engine::ui::RectOf(sparkObject).Place({0.5f, 0.5f}, {}, {1.0f, 1.0f});
        auto& image = sparkObject.Add<engine::ui::Image>();
        image.sprite = Pixel(GetWorld());
        image.raycastTarget = false;
        // Hidden until UpdateSpark finds an age of 0 or more; the staggered start ages let the
        // sparks appear one after another.
        image.SetEnabled(false);
        spark = image;
    }
}

}  // namespace game
