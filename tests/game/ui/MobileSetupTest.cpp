/*
 * Checks the phone layout rules twice over: the number functions against tables, then a live world
 * with a canvas, a fixed panel and two buttons. The fixture builds its scene before it boots the
 * setup, and its tests alternate world steps with passes, so that an expectation reads a layout
 * that has caught up. Screen size, safe area and dpi go in through the Input service; the results
 * come back from the scaler, the panel's size delta, the buttons' raycast padding and the event
 * system. A last test takes a desktop world through the same route and expects its settings
 * untouched.
 */
#include "engine/core/DeviceSettings.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasScaler.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"

#include "game/ui/MobileSetup.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using game::MobileSetup;

TEST(MobileSetupNumbers, WideScreensMatchTheHeightAndPanelsWidenAroundTheCutout) {
    EXPECT_EQ(MobileSetup::MatchFor(1920.0f / 1080.0f), 0.0f);
    EXPECT_EQ(MobileSetup::MatchFor(1.78f), 0.0f);  // just above 16:9 is not wide yet
    EXPECT_EQ(MobileSetup::MatchFor(2400.0f / 1080.0f), 1.0f);
    struct Case {
        float screen, safe, scale, original, width;
    };
    // The 100 px that the first safe area lacks count on both sides, because the panel stays
    // centred: 2400 - 2 × 100 = 2200. In the last row 1280 / 3 is about 426, below the panel's own
    // 640, so 640 stays.
    const std::vector<Case> cases{
        {2400.0f, 2300.0f, 3.0f, 640.0f, 732.0f},  // floor(2200 / 3) = 733, made even
        {2400.0f, 2400.0f, 3.0f, 640.0f, 800.0f},
        {2400.0f, 2500.0f, 3.0f, 640.0f, 800.0f},  // a safe area wider than the screen is the screen
        {1280.0f, 1280.0f, 3.0f, 640.0f, 640.0f},  // never narrower than it was
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MobileSetup::WidenedWidth(c.screen, c.safe, c.scale, c.original), c.width) << c.screen << " " << c.safe;
    }
}

TEST(MobileSetupNumbers, BagScaleDragThresholdAndTouchMargins) {
    struct Scale {
        float canvas;
        bool touch;
        float expected;
    };
    // The touch values fit an enlargement of 4/3 cut down to whole screen pixels: 2.5 × 4/3 = 3.33
    // becomes 3, and 3 / 2.5 = 1.2; 4 × 4/3 = 5.33 becomes 5, and 5 / 4 = 1.25. A canvas scale of
    // 0 must give a plain 1 and not a division by zero.
    for (const Scale& c : std::vector<Scale>{{3.0f, true, 4.0f / 3.0f},
                                             {2.0f, true, 4.0f / 3.0f},  // the whole-pixel 1.0 is below 1.2
                                             {2.5f, true, 1.2f},
                                             {4.0f, true, 1.25f},
                                             {3.0f, false, 1.0f},
                                             {0.0f, true, 1.0f}}) {
        EXPECT_NEAR(MobileSetup::InventoryScale(c.canvas, c.touch), c.expected, 1e-6f) << c.canvas << " " << c.touch;
    }
    // The values fit 0.08 of the dpi, rounded, with a floor of 10: 160 gives 12.8 and so 13, while
    // 100 gives 8 and so 10. A dpi of 0 gets the same 32 as 400.
    for (const auto& [dpi, threshold] : std::vector<std::pair<float, int>>{{400.0f, 32}, {100.0f, 10}, {0.0f, 32}, {160.0f, 13}}) {
        EXPECT_EQ(MobileSetup::DragThreshold(dpi), threshold) << dpi;
    }
    // Negative margins reach outwards, so both sides come to 26: 20 + 2 × 3 and 14 + 2 × 6. A side
    // of 30 is already beyond that and gets none.
    const engine::ui::Margins small = MobileSetup::TouchMargins({20.0f, 14.0f});
    EXPECT_EQ(small.left, -3.0f);
    EXPECT_EQ(small.bottom, -6.0f);
    EXPECT_EQ(small.right, -3.0f);
    EXPECT_EQ(small.top, -6.0f);
    const engine::ui::Margins large = MobileSetup::TouchMargins({30.0f, 30.0f});
    EXPECT_EQ(large.left, 0.0f);
    EXPECT_EQ(large.bottom, 0.0f);
}

/// A 640 × 360 canvas with a fixed full-screen panel under a plain (non-rect) holder, and a small
/// and a large button.
class MobileWorld : public ::testing::Test {
protected:
    void SetUp() override {
        world.app.platform = engine::Platform::Android;
        Input().SetScreenSize(2400, 1080);
        engine::Object& canvasObject = world.CreateObject("Canvas");
        engine::ui::RectOf(canvasObject);
        canvasObject.Add<engine::ui::Canvas>();
        scaler = &canvasObject.Add<engine::ui::CanvasScaler>();
        engine::Object& holder = world.CreateObject("Holder", &canvasObject);
        panel = &engine::ui::RectOf(world.CreateObject("Panel", &holder));
        panel->Stretch();
        panel->SetSizeDelta({640.0f, 360.0f});
        small = AddButton(canvasObject, "Small", {20.0f, 14.0f});
        large = AddButton(canvasObject, "Large", {30.0f, 30.0f});
        MobileSetup::Boot(world);
        setup = MobileSetup::Instance(world);
        // A fatal failure in SetUp keeps the test body from running, so no test goes through a
        // null setup.
        ASSERT_NE(setup, nullptr);
    }

