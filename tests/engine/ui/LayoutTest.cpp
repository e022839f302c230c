/*
 * Checks where layout groups, size fitters, texts and images put and size their rectangles, and
 * when a canvas lays out again. Tests build a small tree under the canvas, run a layout and
 * compare each child with a box measured from its parent's top-left corner. Expected numbers are
 * worked out from padding, spacing, minimum, preferred and flexible sizes. The last two tests
 * cover change detection: the first shows that a change reaches the next layout, the other that a
 * layout with nothing changed does no work.
 */
#include "engine/render/Sprite.hpp"
#include "engine/ui/ContentSizeFitter.hpp"
#include "engine/ui/GridLayoutGroup.hpp"
#include "engine/ui/HorizontalLayoutGroup.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/LayoutElement.hpp"
#include "engine/ui/LayoutHash.hpp"
#include "engine/ui/LayoutInterfaces.hpp"
#include "engine/ui/LayoutRebuilder.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/VerticalLayoutGroup.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "UiFixture.hpp"

using engine::Vec2;
using engine::ui::LayoutElement;
using engine::ui::RectTransform;

namespace {

constexpr float Tolerance = 1e-3f;

// Left and top edge of a child, from its parent's top-left corner, and its size.
struct Box {
    float left;
    float top;
    float width;
    float height;
};

// Corner 1 is the top-left one. World y grows upwards, so top is parent minus child, which makes
// it positive downwards. Corner distances include the canvas scale and are divided by it, while
// Size() is already in local units. The child must have a parent with a RectTransform, since the
// pointer is used unchecked.
Box BoxOf(const RectTransform& child) {
    const auto corners = child.WorldCorners();
    const auto parentCorners = child.ParentRectTransform()->WorldCorners();
    const float scale = child.GetObject().Parent()->LossyScale().x;
    return {(corners[1].x - parentCorners[1].x) / scale, (parentCorners[1].y - corners[1].y) / scale, child.Size().x,
            child.Size().y};
}

// Each edge is checked on its own and tagged with the object's name, so a failure tells which
// child and which side is off.
void ExpectBox(const RectTransform& child, Box expected) {
    const Box actual = BoxOf(child);
    EXPECT_NEAR(actual.left, expected.left, Tolerance) << child.GetObject().Name();
    EXPECT_NEAR(actual.top, expected.top, Tolerance) << child.GetObject().Name();
    EXPECT_NEAR(actual.width, expected.width, Tolerance) << child.GetObject().Name();
    EXPECT_NEAR(actual.height, expected.height, Tolerance) << child.GetObject().Name();
}

}  // namespace

class LayoutTest : public uitest::UiFixture {
protected:
    // Each Vec2 holds width in x and height in y. A flexible value of -1 leaves that axis unset,
    // so the element asks for no share of spare space there.
    RectTransform& Element(const std::string& name, engine::Object& parent, Vec2 min, Vec2 preferred, Vec2 flexible) {
        engine::Object& object = Child(name, &parent);
        auto& element = object.Add<LayoutElement>();
        element.minWidth = min.x;
        element.minHeight = min.y;
        element.preferredWidth = preferred.x;
        element.preferredHeight = preferred.y;
        element.flexibleWidth = flexible.x;
        element.flexibleHeight = flexible.y;
        return *object.Get<RectTransform>();
    }
};

