/*
 * Holds fixed layout sizes for one object and answers the layout queries straight from its fields,
 * with nothing to calculate. Layout code reads the sizes through ILayoutElement and asks
 * ILayoutIgnorer whether to skip the object. The fields may be written directly, because
 * AddLayoutInputs hashes their current values and so exposes a change.
 */
#pragma once

#include "engine/core/Component.hpp"
#include "engine/ui/LayoutHash.hpp"
#include "engine/ui/LayoutInterfaces.hpp"

namespace engine::ui {

/// Overrides the sizes a layout group reads for its object; -1 leaves a size to the object's
/// other elements (text, image, a nested group).
class LayoutElement : public Component, public ILayoutElement, public ILayoutIgnorer {
public:
    bool ignoreLayout = false;
    float minWidth = -1.0f;
    float minHeight = -1.0f;
    float preferredWidth = -1.0f;
    float preferredHeight = -1.0f;
    float flexibleWidth = -1.0f;
    float flexibleHeight = -1.0f;
    // One above the interface's default of 0, so a size set here beats elements that keep that
    // default.
    int layoutPriority = 1;

    [[nodiscard]] float MinWidth() const override { return minWidth; }
    [[nodiscard]] float PreferredWidth() const override { return preferredWidth; }
    [[nodiscard]] float FlexibleWidth() const override { return flexibleWidth; }
    [[nodiscard]] float MinHeight() const override { return minHeight; }
    [[nodiscard]] float PreferredHeight() const override { return preferredHeight; }
    [[nodiscard]] float FlexibleHeight() const override { return flexibleHeight; }
    [[nodiscard]] int LayoutPriority() const override { return layoutPriority; }
    [[nodiscard]] bool IgnoresLayout() const override { return ignoreLayout; }
    // A field added to this class must be hashed here too, or LayoutSnapshot will not see it
    // change.
    void AddLayoutInputs(LayoutHash& hash) const override {
        hash.Add(ignoreLayout).Add(minWidth).Add(minHeight).Add(preferredWidth).Add(preferredHeight);
        hash.Add(flexibleWidth).Add(flexibleHeight).Add(layoutPriority);
    }
};

}  // namespace engine::ui
