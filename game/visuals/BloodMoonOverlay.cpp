/*
 * Lays a timed red night over the camera's view: a tint, coloured edges, a rising moon and a glow
 * at each living monster found in the player's match. Show creates the persistent overlay on first
 * use and sets its end time. LateUpdate turns that time into a strength from 0 to 1 that scales
 * all the alphas, so the effect fades in and out without a separate stop call. The glow renderers
 * form a pool that grows on demand and is reused by index.
 */
#include "game/visuals/BloodMoonOverlay.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/combat/Health.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/input/GameInput.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/monsters/Monster.hpp"
#include "game/ui/SceneInstance.hpp"
#include "game/visuals/OverlaySprites.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace game {

namespace {

// At or below this strength the renderers are switched off instead of being drawn almost
// invisibly.
constexpr float ShownAbove = 0.005f;
constexpr engine::Color TintColor{0.4f, 0.0f, 0.06f, 0.0f};
constexpr engine::Color EdgeColor{0.22f, 0.0f, 0.03f, 0.0f};
constexpr engine::Color GlowColor{1.0f, 0.1f, 0.08f, 0.0f};

struct Crater {
    float x;
    float y;
    float radius;
};
constexpr std::array<Crater, 5> Craters{{{16, 27, 4}, {27, 31, 2.5f}, {29, 18, 5}, {17, 14, 2.5f}, {22, 22, 2}}};

// Expects v within 0 to 1, so callers clamp first. It eases both ends: 0.25 gives about 0.16, and
// 0.5 stays 0.5.
float SmoothStep01(float v) { return v * v * (3.0f - 2.0f * v); }

// The first match wins, from the outside in: empty beyond radius 21.5, a faint halo down to 20,
// then craters, then the shaded disc. Craters therefore keep one colour across the shading bands.
engine::Color32 MoonPixel(int x, int y) {
    const float c = 21.5f;
    const float dx = static_cast<float>(x) - c;
    const float dy = static_cast<float>(y) - c;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d > 20.0f) return d <= 21.5f ? engine::Color32{255, 60, 40, 70} : engine::Color32{0, 0, 0, 0};
    for (const Crater& crater : Craters) {
        const float cx = static_cast<float>(x) - crater.x;
        const float cy = static_cast<float>(y) - crater.y;
        if (cx * cx + cy * cy <= crater.radius * crater.radius) return {168, 34, 30, 255};
    }
    // Shades the disc in diagonal bands: pixel (38, 20) gives 18 and the dark tone, (20, 38) gives
    // -18 and the bright one.
    const int diagonal = x - y;
    if (diagonal > 16) return {176, 40, 32, 255};
    if (diagonal < -14) return {255, 122, 90, 255};
    return {224, 68, 52, 255};
}

}  // namespace

BloodMoonOverlay* BloodMoonOverlay::Instance(const engine::World& world) {
    return SceneInstance<BloodMoonOverlay>::Get(world);
}

void BloodMoonOverlay::Show(engine::World& world, float seconds) {
    if (LootKit::Headless(world)) return;
    BloodMoonOverlay* overlay = Instance(world);
    if (!overlay) {
        engine::Object& object = world.CreateObject("BloodMoonOverlay");
        world.SetPersistent(object);
        overlay = &object.Add<BloodMoonOverlay>();
    }
    // A call during a showing restarts the span from now; it does not add to what is left. The
    // strength is untouched, so the picture does not flicker.
    overlay->until = world.GetTime().time + seconds;
    GameAudio::Play(world, "wolf_howl", SoundVolume, 0.0f);
}

void BloodMoonOverlay::Cover(engine::SpriteRenderer& renderer, engine::Vec2 centre, float halfW, float halfH) {
    engine::Object& object = renderer.GetObject();
    object.SetPosition({centre.x, centre.y, 0.0f});
    // Stands in for the size when the renderer has no sprite; the division below needs both sides
    // to be non-zero.
    const engine::Vec2 size = renderer.sprite ? renderer.sprite->WorldSize() : engine::Vec2{1.0f, 1.0f};
    // A factor of 2 would cover the half extents exactly; 2.1 leaves a 5% overlap against gaps at
    // the border. A half width of 10 with a sprite 2 units wide gives scale 10.5.
    object.SetLocalScale({2.1f * halfW / size.x, 2.1f * halfH / size.y, 1.0f});
}

