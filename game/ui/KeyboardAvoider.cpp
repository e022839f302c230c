#include "game/ui/KeyboardAvoider.hpp"

#include "engine/core/World.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/RectTransform.hpp"

#include <algorithm>

namespace game {

void KeyboardAvoider::Register(engine::ui::InputField& field, engine::ui::RectTransform* move,
                               engine::ui::RectTransform* keepVisible) {
    auto& rules = field.GetWorld().Service<KeyboardRules>().rules;
    std::erase_if(rules, [&field](const Rule& rule) { return !rule.field || rule.field.Get() == &field; });
    rules.push_back({.field = field, .move = move, .keepVisible = keepVisible});
}

const KeyboardAvoider::Rule* KeyboardAvoider::RuleFor(const engine::ui::InputField& field) {
    const auto* kept = field.GetWorld().FindService<KeyboardRules>();
    if (!kept) return nullptr;
    const auto found = std::find_if(kept->rules.begin(), kept->rules.end(),
                                    [&field](const Rule& rule) { return rule.field.Get() == &field; });
    return found != kept->rules.end() ? &*found : nullptr;
}

}  // namespace game