TEST_F(LayoutTest, VerticalGroupStacksWithPaddingSpacingAndExpandedWidth) {
    RectTransform& panel = Placed("Panel", {0.0f, 1.0f}, {0.0f, 0.0f}, {200.0f, 300.0f});
    auto& group = panel.GetObject().Add<engine::ui::VerticalLayoutGroup>();
    // The order is left, right, top, bottom: the children start at x 4 and y 8, and their width is
    // 200 - 4 - 6 = 190.
    group.padding = {4, 6, 8, 2};
    group.spacing = 3.0f;
    // Without this the 237 units of spare height would be shared out and the children would not
    // keep their preferred heights.
    group.childForceExpandHeight = false;
    RectTransform& first = Element("First", panel.GetObject(), {0.0f, 10.0f}, {50.0f, 20.0f}, {-1.0f, -1.0f});
    RectTransform& second = Element("Second", panel.GetObject(), {0.0f, 10.0f}, {80.0f, 30.0f}, {-1.0f, -1.0f});
    RectTransform& ignored = Element("Ignored", panel.GetObject(), {0.0f, 0.0f}, {10.0f, 10.0f}, {-1.0f, -1.0f});
    // An ignored child takes no slot and adds no spacing, so the preferred height below stays at
    // 63.
    ignored.GetObject().Get<LayoutElement>()->ignoreLayout = true;
    Layout();

    ExpectBox(first, {4.0f, 8.0f, 190.0f, 20.0f});
    // The top is 8 of padding + 20 for the first child + 3 of spacing = 31.
    ExpectBox(second, {4.0f, 31.0f, 190.0f, 30.0f});
    EXPECT_NEAR(group.PreferredHeight(), 8.0f + 20.0f + 3.0f + 30.0f + 2.0f, Tolerance);
    // Across the stacking axis the widest child counts, not the sum: 80 plus 4 + 6 of padding.
    EXPECT_NEAR(group.PreferredWidth(), 80.0f + 10.0f, Tolerance);
}

TEST_F(LayoutTest, HorizontalGroupSharesSpaceByPreferredThenFlexible) {
    struct Case {
        float width;
        float first;
        float second;
    };
    // min 10/20, preferred 30/60, flexible 1/3; no forced expansion.
    const Case cases[] = {
        {30.0f, 10.0f, 20.0f},   // at the minimum
        {60.0f, 20.0f, 40.0f},   // halfway from minimum to preferred
        {90.0f, 30.0f, 60.0f},   // exactly preferred
        {130.0f, 40.0f, 90.0f},  // 40 extra split 1:3
    };
    // The minimums add up to 30 and the preferred widths to 90. At 60 the row is (60 - 30) / (90 -
    // 30) = 0.5 of the way, so A gets 10 + 0.5 * 20 = 20 and B gets 20 + 0.5 * 40 = 40. At 130 the
    // extra 40 is split into 10 and 30.
    for (const Case& c : cases) {
        RectTransform& row = Placed("Row", {0.0f, 1.0f}, {0.0f, 0.0f}, {c.width, 20.0f});
        auto& group = row.GetObject().Add<engine::ui::HorizontalLayoutGroup>();
        group.childForceExpandWidth = false;
        RectTransform& a = Element("A", row.GetObject(), {10.0f, 0.0f}, {30.0f, 10.0f}, {1.0f, -1.0f});
        RectTransform& b = Element("B", row.GetObject(), {20.0f, 0.0f}, {60.0f, 10.0f}, {3.0f, -1.0f});
        Layout();
        SCOPED_TRACE(c.width);
        // Height expansion is left on, so both children fill the row's 20 although they prefer 10.
        ExpectBox(a, {0.0f, 0.0f, c.first, 20.0f});
        ExpectBox(b, {c.first, 0.0f, c.second, 20.0f});
        // The row is destroyed and a frame stepped, so the next case starts without it on the
        // canvas.
        world.Destroy(row.GetObject());
        Step();
    }
}

TEST_F(LayoutTest, AlignmentPlacesTheBlockWhenNothingIsFlexible) {
    RectTransform& row = Placed("Row", {0.0f, 1.0f}, {0.0f, 0.0f}, {100.0f, 40.0f});
    auto& group = row.GetObject().Add<engine::ui::HorizontalLayoutGroup>();
    group.childForceExpandWidth = false;
    group.childForceExpandHeight = false;
    // With control off on both axes the group only positions the children, and they keep the sizes
    // given to them below.
    group.childControlHeight = false;
    group.childControlWidth = false;
    group.childAlignment = engine::ui::TextAnchor::MiddleCenter;
    group.spacing = 10.0f;
    RectTransform& a = Placed("A", {0.5f, 0.5f}, {}, {20.0f, 10.0f}, &row.GetObject());
    RectTransform& b = Placed("B", {0.5f, 0.5f}, {}, {30.0f, 20.0f}, &row.GetObject());
    Layout();
    // The block is 20 + 10 + 30 = 60 wide, so centring it in 100 leaves 40 and starts it at 20.
    // Heights are centred for each child: (40 - 10) / 2 = 15 here and (40 - 20) / 2 = 10 for B.
    ExpectBox(a, {20.0f, 15.0f, 20.0f, 10.0f});
    ExpectBox(b, {50.0f, 10.0f, 30.0f, 20.0f});
}

