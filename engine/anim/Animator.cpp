/*
 * Runs an animation state machine: each update turns the frame delta into normalized time, where
 * 1.0 is one pass through the state, raises the events passed on the way and then takes at most
 * one transition. The constructor first turns the names in the shared controller into indices, and
 * the setters fill the values that the transition conditions read. State changes go through Enter,
 * which raises stateEntries; Advance and RaiseEvents compare that counter to notice that an event
 * handler has switched state, and then drop the rest of their work.
 */
#include "engine/anim/Animator.hpp"

#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

constexpr double MinLength = 1e-4;          // a zero-length state still takes a little time
constexpr int MaxCrossingsPerEvent = 1000;  // one advance never raises an event more often
// Frame deltas add up in float: a mark counts as reached this close before it. Each advance covers
// (from + Epsilon, to + Epsilon], so consecutive advances neither miss nor repeat a mark.
constexpr double Epsilon = 1e-6;

const char* TypeName(AnimatorParameterType type) {
    switch (type) {
        case AnimatorParameterType::Bool:
            return "bool";
        case AnimatorParameterType::Float:
            return "float";
        case AnimatorParameterType::Int:
            return "int";
        case AnimatorParameterType::Trigger:
            return "trigger";
    }
    return "unknown";
}

/// The first loop index k (k >= 0) whose mark k + at lies after `lower` (or at it when inclusive).
double FirstCrossing(double at, double lower, bool isInclusive) {
    // Starts at or just before the answer, so the loop below takes very few steps. With at = 0.25
    // and lower = 2.5, floor(2.25) is 2, but 2.25 lies before 2.5, so the result is 3. A mark that
    // is still ahead in the first pass gives a negative floor, which is raised to 0.
    double loop = std::max(0.0, std::floor(lower - at));
    while (loop + at < lower || (!isInclusive && loop + at == lower)) loop += 1.0;
    return loop;
}

}  // namespace

Animator::Animator(std::shared_ptr<const AnimatorController> definition) : controller(std::move(definition)) {
    // An empty controller replaces null, so the other methods can use controller without testing
    // it.
    if (!controller) controller = std::make_shared<const AnimatorController>();
    Compile();
}

// values gets one entry per parameter in the same order, so one index serves both lists.
// Transitions keep their order of definition, which is also their priority in TryTransition.
void Animator::Compile() {
    for (const AnimatorParameter& parameter : controller->parameters) {
        values.push_back({parameter.type, parameter.defaultValue});
    }
    for (const AnimatorTransition& definition : controller->transitions) {
        // -1 stands for a transition from any state. StateIndex also returns -1 for an unknown
        // name, so the test below looks at the text again; otherwise a misspelt state would turn
        // into "any state".
        const int from = definition.from.empty() ? -1 : StateIndex(definition.from);
        const int to = StateIndex(definition.to);
        if (to < 0 || (from < 0 && !definition.from.empty())) {
            log::Error("anim", "transition with unknown state from={} to={} dropped", definition.from, definition.to);
            continue;
        }
        Transition transition{from, to, {}, definition.exitTime, definition.canTransitionToSelf};
        bool isUsable = true;
        for (const AnimatorCondition& condition : definition.conditions) {
            const auto found = std::find_if(controller->parameters.begin(), controller->parameters.end(),
                                            [&](const AnimatorParameter& p) { return p.name == condition.parameter; });
            if (found == controller->parameters.end()) {
                log::Error("anim", "transition to={} tests unknown parameter={}, dropped", definition.to,
                           condition.parameter);
                // The whole transition goes, not just this condition, because with one test fewer
                // it would fire too easily.
                isUsable = false;
                break;
            }
            transition.conditions.push_back(
                {static_cast<int>(found - controller->parameters.begin()), condition.mode, condition.threshold});
        }
        if (isUsable) transitions.push_back(std::move(transition));
    }
    // Without states there is nothing to enter, and the constructor ends here.
    if (controller->states.empty()) return;
    int start = controller->defaultState.empty() ? 0 : StateIndex(controller->defaultState);
    if (start < 0) {
        log::Error("anim", "unknown default state={}, starting in the first", controller->defaultState);
        start = 0;
    }
    Enter(start, 0.0);
}

// Returns -1 for an unknown name; if two states share a name, the first one is used.
int Animator::StateIndex(std::string_view name) const {
    const auto& states = controller->states;
    const auto found =
        std::find_if(states.begin(), states.end(), [&](const AnimatorState& s) { return s.name == name; });
    return found == states.end() ? -1 : static_cast<int>(found - states.begin());
}

