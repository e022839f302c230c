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

/// The client's unicorns of a unicorn rain. For each point: after its delay the warning ring,
/// then a rainbow-trailed unicorn diving horn first, its landing (pink puff, rainbow sparks, two
/// sounds, a rainbow shock wave, a shake when close) and the unicorn stuck head down, kicking,
/// until it fades. The component only hosts the routines, on one runner object "UnicornFx" per
/// client kept across scene loads. Nothing headless.
class UnicornFx final : public engine::Component {
public:
    static constexpr const char* RunnerName = "UnicornFx";
    static constexpr const char* ObjectName = "Unicorn";
    static constexpr const char* WaveName = "UnicornWave";
    static constexpr float FallSeconds = 0.6f;
    static constexpr engine::Vec2 FallFrom{3.5f, 8.0f};
    static constexpr float VisibleDistance = 16.0f;
    static constexpr float StuckSeconds = 2.2f;
    static constexpr float FadeSeconds = 0.4f;
    static constexpr float WaveSeconds = 0.45f;
    static constexpr float KickInterval = 0.11f;
    static constexpr int HiddenRows = 8;
    static constexpr int WaveTex = 96;
    static constexpr float WaveScale = 0.8666666f;
    static constexpr float WarningRadius = 1.3f;
    static constexpr float WarningSeconds = 1.5f;
    static constexpr float WarningLead = 0.9f;
    static constexpr float ShakeDistance = 5.0f;
    static constexpr int DiveOrder = 40;
    static constexpr int WaveOrder = 30;
    static constexpr engine::Color32 Pink{255, 138, 200, 255};
    static constexpr std::array<engine::Color32, 6> Rainbow{{{255, 107, 143, 255},
                                                             {255, 176, 74, 255},
                                                             {255, 228, 90, 255},
                                                             {125, 232, 138, 255},
                                                             {96, 210, 255, 255},
                                                             {170, 110, 255, 255}}};
    /// The picture turned on its side: each string a column from the left, its first character
    /// the column's bottom pixel.
    static constexpr std::array<std::string_view, 24> Rows{
        "...k..........................", "..kwkk...kkk..................", "...kwgk.kmpmk.................",
        "....kwgkmmphmk................", "....klwglmmmmkk...............", "...kllllllmcccck..............",
        "...klllepppcccck..............", "..klllleppppccyykkkk....kkk...", ".kllhllppppppyyyylllkkkkccck..",
        "..kllllphppppyyyyllllllccccck.", "...kkkkkkkppppyyplllllllcccck.", ".........kpppppppppppppppmmmmk",
        ".........kpppppppppppppppmmmmk", ".........kpppppppppppppppmmmmk", "..........kpppphhhhhhpppkmmmmk",
        ".........kpppphhhhhhhpppkyyyk.", ".........kppphhhhhhhkpppyyyyk.", "........kpppphhkkkhhkkpppyyyk.",
        ".......kppppkhhk.khhkkpppkkk..", ".......kpppkkhhk.khhkkpppk....", ".......kdddkkhhk.khhk.kdddk...",
        "......kddddk.kk...kk..kdddk...", ".......kkkk............kkk....", ".............................."};

    /// One unicorn at `pos` after `delay` seconds; nothing headless.
    static void Fall(engine::World& world, engine::Vec2 pos, float delay);
    /// A main camera stands closer than `distance` to the point.
    [[nodiscard]] static bool Near(const engine::World& world, engine::Vec2 pos, float distance);
    /// The colour of a picture character; none (transparent) for any other.
    [[nodiscard]] static engine::Color32 PixelColor(char character);
    /// The picture turned upright from `Rows`, without its first `hidden` rows.
    [[nodiscard]] static engine::SpritePtr BuildRotated(std::string_view name, int hidden, engine::Vec2 pivot);
    [[nodiscard]] static engine::SpritePtr FallSprite(engine::World& world);
    [[nodiscard]] static engine::SpritePtr StuckSprite(engine::World& world);
    [[nodiscard]] static engine::SpritePtr WaveSprite(engine::World& world);
    [[nodiscard]] static UnicornFx* Runner(const engine::World& world);

    /// Falls started and not ended yet.
    [[nodiscard]] int FallsUnderWay() const { return fallsUnderWay; }

private:
    engine::Task FallRoutine(engine::Vec2 pos, float delay);
    void Land(engine::Vec2 pos);
    engine::Task ShockWave(engine::Vec2 pos);

    int fallsUnderWay = 0;
};

}  // namespace game
