/*
 * Covers the view with fog for a set time while the local player is in a match. Show finds or
 * makes the one overlay and sets its end time; Awake builds the veil and two wisp sprites, clear
 * at first. LateUpdate then eases a shared alpha towards shown or hidden, and Place fits the three
 * sprites to the camera and colours them with that alpha. Fading out needs no further call: it
 * starts once the end time passes or the player leaves the match.
 */
#include "game/visuals/FogOverlay.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/math/Random.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/Texture.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/input/GameInput.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/ui/SceneInstance.hpp"
#include "game/visuals/OverlaySprites.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace game {

namespace {

// At or below this alpha the renderers are switched off, so a finished fade leaves nothing to
// draw.
constexpr float ShownAbove = 0.005f;
constexpr float WispAlphaShare = 0.35f;

// Expects v within 0 to 1, where it eases in and out with a flat slope at both ends; MakeRadial
// clamps before calling.
float SmoothStep01(float v) { return v * v * (3.0f - 2.0f * v); }

}  // namespace

FogOverlay* FogOverlay::Instance(const engine::World& world) { return SceneInstance<FogOverlay>::Get(world); }

void FogOverlay::Show(engine::World& world, float seconds) {
    if (LootKit::Headless(world)) return;
    FogOverlay* overlay = Instance(world);
    if (!overlay) {
        engine::Object& object = world.CreateObject("FogOverlay");
        world.SetPersistent(object);
        overlay = &object.Add<FogOverlay>();
    }
    // Replaces the end even with an earlier one: 20 seconds asked at time 10 end at 30, but 5 more
    // asked at 15 bring that back to 20.
    overlay->until = world.GetTime().time + seconds;
    GameAudio::Play(world, "fog_whoosh", SoundVolume, 0.0f);
}

void FogOverlay::SetSize(engine::SpriteRenderer& renderer, engine::Vec2 position, float worldSize) {
    engine::Object& object = renderer.GetObject();
    object.SetPosition({position.x, position.y, 0.0f});
    const float width = renderer.sprite ? renderer.sprite->WorldSize().x : 0.0f;
    // A sprite 4 units wide asked to span 24 is scaled by 6. Without a sprite or width the scale
    // stays 1, which avoids dividing by zero.
    const float scale = width > 0.0f ? worldSize / width : 1.0f;
    object.SetLocalScale({scale, scale, 1.0f});
}

engine::SpritePtr FogOverlay::MakeRadial() {
    return OverlaySprites::Make(VeilSize, [](int x, int y) {
        const float c = (VeilSize - 1) / 2.0f;
        const float d = std::hypot(static_cast<float>(x) - c, static_cast<float>(y) - c);
        // Distance is a share of the half size: at 0.285, midway between 0.15 and 0.42, s is 0.5,
        // which is step 3 of 6 and alpha 127. The corners lie beyond 1 and clamp to opaque.
        const float s = SmoothStep01(engine::math::Clamp01((d / c - 0.15f) / 0.27f));
        const float q = engine::math::Round(s * 6.0f);
        return engine::Color32{255, 255, 255, static_cast<std::uint8_t>(q / 6.0f * 255.0f)};
    });
}

engine::SpritePtr FogOverlay::MakeWisps(std::uint64_t seed) {
    constexpr int n = WispSize;
    engine::Random random(seed);
    std::vector<float> field(static_cast<std::size_t>(n * n), 0.0f);
    for (int blob = 0; blob < 18; ++blob) {
        // Centre and radius are drawn in this fixed order, so reordering the lines would change
        // the pattern a seed gives. Radii run from 6 up to 20 pixels.
        const float cx = n * random.Value01Exclusive();
        const float cy = n * random.Value01Exclusive();
        const float radius = random.Value01Exclusive() * 14.0f + 6.0f;
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                const float d = std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy) / radius;
                float& value = field[static_cast<std::size_t>(y * n + x)];
                // Overlapping blobs keep the larger value instead of adding up, so the field stays
                // within 0 to 1 and the alpha cast below can't overflow. Halfway out a blob gives
                // 0.75, which rounds to two thirds.
                if (d < 1.0f) value = std::max(value, 1.0f - d * d);
            }
        }
    }
    return OverlaySprites::Make(n, [&field](int x, int y) {
        const float q = engine::math::Round(field[static_cast<std::size_t>(y * n + x)] * 3.0f);
        return engine::Color32{255, 255, 255, static_cast<std::uint8_t>(q / 3.0f * 255.0f)};
    });
}

