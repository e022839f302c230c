#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Task.hpp"
#include "engine/math/Color.hpp"
#include "engine/math/Vector.hpp"
#include "engine/render/Sprite.hpp"

#include <array>
#include <string_view>

namespace engine {
class World;
}

namespace game {

/// The client's meteors of a shower. For each impact: after its delay the warning ring, then a
/// burning rock falling from the upper right, the impact (blast, dust, sparks, sound, a shake when
/// close) and a crater that fades. The component only hosts the falls' routines, on one runner
/// object "MeteorFx" per client kept across scene loads. Nothing headless.
class MeteorFx final : public engine::Component {
public:
    static constexpr const char* RunnerName = "MeteorFx";
    static constexpr const char* ObjectName = "Meteor";
    static constexpr const char* CraterName = "MeteorCrater";
    static constexpr float FallSeconds = 0.55f;
    static constexpr engine::Vec2 FallFrom{3.5f, 8.0f};
    static constexpr float VisibleDistance = 16.0f;
    static constexpr float CraterSeconds = 5.0f;
    static constexpr float WarningRadius = 1.3f;
    static constexpr float WarningSeconds = 1.5f;
    static constexpr float WarningLead = 0.95f;
    static constexpr float ShakeDistance = 5.0f;
    static constexpr engine::Color32 Fire{255, 138, 30, 255};
    static constexpr engine::Color32 Dust{160, 132, 104, 255};
    static constexpr int RockOrder = 40;
    static constexpr int CraterOrder = 32039;
    static constexpr std::array<std::string_view, 16> RockRows{
        "............r...", "..........r..o..", ".........r.o.r..", "........ro.oyr..",
        ".......royor....", "....rrroyyor.r..", "...rooyyyoor....", "..rooyyyyor.....",
        ".dddddyyyor.....", ".dsssddyoor.....", "dsllssddor......", "dslssssdor......",
        "dsssdssdr.......", "dssssssd........", ".dsdssd.........", "..dddd.........."};

    /// One impact at `pos` after `delay` seconds; nothing headless.
    static void Fall(engine::World& world, engine::Vec2 pos, float delay);
    /// A main camera stands closer than 16 to the point.
    [[nodiscard]] static bool Near(const engine::World& world, engine::Vec2 pos);
    [[nodiscard]] static engine::SpritePtr RockSprite(engine::World& world);
    [[nodiscard]] static engine::SpritePtr CraterSprite(engine::World& world);
    /// The runner, if a fall has made it.
    [[nodiscard]] static MeteorFx* Runner(const engine::World& world);

    /// Falls started and not ended yet.
    [[nodiscard]] int FallsUnderWay() const { return fallsUnderWay; }

private:
    engine::Task FallRoutine(engine::Vec2 pos, float delay);
    void Impact(engine::Vec2 pos);

    int fallsUnderWay = 0;
};

}  // namespace game
