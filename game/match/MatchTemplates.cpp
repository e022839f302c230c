/*
 * Builds the start platform as a networked template and registers it, together with the arena
 * trees, in a world. The platform gets its identity, an animator and its behaviour, plus a child
 * object that carries the picture. The picture is drawn from rows of letters and a palette, and
 * the animator takes it from idle through lowering to lowered.
 */
#include "game/match/MatchTemplates.hpp"

#include "engine/anim/Animator.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkManager.hpp"

#include "game/drop_loot/LootKit.hpp"
#include "game/match/ArenaTrees.hpp"
#include "game/match/StartPlatform.hpp"

#include <map>
#include <memory>
#include <string_view>
#include <vector>

namespace game {
namespace {

constexpr int PlatformOrder = -32050;

// A round stone slab, lit from the top left.
const std::vector<std::string_view> PlatformRows{
    "....aaaaaaaaaaaaaaaaaaaaaaaa....",
    "..aabbbbbbbbbbbbbbbbbbbbbbbbaa..",
    ".abbbbccccccccccccccccccccbbbba.",
    "abbbccccccccccccccccccccccccbbba",
    "abbccccccccccccccccccccccccccbba",
    "abbccccccccccccccccccccccccccdda",
    "abbbccccccccccccccccccccccccddda",
    ".addddccccccccccccccccccccdddda.",
    "..aaddddddddddddddddddddddddaa..",
    "....aaaaaaaaaaaaaaaaaaaaaaaa....",
    "....eeeeeeeeeeeeeeeeeeeeeeee....",
    "......eeeeeeeeeeeeeeeeeeee......",
};

// Each letter used in PlatformRows needs an entry here; the dot has none. Only 'e', found in the
// two bottom rows, is translucent.
const std::map<char, engine::Color32> PlatformPalette{
    {'a', {46, 40, 52, 255}},
    {'b', {150, 146, 160, 255}},
    {'c', {116, 112, 128, 255}},
    {'d', {84, 80, 96, 255}},
    {'e', {30, 26, 34, 120}},
};

// Built on the first call and then shared by all platforms, which is possible because it is
// constant. The trigger leads from Idle to the lowering state, which lasts LoweringSeconds, raises
// OnAnimationFinished at its very end and passes to the lowered state without a further condition.
std::shared_ptr<const engine::AnimatorController> LoweringController() {
    static const auto controller = std::make_shared<const engine::AnimatorController>(engine::AnimatorController{
        .parameters = {{.name = StartPlatform::StartTrigger, .type = engine::AnimatorParameterType::Trigger}},
        .states = {{.name = "Idle", .isLooping = true},
                   {.name = StartPlatform::LoweringState,
                    .length = StartPlatform::LoweringSeconds,
                    .events = {{.normalizedTime = 1.0f, .name = "OnAnimationFinished"}}},
                   {.name = StartPlatform::LoweredState, .isLooping = true}},
        .defaultState = "Idle",
        .transitions = {{.from = "Idle",
                         .to = StartPlatform::LoweringState,
                         .conditions = {{.parameter = StartPlatform::StartTrigger}}},
                        {.from = StartPlatform::LoweringState, .to = StartPlatform::LoweredState, .exitTime = 1.0f}},
    });
    return controller;
}

}  // namespace

// Must run before anything instantiates a platform by name in this world, because the name is tied
// to its builder here.
void MatchTemplates::Register(engine::World& world) {
    net::RegisterNetworkTemplate(world, StartPlatformName, &MatchTemplates::BuildStartPlatform);
    ArenaTrees::Register(world);
}

void MatchTemplates::BuildStartPlatform(engine::Object& platform) {
    engine::World& world = platform.GetWorld();
    platform.Add<net::NetworkIdentity>();
    platform.Add<engine::Animator>(LoweringController());
    platform.Add<StartPlatform>();
    // The renderer sits on a child named by StartPlatform's own constant, so the picture is a
    // separate object from the networked root.
    auto& look = world.CreateObject(StartPlatform::LookName, &platform).Add<engine::SpriteRenderer>();
    // On the ground, above the arena's floor (Default −32100) and below the volcano's lava.
    look.SetSortingLayerName("Default");
    look.sortingOrder = PlatformOrder;
    // The child and its renderer exist even when headless, so the object has the same structure
    // everywhere; only building the image is skipped.
    if (LootKit::Headless(world)) return;
    look.sprite = engine::SpriteFromRows(PlatformRows, PlatformPalette, "start_platform");
}

}  // namespace game