// The first parameter with this name decides: if its type differs, the search stops and the result
// is -1.
int Animator::ParameterIndex(std::string_view name, AnimatorParameterType expected) const {
    const auto& parameters = controller->parameters;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i].name != name) continue;
        if (parameters[i].type == expected) return static_cast<int>(i);
        break;
    }
    // Warns once per name, so a call made every frame does not flood the log. The type is not part
    // of the key: after a warning from SetBool("x"), a failing GetInteger("x") is silent.
    if (!reportedNames.contains(name)) {
        reportedNames.emplace(name);
        log::Warn("anim", "no {} parameter name={}", TypeName(expected), name);
    }
    return -1;
}

// Every type is stored as a double, which holds any int or float exactly. An unknown name or a
// wrong type changes nothing.
void Animator::Set(std::string_view name, AnimatorParameterType type, double number) {
    if (const int index = ParameterIndex(name, type); index >= 0)
        values[static_cast<std::size_t>(index)].number = number;
}

// A failed lookup reads as 0, which GetBool turns into false.
double Animator::Get(std::string_view name, AnimatorParameterType type) const {
    const int index = ParameterIndex(name, type);
    return index >= 0 ? values[static_cast<std::size_t>(index)].number : 0.0;
}

void Animator::SetBool(std::string_view name, bool value) { Set(name, AnimatorParameterType::Bool, value ? 1.0 : 0.0); }
bool Animator::GetBool(std::string_view name) const { return Get(name, AnimatorParameterType::Bool) != 0.0; }
void Animator::SetFloat(std::string_view name, float value) { Set(name, AnimatorParameterType::Float, value); }
float Animator::GetFloat(std::string_view name) const {
    return static_cast<float>(Get(name, AnimatorParameterType::Float));
}
void Animator::SetInteger(std::string_view name, int value) { Set(name, AnimatorParameterType::Int, value); }
int Animator::GetInteger(std::string_view name) const {
    return static_cast<int>(Get(name, AnimatorParameterType::Int));
}
// The trigger stays set until a transition that tests it is taken or ResetTrigger is called, so it
// may wait over many frames.
void Animator::SetTrigger(std::string_view name) { Set(name, AnimatorParameterType::Trigger, 1.0); }
void Animator::ResetTrigger(std::string_view name) { Set(name, AnimatorParameterType::Trigger, 0.0); }

bool Animator::IsInState(std::string_view stateName) const {
    return current >= 0 && controller->states[static_cast<std::size_t>(current)].name == stateName;
}

bool Animator::IsTag(std::string_view tag) const {
    return current >= 0 && controller->states[static_cast<std::size_t>(current)].tag == tag;
}

const std::string& Animator::StateName() const {
    return current >= 0 ? controller->states[static_cast<std::size_t>(current)].name : noState;
}

// Jumps without looking at transitions or conditions and leaves triggers set. Playing the current
// state restarts it, and a negative start time becomes 0.
bool Animator::Play(std::string_view stateName, float startNormalizedTime) {
    const int state = StateIndex(stateName);
    if (state < 0) {
        log::Warn("anim", "play of unknown state={}", stateName);
        return false;
    }
    Enter(state, std::max(0.0f, startNormalizedTime));
    return true;
}

void Animator::Update() { Advance(GetWorld().GetTime().deltaTime); }

void Animator::Advance(float deltaSeconds) {
    if (current < 0) return;
    const AnimatorState& state = controller->states[static_cast<std::size_t>(current)];
    // Negative deltas and state speeds count as 0. A negative speed makes the step negative, which
    // the next test treats as standing still, so time does not run backwards.
    const double step = static_cast<double>(std::max(deltaSeconds, 0.0f)) * speed * std::max(state.speed, 0.0f);
    const double from = normalizedTime;
    if (step <= 0.0) {
        // Conditions can still cause a transition while time stands still. No events are raised
        // and hasAdvancedInState is left alone, so an event at the start mark is not lost.
        TryTransition(from, from);
        return;
    }
    // With a length of 0.5 s, a step of 0.02 s adds 0.04. The sum is not wrapped at 1, so 2.25
    // means a quarter of the way through the third pass.
    const double to = from + step / std::max(static_cast<double>(state.length), MinLength);
    // Stored before the events are raised, since a handler may call Play; storing it later would
    // overwrite the start time set by Enter.
    normalizedTime = to;
    const bool isFirstAdvance = !hasAdvancedInState;
    hasAdvancedInState = true;
    // A counter is compared rather than current, because a handler may enter the same state again.
    const std::uint64_t entries = stateEntries;
    RaiseEvents(from, to, isFirstAdvance);
    // If a handler switched state, from and to belong to the old state and must not be tested
    // against the new one.
    if (entries == stateEntries) TryTransition(from, to);
}

