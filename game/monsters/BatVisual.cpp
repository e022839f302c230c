/*
 * Animates the bat's body from the world clock, its own movement and the `swooping` flag of BatAI.
 * Awake finds the brain and the body, Start cuts the sheet and makes the shadow, or disables the
 * component when headless or without a body, and LateUpdate then sets picture, facing, height and
 * shadow width. Frame and height are pure functions of the animation time, so no animation state
 * is carried between frames.
 */
#include "game/monsters/BatVisual.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/Texture.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/match/ArenaCampVisual.hpp"
#include "game/monsters/BatAI.hpp"
#include "game/pets/PetSprites.hpp"
#include "game/player/Player.hpp"

#include <algorithm>
#include <cmath>

namespace game {
namespace {

// Scales one random value per bat into a time offset, so that bats sharing the world clock do not
// flap and bob in step.
constexpr float MaxPhase = 10.0f;
// A smaller horizontal step keeps the old facing, so a bat that hovers or flies straight up does
// not flip about.
constexpr float TurnThreshold = 0.001f;
constexpr float BobSpeed = 4.0f;
constexpr float BobPixels = 2.0f;
constexpr float PixelsPerUnit = 32.0f;
constexpr float ScreechVolume = 0.55f;
constexpr float ScreechPitchVariance = 0.12f;
constexpr engine::Color ShadowTint{0.0f, 0.0f, 0.0f, 0.3f};
constexpr engine::Vec3 ShadowOffset{0.0f, -0.38f, 0.0f};
constexpr engine::Vec3 FlightShadow{0.9f, 1.0f, 1.0f};
constexpr engine::Vec3 SwoopShadow{1.1f, 1.0f, 1.0f};

}  // namespace

// At tau = 0.2 the normal rate gives step 2 and entry 2, the swoop rate step 3 and entry 1. The
// double modulo keeps the index in 0 to 3 even for a negative step. `frameCount` must be at least
// 1, since 0 would give -1; LateUpdate returns earlier when there are no frames.
int BatVisual::FrameAt(float tau, bool isSwooping, int frameCount) {
    const auto step = static_cast<long long>(std::floor((isSwooping ? SwoopFlapRate : FlapRate) * tau));
    const int entry = FlapOrder[static_cast<std::size_t>(((step % 4) + 4) % 4)];
    return std::min(entry, frameCount - 1);
}

// The bob is rounded to whole pixels first, then the sum: at its top 0.27 * 32 + 2 = 10.64 becomes
// 11 pixels, or 0.34375 units. The swoop's -0.72 pixels becomes -1.
float BatVisual::HeightAt(float tau, bool isSwooping) {
    const float h =
        isSwooping ? SwoopHeight : FlightHeight + std::nearbyint(BobPixels * std::sin(BobSpeed * tau)) / PixelsPerUnit;
    return std::nearbyint(PixelsPerUnit * h) / PixelsPerUnit;
}

// A missing sheet gives no frames, and a leftover narrower than a cell is dropped: 40 pixels of
// width give 2 frames. The caller checks that the sheet is at least one cell high.
std::vector<engine::SpritePtr> BatVisual::CutFrames(const engine::TexturePtr& sheet) {
    std::vector<engine::SpritePtr> cut;
    if (!sheet) return cut;
    const int count = sheet->Width() / FrameSize;
    for (int index = 0; index < count; ++index) {
        auto sprite = std::make_shared<engine::Sprite>();
        sprite->texture = sheet;
        // The sheet's bottom row of cells; sprite rectangles count from the top.
        sprite->rect = {static_cast<float>(index * FrameSize), static_cast<float>(sheet->Height() - FrameSize),
                        static_cast<float>(FrameSize), static_cast<float>(FrameSize)};
        // The pivot is the middle of the bottom edge, so HeightAt sets where the bottom of the
        // frame sits.
        sprite->pivot = {0.5f, 0.0f};
        sprite->pixelsPerUnit = PixelsPerUnit;
        sprite->name = "bat_" + std::to_string(index);
        cut.push_back(std::move(sprite));
    }
    return cut;
}

void BatVisual::Awake() {
    ai = GetObject().Get<BatAI>();
    if (!body.Get()) body = GetObject().GetInChildren<engine::SpriteRenderer>(true);
    animOffset = MaxPhase * GetWorld().random.Value();
}

void BatVisual::Start() {
    if (LootKit::Headless(GetWorld()) || !body.Get()) {
        SetEnabled(false);
        return;
    }
    const engine::TexturePtr sheet = ArenaCampVisual::Load(GetWorld(), SheetPath);
    if (sheet && sheet->Height() >= FrameSize) frames = CutFrames(sheet);
    MakeShadow();
    // Without this the first frame would measure its step from the default position and might turn
    // the bat.
    lastPos = GetObject().Position();
}

void BatVisual::MakeShadow() {
    // The shadow hangs beside the body, not under it in the tree, so the bob does not move it. It
    // takes the body's sorting layer, one order lower, to be drawn behind it.
    engine::Object* parent = body->GetObject().Parent();
    engine::Object& object = GetWorld().CreateObject(ShadowName, parent);
    object.SetLocalPosition(ShadowOffset);
    auto& renderer = object.Add<engine::SpriteRenderer>();
    renderer.sprite = PetSprites::Shadow(GetWorld());
    renderer.color = ShadowTint;
    renderer.sortingLayer = body->sortingLayer;
    renderer.sortingOrder = body->sortingOrder - 1;
    shadow = &renderer;
}

void BatVisual::LateUpdate() {
    engine::SpriteRenderer* picture = body.Get();
    if (frames.empty() || !picture) return;
    const engine::Vec3 position = GetObject().Position();
    const float dx = position.x - lastPos.x;
    lastPos = position;
    if (std::abs(dx) > TurnThreshold) facing = dx < 0.0f ? -1.0f : 1.0f;

    const bool isSwooping = ai.Get() && ai->swooping.Get();
    // Only the change from flying to swooping sounds, so a dive that lasts many frames screeches
    // once.
    if (isSwooping && !wasSwooping) {
        GameAudio::PlayAt(GetWorld(), "bat_screech", position, ScreechVolume, ScreechPitchVariance);
    }
    wasSwooping = isSwooping;

    const float tau = static_cast<float>(GetWorld().GetTime().time) + animOffset;
    picture->sprite = frames[static_cast<std::size_t>(FrameAt(tau, isSwooping, static_cast<int>(frames.size())))];
    picture->isFlippedX = facing < 0.0f;
    picture->GetObject().SetLocalPosition({0.0f, HeightAt(tau, isSwooping), 0.0f});
    picture->GetObject().SetLocalScale({1.0f, 1.0f, 1.0f});
    if (engine::SpriteRenderer* under = shadow.Get())
        under->GetObject().SetLocalScale(isSwooping ? SwoopShadow : FlightShadow);
}

}  // namespace game
