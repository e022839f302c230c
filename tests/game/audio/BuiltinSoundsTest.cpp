/*
 * Checks that the built-in sounds cover the names listed here, with no asset files to fall back
 * on. Each test registers the sounds in a fresh World and fetches clips by name through GameAudio,
 * then inspects their samples.
 */
#include "engine/assets/Assets.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"

#include "game/audio/BuiltinSounds.hpp"
#include "game/audio/GameAudio.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string_view>

namespace {

using game::GameAudio;

// Every name the client plays that no other bank synthesises.
constexpr std::string_view PlayedNames[] = {
    "ui_open",       "ui_close",
    "inv_close",     "equip",
    "swing",         "hit",
    "crit",          "miss",
    "heal",          "hurt",
    "death",         "dodge",
    "level_up",      "skill_up",
    "zone_alert",    "cyclops_stomp",
    "monster_alert", "countdown_tick",
    "countdown_go",  "victory",
    "gameover",      "step",
    "pickup_common", "pickup_rare",
    "pickup_epic",   "pickup_legendary",
    "place_turret",  "place_healer",
};

std::unique_ptr<engine::World> WorldWithoutAssets() {
    auto world = std::make_unique<engine::World>();
    // Points Assets at a folder that nothing here creates, so a clip that is found must come from
    // the registered recipes.
    world->SetService(std::make_unique<engine::Assets>(std::filesystem::temp_directory_path() / "qv-no-assets"));
    return world;
}

TEST(BuiltinSounds, EveryPlayedNameHasAnAudibleMonoClipWithoutAnyAsset) {
    // Created before Register, so that messages from registration and from every lookup are both
    // captured.
    engine::log::CaptureSink log;
    auto world = WorldWithoutAssets();
    game::BuiltinSounds::Register(*world);
    for (std::string_view name : PlayedNames) {
        const auto clip = GameAudio::Clip(*world, name);
        ASSERT_NE(clip, nullptr) << name;
        EXPECT_EQ(clip->Channels(), 1) << name;
        EXPECT_EQ(clip->SampleRate(), 22050) << name;
        float peak = 0.0f;
        for (float sample : clip->Samples()) peak = std::max(peak, std::fabs(sample));
        // The lower bound rejects a clip that is silent or nearly so, the upper one a clip that
        // would exceed full scale.
        EXPECT_GT(peak, 0.2f) << name;
        EXPECT_LE(peak, 1.0f) << name;
    }
    EXPECT_FALSE(log.Contains("Sound fehlt"));
    // All 28 listed names resolved above, so equal counts leave no recipe unlisted. A new recipe
    // needs its name added to PlayedNames.
    EXPECT_EQ(game::BuiltinSounds::Recipes().size(), std::size(PlayedNames));
}

TEST(BuiltinSounds, AreTheSameOnEveryRun) {
    auto first = WorldWithoutAssets();
    auto second = WorldWithoutAssets();
    game::BuiltinSounds::Register(*first);
    game::BuiltinSounds::Register(*second);
    for (std::string_view name : {std::string_view("hit"), std::string_view("cyclops_stomp")}) {
        const auto a = GameAudio::Clip(*first, name);
        const auto b = GameAudio::Clip(*second, name);
        ASSERT_TRUE(a && b);
        // Different objects prove that each World made its own clip, so the equal samples below
        // come from repeatable synthesis and not from sharing.
        EXPECT_NE(a, b);
        EXPECT_TRUE(std::equal(a->Samples().begin(), a->Samples().end(), b->Samples().begin(), b->Samples().end()));
    }
}

}  // namespace
