#pragma once

/// The two sides of automatic layout: elements report their sizes (children first), then
/// controllers set sizes and positions (parents first), horizontally before vertically.
namespace engine::ui {

class LayoutHash;

class ILayoutElement {
public:
    virtual ~ILayoutElement() = default;
    virtual void CalculateLayoutInputHorizontal() {}
    virtual void CalculateLayoutInputVertical() {}
    /// -1 means "no opinion" for every size.
    [[nodiscard]] virtual float MinWidth() const { return -1.0f; }
    [[nodiscard]] virtual float PreferredWidth() const { return -1.0f; }
    [[nodiscard]] virtual float FlexibleWidth() const { return -1.0f; }
    [[nodiscard]] virtual float MinHeight() const { return -1.0f; }
    [[nodiscard]] virtual float PreferredHeight() const { return -1.0f; }
    [[nodiscard]] virtual float FlexibleHeight() const { return -1.0f; }
    /// Of several elements on one object, the highest priority with an opinion wins.
    [[nodiscard]] virtual int LayoutPriority() const { return 0; }
    /// Adds every value the sizes above are computed from (fields, text, sprite), so that a
    /// change made straight to a field is seen and the tree laid out again.
    virtual void AddLayoutInputs(LayoutHash& hash) const = 0;
};

class ILayoutController {
public:
    virtual ~ILayoutController() = default;
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
    /// Adds every setting the sizes and positions it sets depend on (besides the elements').
    virtual void AddLayoutInputs(LayoutHash& hash) const = 0;
};

/// A controller that sizes its own object (runs before the object's other controllers).
class ILayoutSelfController : public ILayoutController {};

/// Objects a layout group leaves alone (a LayoutElement with ignoreLayout).
class ILayoutIgnorer {
public:
    virtual ~ILayoutIgnorer() = default;
    [[nodiscard]] virtual bool IgnoresLayout() const = 0;
    virtual void AddLayoutInputs(LayoutHash& hash) const = 0;
};

}  // namespace engine::ui
