#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/ui/Text.hpp"

namespace game {

/// The local player's kills in the current match; the text changes only with the number.
class UIKillCounter final : public engine::Component {
public:
    engine::Handle<engine::ui::Text> text;

    void Update() override;

private:
    int lastValue = -1;
};

}  // namespace game
