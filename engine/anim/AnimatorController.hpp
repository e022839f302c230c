#pragma once

#include <optional>
#include <string>
#include <vector>

namespace engine {

enum class AnimatorParameterType { Bool, Float, Int, Trigger };

struct AnimatorParameter {
    std::string name{};
    AnimatorParameterType type = AnimatorParameterType::Bool;
    float defaultValue = 0.0f;  ///< bools and triggers: non-zero is set
};

/// One test of a parameter. If/IfNot read bools and triggers; the comparisons read floats and ints.
struct AnimatorCondition {
    enum class Mode { If, IfNot, Greater, Less, Equals, NotEqual };
    std::string parameter{};
    Mode mode = Mode::If;
    float threshold = 0.0f;
};

/// A change of state when every condition holds. An empty `from` is an "any state" transition
/// (tried before the current state's own). With an exit time the transition waits for that
/// normalised time: on a looping state an exit time below 1 is met once in every loop, otherwise
/// it stays met once reached. Triggers named in the conditions are consumed when it fires.
struct AnimatorTransition {
    std::string from{};
    std::string to{};
    std::vector<AnimatorCondition> conditions{};
    std::optional<float> exitTime{};
    bool canTransitionToSelf = false;  ///< any-state transitions only
};

/// Raised when playback crosses its normalised time within the state.
struct AnimationEvent {
    float normalizedTime = 0.0f;
    std::string name{};
    std::string stringParameter{};
    float floatParameter = 0.0f;
    int intParameter = 0;
};

struct AnimatorState {
    std::string name{};
    std::string tag{};
    float length = 1.0f;  ///< seconds at speed 1
    bool isLooping = false;
    float speed = 1.0f;
    std::vector<AnimationEvent> events{};
};

/// A state machine definition, built in code and shared by every Animator that plays it.
struct AnimatorController {
    std::vector<AnimatorParameter> parameters{};
    std::vector<AnimatorState> states{};
    std::string defaultState{};  ///< empty: the first state
    std::vector<AnimatorTransition> transitions{};
};

}  // namespace engine
