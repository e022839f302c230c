#pragma once

#include "engine/core/Handle.hpp"

#include <vector>

namespace engine {
class World;
namespace ui {
class InputField;
class RectTransform;
}  // namespace ui
}  // namespace engine

namespace game {

/// Lifts the panel of the focused text field above the phone's on-screen keyboard. Windows
/// register their fields with the panel to lift and the part that must stay visible; the rules
/// are kept per World, before the avoider exists and on any platform.
class KeyboardAvoider {
public:
    struct Rule {
        engine::Handle<engine::ui::InputField> field;
        engine::Handle<engine::ui::RectTransform> move;
        engine::Handle<engine::ui::RectTransform> keepVisible;
    };

    /// Stores (or replaces) the rule of the field.
    static void Register(engine::ui::InputField& field, engine::ui::RectTransform* move,
                         engine::ui::RectTransform* keepVisible);
    /// The field's rule, or none.
    [[nodiscard]] static const Rule* RuleFor(const engine::ui::InputField& field);
};

/// The registered rules of one World.
struct KeyboardRules {
    std::vector<KeyboardAvoider::Rule> rules;
};

}  // namespace game
