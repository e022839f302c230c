#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"

namespace engine {
class Object;
}

namespace game {

/// Shows and hides a panel: through its canvas group when it has one, else by its active state.
class UIToggleTarget final : public engine::Component {
public:
    engine::Handle<engine::Object> target;
    bool startHidden = true;

    void SetVisible(bool visible);
    void Toggle() { SetVisible(!IsVisible()); }
    /// With a canvas group: its alpha is above one half.
    [[nodiscard]] bool IsVisible() const;

    void Start() override;
};

}  // namespace game
