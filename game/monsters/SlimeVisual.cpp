/*
 * LateUpdate turns the time since the synchronised hop start into a progress number h, which
 * chooses between the airborne, landing and resting shapes and triggers the landing sound. Awake
 * finds the brain and the picture and remembers where the picture rests; Start then loads the
 * frames, or switches the component off in a headless process. The brain's state is only read
 * here. A treasure slime also enters a list kept by the world, and OnDestroy takes it out again.
 */
#include "game/monsters/SlimeVisual.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/combat/CombatFX.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/monsters/CyclopsVisual.hpp"
#include "game/monsters/Monster.hpp"
#include "game/monsters/SlimeAI.hpp"
#include "game/player/Player.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace game {
namespace {

constexpr float MaxPhase = 10.0f;
constexpr float MinHop = 0.05f;
constexpr float MinMove = 0.000004f;
// Counted in hop lengths, like h: after a hop of 0.32 s the squash lasts 0.35 * 0.32 = 0.112 s.
constexpr float LandingEnd = 1.35f;
// A landing first noticed later than this stays silent, so a slime that comes into view long after
// its last hop makes no sound.
constexpr float LandingSoundEnd = 1.5f;
constexpr float HopLift = 0.28f;
constexpr float WobbleDepth = 0.04f;
constexpr float WobbleSpeed = 3.0f;
constexpr float AirRate = 10.0f;
constexpr float RestRate = 5.0f;
constexpr float SparkleMinGap = 0.12f;
constexpr float SparkleMaxGap = 0.3f;
constexpr engine::Color32 SparkleLight{255, 244, 192, 255};
constexpr engine::Color32 SparkleGold{242, 196, 90, 255};

float SnapToPixel(float value) { return std::nearbyint(value * 32.0f) / 32.0f; }

struct TreasureList {
    std::vector<engine::Handle<SlimeVisual>> visuals;
};

}  // namespace

SlimeVisual::Shape SlimeVisual::ShapeAt(float h, float size, float t) {
    // The sine is 0 at take-off and touch-down, so the body leaves and meets the ground without a
    // jump; at h = 0.5 a slime of size 2 is lifted by 0.56.
    if (h >= 0.0f && h < 1.0f) return {0.88f, 1.14f, size * HopLift * std::sin(std::numbers::pi_v<float> * h)};
    if (h >= 1.0f && h < LandingEnd) {
        // Falls from 1 at touch-down to 0 at LandingEnd: h = 1.175 gives k = 0.5, so width 1.11
        // and height 0.9.
        const float k = 1.0f - (h - 1.0f) / (LandingEnd - 1.0f);
        return {1.0f + 0.22f * k, 1.0f - 0.2f * k, 0.0f};
    }
    // A negative h, a hop start still ahead of the clock, ends up here too and counts as rest.
    const float w = WobbleDepth * std::sin(WobbleSpeed * t);
    return {1.0f + w, 1.0f - w, 0.0f};
}

int SlimeVisual::StepAt(float t, bool isInAir) {
    const float product = t * (isInAir ? AirRate : RestRate);
    if (!std::isfinite(product)) return 0;
    // The remainder is taken before the cast, so a large time still fits an int. For t = 1.37 the
    // step is 13 mod 4 = 1 in the air and 6 mod 4 = 2 at rest.
    return static_cast<int>(std::fmod(std::floor(product), 4.0f));
}

std::vector<engine::Handle<SlimeVisual>>& SlimeVisual::Treasures(engine::World& world) {
    return world.Service<TreasureList>().visuals;
}

void SlimeVisual::Awake() {
    ai = GetObject().Get<SlimeAI>();
    if (!body.Get()) body = GetObject().GetInChildren<engine::SpriteRenderer>(true);
    // A random phase keeps slimes that appear together from wobbling and stepping in unison.
    animOffset = MaxPhase * GetWorld().random.Value01Exclusive();
    if (body.Get()) bodyBase = body->GetObject().LocalPosition();
}

void SlimeVisual::Start() {
    if (LootKit::Headless(GetWorld())) {
        SetEnabled(false);
        return;
    }
    frames = PetSprites::Get(GetWorld(), Sheet);
    lastPos = GetObject().Position();
}