void FogOverlay::Awake() {
    // Registers this overlay for Instance, so the next Show reuses it instead of making a second.
    SceneInstance<FogOverlay>::Set(*this);
    veil = &OverlaySprites::NewRenderer(GetObject(), "FogVeil", MakeRadial(), VeilOrder, FogColor.WithAlpha(0.0f));
    for (int i = 0; i < 2; ++i) {
        // Seeds 11 and 18 give the two layers different blobs, and the second is sorted one above
        // the first.
        wisps[static_cast<std::size_t>(i)] =
            &OverlaySprites::NewRenderer(GetObject(), "FogWisp" + std::to_string(i),
                                         MakeWisps(static_cast<std::uint64_t>(7 * i + 11)), WispOrder + i,
                                         FogColor.WithAlpha(0.0f));
    }
}

bool FogOverlay::IsShowing() const { return GetWorld().GetTime().time < until; }

engine::SpriteRenderer* FogOverlay::Veil() const { return veil.Get(); }

engine::SpriteRenderer* FogOverlay::Wisp(int index) const { return wisps[static_cast<std::size_t>(index)].Get(); }

void FogOverlay::LateUpdate() {
    engine::World& world = GetWorld();
    const LobbyPlayer* local = GameInput::LocalLobbyPlayer(world);
    const bool isOn = local && local->IsInMatch() && IsShowing();
    const float dt = world.GetTime().deltaTime;
    const float target = isOn ? MaxAlpha : 0.0f;
    // Rates are set for the full range: 0.36 a second going in and about 0.26 going out, so a fade
    // turned around halfway takes half its time.
    const float step = target > alpha ? MaxAlpha / FadeIn : MaxAlpha / FadeOut;
    alpha = engine::math::MoveTowards(alpha, target, dt * step);
    const bool isShown = alpha > ShownAbove;
    for (engine::SpriteRenderer* renderer : {Veil(), Wisp(0), Wisp(1)}) {
        if (renderer) renderer->SetEnabled(isShown);
    }
    const engine::Camera* camera = engine::Camera::Main(world);
    // Place uses the main camera unchecked, so it must not run without one. Alpha has already
    // moved on by then, and the fade keeps its timing.
    if (!isShown || !camera) return;
    const float halfH = camera->orthographicSize;
    Place(halfH * camera->Aspect(), halfH);
}

void FogOverlay::Place(float halfW, float halfH) {
    engine::World& world = GetWorld();
    const float t = static_cast<float>(world.GetTime().time);
    const engine::Vec2 view = engine::Camera::Main(world)->GetObject().Position().XY();
    const LobbyPlayer* local = GameInput::LocalLobbyPlayer(world);
    // The clear circle sits 0.4 above the player's position; if the local player is gone during
    // the fade-out, it falls back to the view's centre.
    const engine::Vec2 clear = local ? local->GetObject().Position().XY() + engine::Vec2{0.0f, 0.4f} : view;
    if (engine::SpriteRenderer* shown = Veil()) {
        // For half sizes 8 and 6 the half diagonal is 10, so the veil is 24 wide and breathes
        // between about 23 and 25. Its fully clear radius is then about 1.8 units.
        const float size = std::sqrt(halfH * halfH + halfW * halfW) * 2.4f * (1.0f + 0.04f * std::sin(0.8f * t));
        SetSize(*shown, clear, size);
        shown->color = FogColor.WithAlpha(alpha);
    }
    for (int i = 0; i < 2; ++i) {
        engine::SpriteRenderer* shown = Wisp(i);
        if (!shown) continue;
        const float angle = (0.12f + 0.05f * static_cast<float>(i)) * t;
        const float side = i == 0 ? 1.0f : -1.0f;
        // The second wisp turns faster and on the opposite side of the view, so the layers slide
        // across each other. The differing sine and cosine rates keep the path from being a plain
        // ellipse.
        const engine::Vec2 centre = view + engine::Vec2{std::sin(angle) * 1.6f, std::cos(0.7f * angle) * 1.1f} * side;
        SetSize(*shown, centre, std::max(halfW, halfH) * 2.6f);
        shown->color = FogColor.WithAlpha(alpha * WispAlphaShare);
    }
}

}  // namespace game
