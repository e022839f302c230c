#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Task.hpp"
#include "engine/math/Color.hpp"
#include "engine/math/Vector.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/Texture.hpp"

#include <vector>

namespace engine {
class SpriteRenderer;
class World;
}  // namespace engine

namespace game {

class CameraShake;
class LobbyPlayer;

/// The volcano event on the client, on its own object "VolcanoFx" at the arena's centre: the
/// ground cracks and rumbles for 5 s under a blinking danger ring, then the volcano erupts, a
/// lava pool spreads to radius 8, churns and throws embers, and shrinks away from 36 s to 40 s;
/// golden chests fly from the centre to where they land. The pool is one texture repainted a few
/// times a second from per-pixel distances and noise worked out once per process. At most one
/// runs; it ends at once when the local player leaves the match. Nothing headless.
class VolcanoFx final : public engine::Component {
public:
    static constexpr const char* ObjectName = "VolcanoFx";
    static constexpr const char* TreasureName = "VolcanoTreasure";
    /// Texture pixels a world unit.
    static constexpr int Ppu = 16;
    /// The texture's side in pixels: 17 units, a radius of 8.5.
    static constexpr int Size = 272;
    static constexpr float EruptSeconds = 5.0f;
    static constexpr float FullSeconds = 8.0f;
    static constexpr float ShrinkSeconds = 36.0f;
    static constexpr float EndSeconds = 40.0f;
    static constexpr float FullRadius = 8.0f;
    static constexpr float FlightSeconds = 1.4f;
    /// Embers rise while the main camera is closer than this beyond the lava's edge.
    static constexpr float EmberReach = 11.0f;
    /// The camera distance taken when there is no main camera.
    static constexpr float NoCameraDistance = 99.0f;
    static constexpr int Order = -32001;
    static constexpr int TreasureOrder = 40;

    static constexpr engine::Color32 Clear{0, 0, 0, 0};
    static constexpr engine::Color32 Crust{58, 22, 20, 255};
    static constexpr engine::Color32 Rock{110, 34, 24, 255};
    static constexpr engine::Color32 Red{200, 58, 26, 255};
    static constexpr engine::Color32 Orange{255, 138, 30, 255};
    static constexpr engine::Color32 Yellow{255, 216, 74, 255};
    static constexpr engine::Color32 Danger{255, 74, 58, 224};
    static constexpr engine::Color32 Dust{138, 120, 106, 255};
    static constexpr engine::Color32 LandingDust{200, 176, 138, 255};
    static constexpr engine::Color32 TreasureTint{255, 210, 60, 255};

    /// Per texture pixel (index = row × 272 + column, row 0 at the bottom): the distance from the
    /// centre with a noisy edge, and the noise in 0..1 it was bent by.
    struct Field {
        std::vector<float> dist;
        std::vector<float> noise;
    };

    /// The running effect, or none.
    [[nodiscard]] static VolcanoFx* Running(const engine::World& world);
    /// Replaces any running effect by a new one at `center` for the local player's match;
    /// nothing headless or without a local player record.
    static void Begin(engine::World& world, engine::Vec2 center);
    /// A golden chest flying from `from` to `to` on the running effect; nothing headless or
    /// without one.
    static void ChestFlight(engine::World& world, engine::Vec2 from, engine::Vec2 to);
    /// The lava's radius `t` seconds into the event: 0 before 5 s, up to 8 at 8 s, down from 36 s
    /// to 0 at 40 s.
    [[nodiscard]] static float LavaRadius(float t);
    /// Worked out on the first call of the process.
    [[nodiscard]] static const Field& Precompute();

    /// Repaints the pool as it looks `t` seconds into the event.
    void Paint(float t);

    void Update() override;
    void OnDestroy() override;

    [[nodiscard]] engine::Vec2 Center() const { return center; }
    [[nodiscard]] int MatchId() const { return matchId; }
    [[nodiscard]] bool Erupted() const { return erupted; }
    [[nodiscard]] const engine::TexturePtr& Picture() const { return tex; }
    [[nodiscard]] engine::SpriteRenderer* Renderer() const { return sr; }

private:
    [[nodiscard]] static LobbyPlayer* Local(engine::World& world);
    void Build();
    void Rumble(float t);
    void Erupt();
    void Ember(float radius);
    engine::Task Flight(engine::Vec2 from, engine::Vec2 to);

    engine::Vec2 center;
    engine::TexturePtr tex;
    std::vector<engine::Color32> px;
    engine::SpriteRenderer* sr = nullptr;
    engine::Handle<CameraShake> shake;
    double start = 0.0;
    double nextPaint = 0.0;
    double nextShake = 0.0;
    double nextEmber = 0.0;
    int matchId = -1;
    bool erupted = false;
};

}  // namespace game
