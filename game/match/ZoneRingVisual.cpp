/*
 * Draws the zone edge as a mesh built in code. Awake prepares a hidden, empty renderer; each
 * LateUpdate then reads the local player's match id, binds the border with that id, decides
 * visibility and moves the ring onto the zone. Rebuild runs only when the radius or the pulse
 * level differs enough from what the mesh was last built with, since it rewrites every vertex.
 */
#include "game/match/ZoneRingVisual.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/render/MeshRenderer.hpp"

#include "game/drop_loot/LootKit.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/WorldBorder.hpp"
#include "game/player/Player.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace game {
namespace {

constexpr float MinVisibleRadius = 0.01f;
constexpr float SameRadius = 1e-6f;

}  // namespace

void ZoneRingVisual::Awake() {
    // Leaves meshRenderer null on a headless process, and LateUpdate does nothing without it.
    if (LootKit::Headless(GetWorld())) {
        SetEnabled(false);
        return;
    }
    meshRenderer = GetObject().Get<engine::MeshRenderer>();
    if (!meshRenderer) return;
    meshRenderer->SetSortingLayerName(sortingLayer);
    meshRenderer->sortingOrder = sortingOrder;
    meshRenderer->mesh.Clear();
    meshRenderer->SetEnabled(false);
}

// Gives -1 without a local player or lobby record, which stops the search and hides the ring.
int ZoneRingVisual::LocalMatchId() const {
    const Player* local = Player::LocalPlayer(GetWorld());
    const LobbyPlayer* record = local ? local->GetObject().Get<LobbyPlayer>() : nullptr;
    return record ? record->currentMatchId.Get() : -1;
}

// Searches the world at most once per FindInterval, and only while the bound border is missing or
// belongs to another match. The timer starts at zero, so the first search happens at once.
void ZoneRingVisual::FindBorderForLocalMatch(int localMatchId) {
    const WorldBorder* bound = border.Get();
    if (localMatchId < 0 || (bound && bound->MatchId() == localMatchId)) return;
    findTimer -= GetWorld().GetTime().deltaTime;
    if (findTimer > 0.0f) return;
    findTimer = FindInterval;
    for (WorldBorder* zone : GetWorld().FindAll<WorldBorder>()) {
        if (zone->MatchId() != localMatchId) continue;
        border = zone;
        // No visible radius is near -1, so the next LateUpdate must rebuild.
        builtRadius = -1.0f;
        return;
    }
}

void ZoneRingVisual::LateUpdate() {
    if (!meshRenderer) return;
    const int localMatchId = LocalMatchId();
    FindBorderForLocalMatch(localMatchId);
    const WorldBorder* zone = border.Get();
    // A border left over from an earlier match can still be bound; comparing the ids keeps it
    // hidden.
    const bool visible = zone && zone->currentRadius.Get() > MinVisibleRadius && localMatchId >= 0 &&
                         localMatchId == zone->MatchId();
    if (meshRenderer->IsEnabled() != visible) meshRenderer->SetEnabled(visible);
    if (!visible) return;

    const engine::Vec3 centre = zone->GetObject().Position();
    engine::Object& self = GetObject();
    // Follow the zone in x and y but keep the ring's own z. Vertices are already at full radius,
    // so any scale other than 1 would draw the edge in the wrong place.
    self.SetPosition({centre.x, centre.y, self.Position().z});
    self.SetRotation(0.0f);
    self.SetLocalScale({1.0f, 1.0f, 1.0f});
    const float pulse = PulseLevel(GetWorld().GetTime().time, pulseSpeed);
    const float radius = zone->currentRadius.Get();
    // Comparing pulse exactly works because PulseLevel returns eighths, which floats hold without
    // error.
    if (std::fabs(radius - builtRadius) > RebuildTolerance || pulse != builtPulse) Rebuild(radius, pulse);
}

// Rounds a sine wave to eighths so the mesh is not rebuilt every frame: a wave of 0.7 gives 5.6,
// rounds to 6 and returns 0.75.
float ZoneRingVisual::PulseLevel(double gameTime, float speed) {
    const float wave = 0.5f + 0.5f * std::sin(static_cast<float>(gameTime) * speed);
    return static_cast<float>(engine::math::RoundToInt(8.0f * wave)) / 8.0f;
}

std::array<ZoneRingVisual::Stop, ZoneRingVisual::StopCount> ZoneRingVisual::Stops(float r, float p) const {
    engine::Color glow = glowColor;
    // With the default alpha 0.42 and amount 0.25, the glow runs from 0.315 at p = 0 through 0.42
    // at 0.5 to 0.525 at 1.
    glow.a = glowColor.a * (1.0f - pulseAmount + 2.0f * pulseAmount * p);
    // Radii must not decrease along the list. A repeated radius marks a hard colour edge; the glow
    // instead fades into the tint up to glowWidth.
    return {{{r - Pixel, lineOutline},
             {r, lineOutline},
             {r, lineColor},
             {r + 2.0f * Pixel, lineColor},
             {r + 2.0f * Pixel, lineOutline},
             {r + 3.0f * Pixel, lineOutline},
             {r + 3.0f * Pixel, glow},
             {r + glowWidth, outsideTint},
             {r + tintExtent, outsideTint}}};
}

// One circle of `segments` vertices per stop; neighbouring stops of different radii are joined
// by a band of triangles, equal radii change colour sharply.
void ZoneRingVisual::Rebuild(float radius, float pulse) {
    // Stored before the early return, so a mesh that cannot be built is not retried until the
    // radius or pulse changes.
    builtRadius = radius;
    builtPulse = pulse;
    if (!meshRenderer || segments < 3) return;
    engine::Mesh& mesh = meshRenderer->mesh;
    const auto stops = Stops(radius, pulse);
    const auto count = static_cast<std::size_t>(segments);
    mesh.vertices.resize(count * StopCount);
    mesh.colors.resize(count * StopCount);
    mesh.uvs.clear();
    mesh.triangles.clear();
    for (std::size_t stop = 0; stop < stops.size(); ++stop) {
        // A radius smaller than one Pixel would put the innermost stop below zero; it collapses to
        // the centre instead.
        const float distance = std::max(0.0f, stops[stop].radius);
        for (std::size_t k = 0; k < count; ++k) {
            const float angle = 2.0f * std::numbers::pi_v<float> * static_cast<float>(k) / static_cast<float>(count);
            mesh.vertices[stop * count + k] = {distance * std::cos(angle), distance * std::sin(angle)};
            mesh.colors[stop * count + k] = stops[stop].color;
        }
    }
    for (std::size_t stop = 0; stop + 1 < stops.size(); ++stop) {
        // Skips the three equal-radius pairs, leaving five bands, or 1920 triangles at 192
        // segments.
        if (std::fabs(stops[stop + 1].radius - stops[stop].radius) <= SameRadius) continue;
        const int inner = static_cast<int>(stop * count);
        const int outer = static_cast<int>((stop + 1) * count);
        for (int k = 0; k < segments; ++k) {
            // Wraps the last segment to vertex 0 to close the ring.
            const int next = (k + 1) % segments;
            mesh.triangles.insert(mesh.triangles.end(), {inner + k, outer + k, outer + next});
            mesh.triangles.insert(mesh.triangles.end(), {inner + k, outer + next, inner + next});
        }
    }
}

}  // namespace game
