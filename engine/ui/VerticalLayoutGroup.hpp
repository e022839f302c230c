/*
 * Fixes the base class's constructor flag to true and adds nothing else.
 */
#pragma once

#include "engine/ui/HorizontalOrVerticalLayoutGroup.hpp"

namespace engine::ui {

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

}  // namespace engine::ui
