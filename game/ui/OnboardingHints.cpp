#include "game/ui/OnboardingHints.hpp"

#include "game/ui/SceneInstance.hpp"

namespace game {

void OnboardingHints::Awake() { SceneInstance<OnboardingHints>::Set(*this); }

OnboardingHints* OnboardingHints::Instance(const engine::World& world) {
    return SceneInstance<OnboardingHints>::Get(world);
}

bool OnboardingHints::FredPending(const engine::World& world) {
    const OnboardingHints* hints = Instance(world);
    return hints && !hints->fredVisited;
}

}  // namespace game