void SlimeVisual::OnDestroy() {
    auto* list = GetWorld().FindService<TreasureList>();
    if (!list) return;
    // Handles whose slime is already gone are swept out along with this one.
    std::erase_if(list->visuals, [this](const auto& entry) { return !entry.Get() || entry.Get() == this; });
}

void SlimeVisual::LateUpdate() {
    const SlimeAI* slime = ai.Get();
    engine::SpriteRenderer* picture = body.Get();
    if (!slime || !picture || !frames || frames->size() < 16) return;
    const engine::Vec3 position = GetObject().Position();
    dir = CyclopsVisual::FacingAfter(position - lastPos, dir, MinMove);
    lastPos = position;

    const Monster* core = GetObject().Get<Monster>();
    const double now = core ? core->NetworkNow() : 0.0;
    // The subtraction is done in double, because large network times would lose the small
    // difference as floats.
    const auto h = static_cast<float>((now - slime->hopStartTime.Get()) / std::max(slime->HopDuration(), MinHop));
    // The start time identifies the hop, so each landing sounds once. Both values begin at -10,
    // which keeps a slime that has never hopped quiet.
    if (h >= 1.0f && h < LandingSoundEnd && slime->hopStartTime.Get() != splatHop) {
        splatHop = slime->hopStartTime.Get();
        PlayLanding();
    }
    const float size = slime->small.Get() ? 1.0f : 2.0f;
    const float t = static_cast<float>(GetWorld().GetTime().time) + animOffset;
    const Shape shape = ShapeAt(h, size, t);
    if (slime->treasure.Get()) UpdateTreasure();
    const int step = StepAt(t, h >= 0.0f && h < 1.0f);
    // Four steps for each facing: facing 2 with step 3 is frame 11, hence the test for 16 frames
    // above.
    picture->sprite = (*frames)[static_cast<std::size_t>(dir * 4 + step)];
    picture->GetObject().SetLocalScale({size * shape.x, size * shape.y, 1.0f});
    picture->GetObject().SetLocalPosition({SnapToPixel(bodyBase.x), SnapToPixel(bodyBase.y + shape.lift), bodyBase.z});
}

void SlimeVisual::PlayLanding() {
    const SlimeAI& slime = *ai.Get();
    const engine::Vec3 at = GetObject().Position();
    if (slime.treasure.Get()) {
        GameAudio::PlayAt(GetWorld(), "treasure_jingle", at, 0.45f, 0.1f);
    } else if (slime.small.Get()) {
        GameAudio::PlayAt(GetWorld(), "slime_splat", at, 0.3f, 0.2f);
    } else {
        GameAudio::PlayAt(GetWorld(), "slime_splat", at, 0.5f, 0.08f);
    }
}

void SlimeVisual::UpdateTreasure() {
    if (!treasureApplied) {
        treasureApplied = true;
        auto& list = Treasures(GetWorld());
        if (std::ranges::none_of(list, [this](const auto& entry) { return entry.Get() == this; })) {
            list.emplace_back(this);
        }
    }
    engine::SpriteRenderer& picture = *body.Get();
    // Only a plain white picture is tinted, so a colour set elsewhere stays until it returns to
    // white.
    if (picture.color == engine::Color::White) picture.color = TreasureGold;
    sparkleTimer -= GetWorld().GetTime().deltaTime;
    if (sparkleTimer <= 0.0f) Sparkle();
}

void SlimeVisual::Sparkle() {
    engine::World& world = GetWorld();
    sparkleTimer = world.random.Range(SparkleMinGap, SparkleMaxGap);
    const float dx = world.random.Range(-0.3f, 0.3f);
    const float dy = world.random.Range(0.05f, 0.5f);
    const engine::Color32 color = world.random.Value() < 0.5f ? SparkleLight : SparkleGold;
    CombatFX::Sparks(world, body->GetObject().Position().XY() + engine::Vec2{dx, dy}, {0.0f, 1.0f}, 1, color.ToColor());
}

}  // namespace game