TEST_F(LayoutTest, GridFillsRowsAndTheFitterSizesTheContent) {
    // The grid starts at zero size, so its final size can come only from the fitter.
    RectTransform& grid = Placed("Grid", {0.0f, 1.0f}, {0.0f, 0.0f}, {0.0f, 0.0f});
    auto& layout = grid.GetObject().Add<engine::ui::GridLayoutGroup>();
    layout.cellSize = {20.0f, 10.0f};
    layout.spacing = {2.0f, 3.0f};
    layout.padding = {1, 1, 1, 1};
    // A fixed column count keeps the number of columns independent of the width that the fitter is
    // about to set.
    layout.constraint = engine::ui::GridLayoutGroup::Constraint::FixedColumnCount;
    layout.constraintCount = 2;
    auto& fitter = grid.GetObject().Add<engine::ui::ContentSizeFitter>();
    fitter.horizontalFit = engine::ui::ContentSizeFitter::FitMode::PreferredSize;
    fitter.verticalFit = engine::ui::ContentSizeFitter::FitMode::PreferredSize;
    std::vector<RectTransform*> cells;
    // Five cells in two columns need three rows, the last one half filled. It still counts as a
    // full row in the height.
    for (int i = 0; i < 5; ++i)
        cells.push_back(&engine::ui::RectOf(Child("Cell" + std::to_string(i), &grid.GetObject())));
    Layout();

    EXPECT_NEAR(grid.Size().x, 1.0f + 20.0f + 2.0f + 20.0f + 1.0f, Tolerance);
    EXPECT_NEAR(grid.Size().y, 1.0f + 3.0f * 10.0f + 2.0f * 3.0f + 1.0f, Tolerance);
    ExpectBox(*cells[0], {1.0f, 1.0f, 20.0f, 10.0f});
    ExpectBox(*cells[1], {23.0f, 1.0f, 20.0f, 10.0f});
    // Cell 4 is in the third row, first column: its top is 1 + 2 * (10 + 3) = 27.
    ExpectBox(*cells[4], {1.0f, 27.0f, 20.0f, 10.0f});
}

TEST_F(LayoutTest, FitterTakesTheTextsPreferredSize) {
    RectTransform& label = Placed("Label", {0.0f, 0.0f}, {}, {10.0f, 10.0f});
    auto& text = label.GetObject().Add<engine::ui::Text>();
    text.text = "AB";
    text.enableWordWrapping = false;
    auto& fitter = label.GetObject().Add<engine::ui::ContentSizeFitter>();
    fitter.horizontalFit = engine::ui::ContentSizeFitter::FitMode::PreferredSize;
    fitter.verticalFit = engine::ui::ContentSizeFitter::FitMode::PreferredSize;
    // Rebuilds this one rectangle at once, without a canvas layout.
    engine::ui::LayoutRebuilder::ForceRebuildLayoutImmediate(label);
    EXPECT_NEAR(label.Size().x, 12.0f, Tolerance);  // two 5-pixel letters, each with its 1-pixel gap
    EXPECT_NEAR(label.Size().y, 8.0f, Tolerance);

    text.fontSize = 16;
    text.text = "AB<size=8>C</size>";
    engine::ui::LayoutRebuilder::ForceRebuildLayoutImmediate(label);
    // At size 16, A and B take 12 each, and the C held at size 8 takes 6, which makes 30. The
    // tallest run sets the line height, so it is 16.
    EXPECT_NEAR(label.Size().x, 30.0f, Tolerance);
    EXPECT_NEAR(label.Size().y, 16.0f, Tolerance);
}