    // Returns the image and not the button, because the touch padding is read from the image.
    engine::ui::Image* AddButton(engine::Object& parent, const char* name, engine::Vec2 size) {
        engine::Object& object = world.CreateObject(name, &parent);
        engine::ui::RectOf(object).Place({0.5f, 0.5f}, {}, size);
        auto& image = object.Add<engine::ui::Image>();
        object.Add<engine::ui::Button>();
        return &image;
    }

    /// A frame (which lays the canvas out) and a pass, twice: the second pass sees the scale the
    /// first one's match brought.
    void Settle() {
        for (int i = 0; i < 2; ++i) {
            world.Step(0.02);
            setup->RunPass();
        }
    }

    engine::input::Input& Input() { return world.Service<engine::input::Input>(); }
    float PanelCentreX() const {
        const auto corners = panel->WorldCorners();
        return (corners[0].x + corners[2].x) / 2.0f;
    }

    engine::World world;
    engine::ui::CanvasScaler* scaler = nullptr;
    engine::ui::RectTransform* panel = nullptr;
    engine::ui::Image* small = nullptr;
    engine::ui::Image* large = nullptr;
    MobileSetup* setup = nullptr;
};

TEST_F(MobileWorld, AWidePhoneMatchesTheHeightAndWidensAFixedPanelAroundItsCutout) {
    Input().SetSafeArea({100.0f, 0.0f, 2300.0f, 1080.0f});
    Settle();
    EXPECT_EQ(scaler->matchWidthOrHeight, 1.0f);
    // With the height matched the scale is 1080 / 360 = 3, which makes the canvas 2400 / 3 = 800
    // units wide.
    EXPECT_FLOAT_EQ(scaler->GetObject().Get<engine::ui::Canvas>()->ScaleFactor(), 3.0f);
    EXPECT_EQ(panel->SizeDelta(), (engine::Vec2{732.0f, 360.0f}));
    // The panel grows about the canvas centre; it does not move over to the middle of the safe
    // area.
    EXPECT_NEAR(PanelCentreX(), scaler->GetObject().Position().x, 0.5f);
    Input().SetSafeArea({0.0f, 0.0f, 2400.0f, 1080.0f});
    Settle();
    EXPECT_EQ(panel->SizeDelta(), (engine::Vec2{800.0f, 360.0f}));
    // Back to 16:9: width is matched again and the panel gets its own size back.
    Input().SetScreenSize(1920, 1080);
    Input().SetSafeArea({0.0f, 0.0f, 1920.0f, 1080.0f});
    Settle();
    EXPECT_EQ(scaler->matchWidthOrHeight, 0.0f);
    EXPECT_EQ(panel->SizeDelta(), (engine::Vec2{640.0f, 360.0f}));
}

TEST_F(MobileWorld, APhoneGetsItsDeviceSettingsDragThresholdAndTouchTargets) {
    const auto& device = world.Service<engine::DeviceSettings>();
    EXPECT_EQ(device.targetFrameRate, 60);
    EXPECT_FALSE(device.isSleepAllowed);
    EXPECT_TRUE(device.isAutoRotation);
    EXPECT_TRUE(device.autorotateToLandscapeLeft);
    EXPECT_FALSE(device.autorotateToPortrait);
    Input().SetDpi(400.0f);
    // The result is dropped: the call is made so that the passes in Settle have an event system to
    // set the threshold on.
    engine::ui::EventSystem::For(world);
    Settle();
    EXPECT_EQ(engine::ui::EventSystem::For(world).pixelDragThreshold, 32);
    EXPECT_EQ(small->raycastPadding.left, -3.0f);
    EXPECT_EQ(small->raycastPadding.top, -6.0f);
    EXPECT_EQ(large->raycastPadding.left, 0.0f);
    // Handled once: a later change of size is not followed.
    small->Rect().SetSizeDelta({10.0f, 10.0f});
    Settle();
    // Measured afresh, a 10 × 10 button would need -8 on each side to reach 26, so -3 shows that
    // the first result was kept.
    EXPECT_EQ(small->raycastPadding.left, -3.0f);
}

// Does without the fixture, which switches the platform to Android before Boot. The button has the
// 20 × 14 size that is padded on a phone, so a padding of 0 shows that the touch step left it
// alone.
TEST(MobileSetupDesktop, ADesktopKeepsItsDeviceSettingsThresholdAndHitAreas) {
    engine::World world;
    world.Service<engine::input::Input>().SetScreenSize(1280, 720);
    world.Service<engine::input::Input>().SetDpi(400.0f);  // a phone would take 32
    engine::Object& canvasObject = world.CreateObject("Canvas");
    engine::ui::RectOf(canvasObject);
    canvasObject.Add<engine::ui::Canvas>();
    engine::Object& button = world.CreateObject("Button", &canvasObject);
    engine::ui::RectOf(button).Place({0.5f, 0.5f}, {}, {20.0f, 14.0f});
    auto& image = button.Add<engine::ui::Image>();
    button.Add<engine::ui::Button>();
    MobileSetup::Boot(world);
    world.Step(0.02);
    MobileSetup::Instance(world)->RunPass();
    EXPECT_EQ(world.Service<engine::DeviceSettings>().targetFrameRate, engine::DeviceSettings::DefaultFrameRate);
    EXPECT_EQ(engine::ui::EventSystem::For(world).pixelDragThreshold, 10);
    EXPECT_EQ(image.raycastPadding.left, 0.0f);
}

}  // namespace
