#pragma once

#include "engine/anim/AnimatorController.hpp"
#include "engine/core/Component.hpp"
#include "engine/core/Event.hpp"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Plays an AnimatorController without any rendering: parameters, states, transitions (taken
/// at once, no blending), normalised time and animation events. Advances in Update by the
/// World's scaled delta times its own speed and the state's speed. Normalised time keeps growing
/// past 1 (a looping state's loop count is its integer part). Speed 0 (hit stop) freezes time and
/// events; transitions on conditions are still taken.
class Animator : public Component {
public:
    explicit Animator(std::shared_ptr<const AnimatorController> controller);

    // Parameters; an unknown name is logged once and ignored.
    void SetBool(std::string_view name, bool value);
    [[nodiscard]] bool GetBool(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    [[nodiscard]] float GetFloat(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    [[nodiscard]] int GetInteger(std::string_view name) const;
    /// Stays set until a transition that tests it fires, or ResetTrigger.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);

    [[nodiscard]] float Speed() const { return speed; }
    /// Negative speeds read as 0.
    void SetSpeed(float newSpeed) { speed = newSpeed < 0.0f ? 0.0f : newSpeed; }

    // Current state
    [[nodiscard]] bool IsInState(std::string_view stateName) const;
    [[nodiscard]] bool IsTag(std::string_view tag) const;
    [[nodiscard]] const std::string& StateName() const;
    [[nodiscard]] float NormalizedTime() const { return static_cast<float>(normalizedTime); }
    /// Jumps to a state at a normalised time; false for an unknown state.
    bool Play(std::string_view stateName, float startNormalizedTime = 0.0f);

    /// Advances playback by deltaSeconds of game time (Update passes the scaled frame delta).
    void Advance(float deltaSeconds);
    void Update() override;

    /// Raised for each animation event crossed, once per crossing, in time order.
    Event<const AnimationEvent&> animationEvent;

private:
    struct Condition {
        int parameter;
        AnimatorCondition::Mode mode;
        float threshold;
    };
    struct Transition {
        int from;  // -1: any state
        int to;
        std::vector<Condition> conditions;
        std::optional<float> exitTime;
        bool canTransitionToSelf;
    };
    struct Value {
        AnimatorParameterType type;
        double number;
    };

    void Compile();
    [[nodiscard]] int StateIndex(std::string_view name) const;
    [[nodiscard]] int ParameterIndex(std::string_view name, AnimatorParameterType expected) const;
    void Set(std::string_view name, AnimatorParameterType type, double number);
    [[nodiscard]] double Get(std::string_view name, AnimatorParameterType type) const;
    void RaiseEvents(double from, double to, bool includeFrom);
    [[nodiscard]] bool IsExitTimeMet(const Transition& transition, double from, double to) const;
    [[nodiscard]] bool AreConditionsMet(const Transition& transition) const;
    void TryTransition(double from, double to);
    void Enter(int state, double startNormalizedTime);

    std::shared_ptr<const AnimatorController> controller;
    std::vector<Transition> transitions;
    std::vector<Value> values;
    int current = -1;
    double normalizedTime = 0.0;  // double: it keeps growing over many loops
    float speed = 1.0f;
    std::uint64_t stateEntries = 0;  // changes whenever a state is entered
    bool hasAdvancedInState = false;
    mutable std::set<std::string, std::less<>> reportedNames;
    std::string noState;
};

}  // namespace engine