TEST_F(LayoutTest, WrappedTextGrowsDownwardsInAVerticalGroup) {
    RectTransform& column = Placed("Column", {0.0f, 1.0f}, {}, {40.0f, 100.0f});
    auto& group = column.GetObject().Add<engine::ui::VerticalLayoutGroup>();
    group.childForceExpandHeight = false;
    engine::Object& label = Child("Label", &column.GetObject());
    auto& text = label.Add<engine::ui::Text>();
    // At six units a letter, no two of these words fit into 40 together, so each gets its own
    // line: 3 * 8 + 2 * 2 = 28. The height depends on the width, so the column's width has to be
    // applied before the height is worked out.
    text.text = "hello world again";
    engine::Object& after = Child("After", &column.GetObject());
    after.Add<LayoutElement>().preferredHeight = 5.0f;
    Layout();
    EXPECT_NEAR(label.Get<RectTransform>()->Size().y, 28.0f, Tolerance);  // three lines of 8, 2 apart
    ExpectBox(*after.Get<RectTransform>(), {0.0f, 28.0f, 40.0f, 5.0f});
}

TEST_F(LayoutTest, ImageSizesComeFromTheSpriteAtTheReferencePixelsPerUnit) {
    auto sprite = std::make_shared<engine::Sprite>();
    sprite->rect = {0.0f, 0.0f, 12.0f, 8.0f};
    sprite->border = {2.0f, 3.0f, 4.0f, 1.0f};
    engine::Object& object = Child("Icon");
    auto& image = object.Add<engine::ui::Image>();
    image.sprite = sprite;
    EXPECT_FLOAT_EQ(image.PreferredWidth(), 12.0f);
    EXPECT_FLOAT_EQ(image.PreferredHeight(), 8.0f);
    image.type = engine::ui::Image::Type::Sliced;
    // A sliced image prefers just enough room for its borders: 2 + 4 across and 3 + 1 down.
    EXPECT_FLOAT_EQ(image.PreferredWidth(), 6.0f);
    EXPECT_FLOAT_EQ(image.PreferredHeight(), 4.0f);

    sprite->pixelsPerUnit = 16.0f;  // half the canvas's 32: each sprite pixel covers two canvas units
    // The native size uses the whole sprite even while the type is Sliced: 12 * 2 = 24 by 8 * 2 =
    // 16.
    image.SetNativeSize();
    EXPECT_FLOAT_EQ(object.Get<RectTransform>()->Size().x, 24.0f);
    EXPECT_FLOAT_EQ(object.Get<RectTransform>()->Size().y, 16.0f);
}

namespace {

/// Counts the layout passes that reach it.
class CountingController : public engine::Component, public engine::ui::ILayoutController {
public:
    // Only one axis counts, so a full pass adds one rather than two.
    void SetLayoutHorizontal() override { ++passes; }
    void SetLayoutVertical() override {}
    // Adds nothing to the hash, so the counter itself is no reason for a new layout.
    void AddLayoutInputs(engine::ui::LayoutHash&) const override {}
    int passes = 0;
};

}  // namespace

