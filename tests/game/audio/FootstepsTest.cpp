#include "game/audio/Footsteps.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using game::Footsteps;
using game::StepSubject;

constexpr float Frame = 0.017f;

/// Walks `frames` frames at `perFrame` units a frame along x and lists the sounds by frame.
std::vector<std::pair<int, std::string>> Walk(StepSubject subject, float perFrame, int frames) {
    Footsteps steps;
    (void)steps.Advance(subject, Frame);  // the first frame measures from the origin
    std::vector<std::pair<int, std::string>> sounds;
    for (int frame = 1; frame <= frames; ++frame) {
        subject.position.x += perFrame;
        if (const auto sound = steps.Advance(subject, Frame)) sounds.emplace_back(frame, std::string(sound->name));
    }
    return sounds;
}

TEST(Footsteps, WalkingInTheLobbyStepsOnWoodEveryStepInterval) {
    StepSubject lobby{{5.0f, 0.0f, 0.0f}, true, false, std::nullopt};
    const auto sounds = Walk(lobby, 0.05f, 60);
    // First step 0.15 s after moving (frame 9 at 0.017 s a frame), then every 0.3 s (18 frames).
    const std::vector<std::pair<int, std::string>> expected{{9, "step_wood"}, {27, "step_wood"}, {45, "step_wood"}};
    EXPECT_EQ(sounds, expected);
}

TEST(Footsteps, NoStepsWhenStillTooSlowDeadTeleportingOrWithoutALobbyRecord) {
    struct Case {
        const char* what;
        StepSubject subject;
        float perFrame;
    };
    const Case cases[] = {
        {"standing still", {{5, 0, 0}, true, false, std::nullopt}, 0.0f},
        {"creeping", {{5, 0, 0}, true, false, std::nullopt}, 0.003f},
        {"dead in a match", {{5, 0, 0}, true, true, false}, 0.05f},
        {"teleporting", {{5, 0, 0}, true, false, std::nullopt}, 1.0f},
        {"no lobby record", {{5, 0, 0}, false, false, std::nullopt}, 0.05f},
    };
    for (const Case& c : cases) EXPECT_TRUE(Walk(c.subject, c.perFrame, 60).empty()) << c.what;
}

TEST(Footsteps, InAMatchALivingPlayerOrOneWithoutHealthStepsOnStone) {
    for (const std::optional<bool> alive : {std::optional<bool>(true), std::optional<bool>()}) {
        const auto sounds = Walk({{5, 0, 0}, true, true, alive}, 0.05f, 10);
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_EQ(sounds[0].second, "step");
    }
}

TEST(Footsteps, WithoutALocalPlayerNothingIsMeasured) {
    Footsteps steps;
    StepSubject subject{{0.01f, 0, 0}, true, false, std::nullopt};
    EXPECT_FALSE(steps.Advance(std::nullopt, Frame));
    EXPECT_EQ(steps.StepTimer(), 0.0f);
    // The last position is still the origin and the timer still 0: a 0.01 move steps at once.
    const auto sound = steps.Advance(subject, Frame);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->name, "step_wood");
    EXPECT_FLOAT_EQ(steps.StepTimer(), Footsteps::StepInterval);
}

}  // namespace
