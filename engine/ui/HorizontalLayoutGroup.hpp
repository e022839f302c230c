/*
 * Lays children out in a row by making horizontal the base class's main axis.
 */
#pragma once

#include "engine/ui/HorizontalOrVerticalLayoutGroup.hpp"

namespace engine::ui {

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

}  // namespace engine::ui
