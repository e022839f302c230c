/*
 * Queues wheel and mouse events against a scroll view on a 640 × 360 canvas and checks how far its
 * content has moved. SetUp builds viewport and list under the fixture's canvas; a test then queues
 * events, calls Step so that they take effect, and reads the content's anchored position. Canvas
 * units equal pixels here, so pointer positions and expected offsets share one scale.
 */
#include "engine/ui/Image.hpp"
#include "engine/ui/RectMask.hpp"
#include "engine/ui/ScrollRect.hpp"

#include <gtest/gtest.h>

#include "UiFixture.hpp"

using engine::Vec2;
using engine::ui::EventSystem;
using engine::ui::RectTransform;

namespace {

class ScrollRectTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // A 100-high viewport at (100..200, 100..200) over a 300-high list anchored at its top.
        RectTransform& view = Placed("Scroll", {0.0f, 0.0f}, {100.0f, 100.0f}, {100.0f, 100.0f});
        view.GetObject().Add<engine::ui::Image>();
        view.GetObject().Add<engine::ui::RectMask>();
        scroll = &view.GetObject().Add<engine::ui::ScrollRect>();
        engine::Object& list = Child("Content", &view.GetObject());
        content = &engine::ui::RectOf(list);
        content->SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
        // Pivot and anchors share the top edge, so an anchored y of 0 shows the start of the list
        // and y grows to 300 - 100 = 200 at its end.
        content->SetPivot({0.5f, 1.0f});
        content->SetSizeDelta({0.0f, 300.0f});
        content->SetAnchoredPosition({0.0f, 0.0f});
        list.Add<engine::ui::Image>();
        scroll->content = content;
        scroll->scrollSensitivity = 20.0f;
        Layout();
    }

    engine::ui::ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
};

}  // namespace

TEST_F(ScrollRectTest, WheelMovesBySensitivityAndStopsAtTheEnds) {
    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 1.0f);
    // The steps build on one another: three notches down add 60 to the first 20, twenty more would
    // reach 480 and stop at 200, then two up give 160.
    const struct {
        float notches;
        float contentY;
    } steps[] = {{-1.0f, 20.0f}, {-3.0f, 80.0f}, {-20.0f, 200.0f}, {2.0f, 160.0f}, {50.0f, 0.0f}};
    for (const auto& step : steps) {
        events->Scroll({150.0f, 150.0f}, {0.0f, step.notches});
        Step();
        EXPECT_FLOAT_EQ(content->AnchoredPosition().y, step.contentY) << step.notches;
    }
    events->Scroll({150.0f, 150.0f}, {0.0f, -20.0f});
    Step();
    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 0.0f);
    scroll->SetVerticalNormalizedPosition(0.5f);
    EXPECT_FLOAT_EQ(content->AnchoredPosition().y, 100.0f);
}

TEST_F(ScrollRectTest, WheelOutsideTheViewDoesNothing) {
    events->Scroll({300.0f, 150.0f}, {0.0f, -1.0f});
    Step();
    EXPECT_FLOAT_EQ(content->AnchoredPosition().y, 0.0f);
}

TEST_F(ScrollRectTest, DragFollowsThePointerWithinTheClamp) {
    events->PointerDown(EventSystem::MouseLeftId, {150.0f, 110.0f});
    events->PointerMove(EventSystem::MouseLeftId, {150.0f, 130.0f});
    events->PointerMove(EventSystem::MouseLeftId, {150.0f, 170.0f});
    Step();
    // The drag starts where the threshold was crossed (130), so the content moves 40, not 60.
    EXPECT_FLOAT_EQ(content->AnchoredPosition().y, 40.0f);
    // Measured from 130, these points ask for offsets of -20 and -110, both held at 0.
    events->PointerMove(EventSystem::MouseLeftId, {150.0f, 110.0f});
    events->PointerMove(EventSystem::MouseLeftId, {150.0f, 20.0f});
    events->PointerUp(EventSystem::MouseLeftId, {150.0f, 20.0f});
    Step();
    EXPECT_FLOAT_EQ(content->AnchoredPosition().y, 0.0f);
    EXPECT_FLOAT_EQ(content->AnchoredPosition().x, 0.0f);
}

TEST_F(ScrollRectTest, ShortContentStaysAtTheTop) {
    // A 40-high list in a 100-high viewport leaves no range to scroll.
    content->SetSizeDelta({0.0f, 40.0f});
    events->Scroll({150.0f, 150.0f}, {0.0f, -5.0f});
    Step();
    EXPECT_FLOAT_EQ(content->AnchoredPosition().y, 0.0f);
}
