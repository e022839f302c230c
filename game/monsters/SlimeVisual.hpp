#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Vector.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "game/pets/PetSprites.hpp"

#include <vector>

namespace engine {
class World;
}

namespace game {

class SlimeAI;

/// The slime's look on a client, from its synchronised hop: stretched in the air with a lift,
/// squashed on landing with one landing sound per hop, wobbling at rest, walking frames of the
/// pet sheet by its heading; a treasure slime turns gold, sparkles and is listed for the minimap.
class SlimeVisual final : public engine::Component {
public:
    static constexpr const char* Sheet = "pet_slime";
    static constexpr engine::Color TreasureGold{1.0f, 0.84f, 0.32f, 1.0f};

    /// The body's shape in one phase of the hop.
    struct Shape {
        float x = 1.0f;
        float y = 1.0f;
        float lift = 0.0f;
    };

    /// The picture; when not set, the first sprite renderer among the object's children.
    engine::Handle<engine::SpriteRenderer> body;

    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

    /// The shape at hop progress `h` (0 to 1 in the air) of a slime drawn `size` times as large.
    [[nodiscard]] static Shape ShapeAt(float h, float size, float t);
    /// The walking frame: (T + phase) times 10 in the air, else 5, modulo 4.
    [[nodiscard]] static int StepAt(float t, bool isInAir);
    /// The treasure slimes this client draws (the minimap marks them).
    [[nodiscard]] static std::vector<engine::Handle<SlimeVisual>>& Treasures(engine::World& world);

    [[nodiscard]] int FacingNow() const { return dir; }

private:
    void PlayLanding();
    void UpdateTreasure();
    void Sparkle();

    engine::Handle<SlimeAI> ai;
    PetSprites::Frames frames;
    engine::Vec3 lastPos;
    int dir = 0;
    float animOffset = 0.0f;
    engine::Vec3 bodyBase;
    double splatHop = -10.0;
    bool treasureApplied = false;
    float sparkleTimer = 0.0f;
};

}  // namespace game