void Animator::RaiseEvents(double from, double to, bool includeFrom) {
    const AnimatorState& state = controller->states[static_cast<std::size_t>(current)];
    struct Crossing {
        double at;
        std::size_t event;
    };
    std::vector<Crossing> crossings;
    // The first advance in a state includes its start, so an event at 0.0 is raised on entry;
    // later advances leave out the mark where the previous one ended.
    const double lower = includeFrom ? from : from + Epsilon;
    const double upper = to + Epsilon;
    for (std::size_t i = 0; i < state.events.size(); ++i) {
        const double at = state.events[i].normalizedTime;
        // Without looping, a mark is passed at most once per entry, although time goes on beyond
        // 1.
        if (!state.isLooping) {
            if ((at > lower || (includeFrom && at == lower)) && at <= upper) crossings.push_back({at, i});
            continue;
        }
        // Going from 0.98 to 1.02 with an event at 0.0, the first crossing is loop 1, so the event
        // is raised at 1.0. A long step adds one entry per pass.
        double loop = FirstCrossing(at, lower, includeFrom);
        for (int count = 0; loop + at <= upper && count < MaxCrossingsPerEvent; ++count, loop += 1.0) {
            crossings.push_back({loop + at, i});
        }
    }
    // Entries were gathered event by event, so they need sorting by time. From 0.5 to 1.6, an
    // event at 0.1 is passed at 1.1, after one at 0.8. The stable sort keeps the order of
    // definition for equal times.
    std::stable_sort(crossings.begin(), crossings.end(),
                     [](const Crossing& a, const Crossing& b) { return a.at < b.at; });
    const std::uint64_t entries = stateEntries;
    for (const Crossing& crossing : crossings) {
        animationEvent.Invoke(state.events[crossing.event]);
        if (entries != stateEntries) return;  // a handler changed the state
    }
}

bool Animator::IsExitTimeMet(const Transition& transition, double from, double to) const {
    if (!transition.exitTime) return true;
    const double exitTime = *transition.exitTime;
    const bool isLooping = controller->states[static_cast<std::size_t>(current)].isLooping;
    // Here the exit time counts from entry and stays met once reached: 2.5 on a looping state
    // means after two and a half passes.
    if (!isLooping || exitTime >= 1.0) return to + Epsilon >= exitTime;
    if (to <= from) return false;
    // Below 1 on a looping state, the mark must be passed during this very advance, and each pass
    // offers a new chance. With exit time 0.75, going from 1.7 to 1.8 passes 1.75 and is met; from
    // 1.8 to 1.9 the next mark is 2.75 and it is not.
    return FirstCrossing(exitTime, from + Epsilon, false) + exitTime <= to + Epsilon;
}

bool Animator::AreConditionsMet(const Transition& transition) const {
    using Mode = AnimatorCondition::Mode;
    // An empty list counts as met, so a transition without conditions depends on its exit time
    // alone, or fires on the first try if it has none.
    return std::all_of(transition.conditions.begin(), transition.conditions.end(), [&](const Condition& condition) {
        const double value = values[static_cast<std::size_t>(condition.parameter)].number;
        switch (condition.mode) {
            case Mode::If:
                return value != 0.0;
            case Mode::IfNot:
                return value == 0.0;
            case Mode::Greater:
                return value > condition.threshold;
            case Mode::Less:
                return value < condition.threshold;
            case Mode::Equals:
                return value == condition.threshold;
            case Mode::NotEqual:
                return value != condition.threshold;
        }
        return false;
    });
}

void Animator::TryTransition(double from, double to) {
    // Transitions from any state are all tried before those of the current state; within each
    // round the first match wins.
    for (const bool isAnyState : {true, false}) {
        for (const Transition& transition : transitions) {
            if ((transition.from < 0) != isAnyState || (!isAnyState && transition.from != current)) continue;
            // Without this, a condition that stays true would restart the state on each update.
            if (isAnyState && transition.to == current && !transition.canTransitionToSelf) continue;
            if (!IsExitTimeMet(transition, from, to) || !AreConditionsMet(transition)) continue;
            for (const Condition& condition : transition.conditions) {
                Value& value = values[static_cast<std::size_t>(condition.parameter)];
                // Only triggers tested by the transition being taken are used up; others stay set
                // for a later one.
                if (value.type == AnimatorParameterType::Trigger) value.number = 0.0;
            }
            // The new state starts at 0, so time left over from the old state is dropped: leaving
            // at 1.02 does not carry 0.02 across.
            Enter(transition.to, 0.0);
            return;
        }
    }
}

// Entering the current state again also raises the counter and makes the next advance count as the
// first, so events at the start are raised again.
void Animator::Enter(int state, double startNormalizedTime) {
    current = state;
    normalizedTime = startNormalizedTime;
    hasAdvancedInState = false;
    ++stateEntries;
}

}  // namespace engine