engine::SpritePtr BloodMoonOverlay::MakeEdge() {
    return OverlaySprites::Make(EdgeSize, [](int x, int y) {
        const float c = (EdgeSize - 1) / 2.0f;
        const float d = std::hypot(static_cast<float>(x) - c, static_cast<float>(y) - c);
        // The fade starts at 65% of the half width. At a distance of one half width the value is
        // 0.5, which becomes step 4 of 8 and alpha 127; the corners reach 255.
        const float s = SmoothStep01(engine::math::Clamp01((d / c - 0.65f) / 0.7f));
        const float q = engine::math::Round(s * 8.0f);
        return engine::Color32{255, 255, 255, static_cast<std::uint8_t>(q * 0.125f * 255.0f)};
    });
}

engine::SpritePtr BloodMoonOverlay::MakeMoon() { return OverlaySprites::Make(MoonSize, &MoonPixel); }

void BloodMoonOverlay::Awake() {
    SceneInstance<BloodMoonOverlay>::Set(*this);
    // A white sprite takes its colour wholly from the renderer, so drawing only has to change that
    // colour.
    const engine::SpritePtr solid =
        OverlaySprites::Make(2, [](int, int) { return engine::Color32{255, 255, 255, 255}; });
    tint = &OverlaySprites::NewRenderer(GetObject(), "Tint", solid, TintOrder, TintColor);
    edge = &OverlaySprites::NewRenderer(GetObject(), "Edge", MakeEdge(), TintOrder + 1, EdgeColor);
    moon = &OverlaySprites::NewRenderer(GetObject(), "Moon", MakeMoon(), TintOrder + 2, engine::Color::Clear);
    // Nothing may show before LateUpdate has placed the renderers and set their alpha.
    for (engine::SpriteRenderer* renderer : {Tint(), Edge(), Moon()}) renderer->SetEnabled(false);
}

bool BloodMoonOverlay::IsShowing() const { return GetWorld().GetTime().time < until; }

engine::SpriteRenderer* BloodMoonOverlay::Tint() const { return tint.Get(); }
engine::SpriteRenderer* BloodMoonOverlay::Edge() const { return edge.Get(); }
engine::SpriteRenderer* BloodMoonOverlay::Moon() const { return moon.Get(); }

// Slots whose renderer is gone are skipped, so an index into this result need not match the
// pool's.
std::vector<engine::SpriteRenderer*> BloodMoonOverlay::Glows() const {
    std::vector<engine::SpriteRenderer*> made;
    for (const auto& glow : glows) {
        if (engine::SpriteRenderer* renderer = glow.Get()) made.push_back(renderer);
    }
    return made;
}

int BloodMoonOverlay::ShownGlows() const {
    int shown = 0;
    for (const engine::SpriteRenderer* renderer : Glows()) shown += renderer->IsEnabled() ? 1 : 0;
    return shown;
}

void BloodMoonOverlay::LateUpdate() {
    engine::World& world = GetWorld();
    const LobbyPlayer* local = GameInput::LocalLobbyPlayer(world);
    const bool isInMatch = local && local->IsInMatch();
    // Ends the showing for good, so coming back to a match does not resume it. The strength still
    // runs down while nothing is drawn.
    if (!isInMatch) until = -1.0;
    const float target = IsShowing() ? 1.0f : 0.0f;
    // Moves in a straight line, a full fade taking FadeSeconds of game time; it holds still while
    // deltaTime is zero.
    strength = engine::math::MoveTowards(strength, target, world.GetTime().deltaTime / FadeSeconds);
    const engine::Camera* camera = engine::Camera::Main(world);
    // Tests the strength and not IsShowing, so the fade-out is still drawn after the time has run
    // out.
    const bool isOn = isInMatch && strength > ShownAbove && camera;
    for (engine::SpriteRenderer* renderer : {Tint(), Edge(), Moon()}) {
        if (renderer) renderer->SetEnabled(isOn);
    }
    if (isOn) {
        // orthographicSize is half the view's height; times the aspect it gives half the width.
        const float halfH = camera->orthographicSize;
        Draw(camera->GetObject().Position().XY(), halfH * camera->Aspect(), halfH);
    }
    // Called while off as well, because this is what hides the glows left from earlier frames.
    UpdateGlows(isOn, isInMatch ? local->currentMatchId.Get() : -1);
}