// A canvas lays out only when something a layout reads has changed, so each kind of change,
// made the way game code makes it (fields written directly included), must still reach the
// screen on the next layout.
TEST_F(LayoutTest, EveryKindOfChangeIsLaidOutOnTheNextLayout) {
    // Pointers to the live parts of the column, so that each change can write to them directly.
    // After the case that destroys the spacer, its pointer must not be used again.
    struct Fixture {
        RectTransform* column;
        engine::ui::VerticalLayoutGroup* group;
        engine::ui::Text* text;
        LayoutElement* spacer;
        RectTransform* after;
    };
    struct Case {
        const char* name;
        std::function<void(Fixture&)> change;
        // The expected top of "After" is the sum of what lies above it: padding, label, spacer and
        // spacing. The width matters only when the column is resized, hence the default of 40.
        float afterTop;
        float afterWidth = 40.0f;
    };
    // Label: one line of 8 at a width of 40; spacer 5 high; then "After".
    const Case cases[] = {
        {"text written", [](Fixture& f) { f.text->text = "hello world again"; }, 28.0f + 5.0f},
        {"font size written",
         [](Fixture& f) {
             // Wrapping is turned off so the larger text stays on one line, and only its height
             // goes from 8 to 16.
             f.text->enableWordWrapping = false;
             f.text->fontSize = 16;
         },
         16.0f + 5.0f},
        {"element field written", [](Fixture& f) { f.spacer->preferredHeight = 12.0f; }, 8.0f + 12.0f},
        {"group field written", [](Fixture& f) { f.group->spacing = 2.0f; }, 8.0f + 2.0f + 5.0f + 2.0f},
        {"padding written", [](Fixture& f) { f.group->padding.top = 3; }, 3.0f + 8.0f + 5.0f},
        {"rect resized", [](Fixture& f) { f.column->SetSizeDelta({60.0f, 100.0f}); }, 8.0f + 5.0f, 60.0f},
        {"child deactivated", [](Fixture& f) { f.text->GetObject().SetActive(false); }, 5.0f},
        {"element disabled", [](Fixture& f) { f.spacer->SetEnabled(false); }, 8.0f},
        {"element destroyed",
         [](Fixture& f) {
             // Destroy leaves the spacer usable until the Step that follows, which is why it can
             // still be asked for its world on the next line.
             f.spacer->GetWorld().Destroy(f.spacer->GetObject());
             f.spacer->GetWorld().Step(0.02);
         },
         8.0f},
        {"child added in front",
         [](Fixture& f) {
             engine::Object& first = f.column->GetWorld().CreateObject("First", &f.column->GetObject());
             engine::ui::RectOf(first);
             first.Add<LayoutElement>().preferredHeight = 7.0f;
             // The new child is created last, so it has to be moved to index 0 to push the others
             // down by 7.
             first.SetSiblingIndex(0);
         },
         7.0f + 8.0f + 5.0f},
        {"child moved to the end", [](Fixture& f) { f.text->GetObject().SetAsLastSibling(); }, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RectTransform& column = Placed("Column", {0.0f, 1.0f}, {}, {40.0f, 100.0f});
        auto& group = column.GetObject().Add<engine::ui::VerticalLayoutGroup>();
        group.childForceExpandHeight = false;
        auto& text = Child("Label", &column.GetObject()).Add<engine::ui::Text>();
        text.text = "hello";
        auto& spacer = Child("Spacer", &column.GetObject()).Add<LayoutElement>();
        spacer.preferredHeight = 5.0f;
        RectTransform& after = *Child("After", &column.GetObject()).Get<RectTransform>();
        Layout();
        // The starting point is 8 + 5 = 13. It is asserted, so a case cannot pass from a wrong
        // start.
        ASSERT_NEAR(BoxOf(after).top, 13.0f, Tolerance);
        ASSERT_NEAR(BoxOf(after).width, 40.0f, Tolerance);
        Layout();  // nothing changed in between

        Fixture fixture{&column, &group, &text, &spacer, &after};
        c.change(fixture);
        Layout();
        EXPECT_NEAR(BoxOf(after).top, c.afterTop, Tolerance);
        EXPECT_NEAR(BoxOf(after).width, c.afterWidth, Tolerance);
        world.Destroy(column.GetObject());
        Step();
    }
}

TEST_F(LayoutTest, ALayoutWithNothingChangedIsSkipped) {
    RectTransform& panel = Placed("Panel", {0.0f, 1.0f}, {}, {40.0f, 100.0f});
    auto& counter = panel.GetObject().Add<CountingController>();
    // The panel has no layout group, so nothing places the label, and the position set further
    // down can stay.
    auto& text = Child("Label", &panel.GetObject()).Add<engine::ui::Text>();
    Layout();
    const int first = counter.passes;
    EXPECT_EQ(first, 1);
    Layout();
    Step();  // the frame's own layouts (input and render) find nothing to do either
    EXPECT_EQ(counter.passes, first);

    // A move made by code is not a layout input: it stays as made.
    text.GetObject().SetLocalPosition({3.0f, 4.0f, 0.0f});
    Layout();
    EXPECT_EQ(counter.passes, first);
    EXPECT_EQ(text.GetObject().LocalPosition(), (engine::Vec3{3.0f, 4.0f, 0.0f}));

    text.text = "changed";
    Layout();
    // One changed text costs exactly one pass, and the repeated layout after it costs none.
    EXPECT_EQ(counter.passes, first + 1);
    Layout();
    EXPECT_EQ(counter.passes, first + 1);

    // The screen is: a new size is a new root rect.
    world.Service<engine::input::Input>().SetScreenSize(1280, 720);
    Layout();
    EXPECT_EQ(counter.passes, first + 2);
}
