#pragma once

#include "engine/core/Component.hpp"

namespace engine {
class Object;
}

namespace engine::ui {

/// Alpha, pointer blocking and interactivity for a whole subtree. Nested groups combine
/// (alpha multiplies, the flags must all allow) up to a group that ignores its parents.
class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    struct Effect {
        float alpha = 1.0f;
        bool isInteractable = true;
        bool isBlockingRaycasts = true;
    };
    /// What the groups at and above the object do to it.
    [[nodiscard]] static Effect EffectOn(const Object& object);
};

}  // namespace engine::ui