void BloodMoonOverlay::Draw(const engine::Vec2& view, float halfW, float halfH) {
    const float t = static_cast<float>(GetWorld().GetTime().time);
    if (engine::SpriteRenderer* shown = Tint()) {
        Cover(*shown, view, halfW, halfH);
        shown->color = TintColor.WithAlpha(strength * TintAlpha);
    }
    if (engine::SpriteRenderer* shown = Edge()) {
        Cover(*shown, view, halfW, halfH);
        // The edge pulses between 70% and 100% of EdgeAlpha before the strength is applied.
        shown->color = EdgeColor.WithAlpha((std::sin(2.4f * t) * 0.15f + 0.85f) * EdgeAlpha * strength);
    }
    if (engine::SpriteRenderer* shown = Moon()) {
        const float e = SmoothStep01(engine::math::Clamp01(strength));
        // The moon climbs from 15% to 62% of the half height above the centre as the strength
        // grows, and sinks again in the fade-out. At strength 0.5 it stands at 38.5%.
        const engine::Vec3 at{view.x + 0.3f * halfW, view.y + 0.15f * halfH + (0.62f * halfH - 0.15f * halfH) * e, 0.0f};
        shown->GetObject().SetPosition(LootKit::Snap(at));
        shown->color = engine::Color::White.WithAlpha(strength * 0.6f);
    }
}

void BloodMoonOverlay::UpdateGlows(bool isOn, int matchId) {
    engine::World& world = GetWorld();
    const double now = world.GetTime().time;
    // The search through all monsters is spaced by ScanSeconds. Between scans the kept handles are
    // followed, so a new monster may wait that long for its glow, but movement and death show at
    // once.
    if (isOn && now >= nextScan) {
        nextScan = now + ScanSeconds;
        monsters.clear();
        for (Monster* monster : world.FindAll<Monster>()) {
            if (monster->matchId.Get() == matchId) monsters.emplace_back(monster);
        }
    }
    std::size_t shown = 0;
    if (isOn) {
        const float t = static_cast<float>(now);
        for (const engine::Handle<Monster>& handle : monsters) {
            const Monster* monster = handle.Get();
            const Health* health = monster ? monster->Health() : nullptr;
            // Skipped monsters use up no slot, so the glows in use stay packed at the front of the
            // pool.
            if (!health || !health->IsAlive()) continue;
            engine::SpriteRenderer& glow = GlowAt(shown++);
            glow.GetObject().SetPosition(LootKit::Snap(monster->GetObject().Position() + engine::Vec3{0.0f, 0.05f, 0.0f}));
            glow.color = GlowColor.WithAlpha((std::sin(6.0f * t) * 0.25f + 0.7f) * strength);
            glow.SetEnabled(true);
        }
    }
    // The rest of the pool is left over from busier frames: with five glows and three living
    // monsters, slots 3 and 4 are switched off.
    for (std::size_t i = shown; i < glows.size(); ++i) {
        if (engine::SpriteRenderer* glow = glows[i].Get()) glow->SetEnabled(false);
    }
}

// The index may be at most the pool's size, which UpdateGlows ensures by counting up from zero, so
// a new glow lands at the end. A slot whose renderer is gone is refilled in place and the other
// indices stay valid.
engine::SpriteRenderer& BloodMoonOverlay::GlowAt(std::size_t index) {
    if (index < glows.size()) {
        if (engine::SpriteRenderer* glow = glows[index].Get()) return *glow;
    }
    engine::SpriteRenderer& made = OverlaySprites::NewRenderer(GetObject(), "Glow", LootKit::Get(GetWorld(), "loot_glow"),
                                                              GlowOrder, GlowColor);
    made.SetSortingLayerName("Default");
    made.GetObject().SetLocalScale({1.5f, 1.5f, 1.0f});
    if (index < glows.size()) {
        glows[index] = &made;
    } else {
        glows.emplace_back(&made);
    }
    return made;
}

}  // namespace game
