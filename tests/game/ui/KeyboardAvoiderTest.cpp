/*
 * Checks that a panel rises above the phone's on-screen keyboard while a field in it has focus,
 * and goes back down afterwards. The height rule is tested alone with plain numbers. The fixture
 * then builds an Android world with two panels, registers one field with its send button and boots
 * the avoider; tests move the focus and step frames to let the panels travel. Panel positions are
 * compared with those taken before the focus, and heights above the keyboard are in screen pixels.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasScaler.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

#include "game/ui/KeyboardAvoider.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using game::KeyboardAvoider;

TEST(KeyboardAvoiderNumbers, AnUnreportedKeyboardIsSixTenthsAndLandscapeAtLeastFiftySixHundredths) {
    struct Case {
        float reported, width, height, expected;
    };
    // A report of 0 or 0.5 counts as none and gives 0.6 of the height: 0.6 × 1080 = 648. In
    // landscape a real report is raised to at least 0.56 of the height, so 400 becomes 0.56 × 1080
    // = 604.8 while 700 stays. Portrait has no such floor, and 400 stays 400.
    for (const Case& c : std::vector<Case>{{0.0f, 1920.0f, 1080.0f, 648.0f},
                                           {0.5f, 1920.0f, 1080.0f, 648.0f},
                                           {0.0f, 1080.0f, 1920.0f, 1152.0f},
                                           {400.0f, 2400.0f, 1080.0f, 604.8f},
                                           {700.0f, 2400.0f, 1080.0f, 700.0f},
                                           {400.0f, 1080.0f, 1920.0f, 400.0f}}) {
        EXPECT_NEAR(KeyboardAvoider::KeyboardHeight(c.reported, c.width, c.height), c.expected, 1e-3f)
            << c.reported << " " << c.width << "x" << c.height;
    }
}

/// A phone screen of 1280 × 720 (canvas scale 2) with two panels at the bottom: a chat-like one
/// whose field has its send button below it, and a second one with a field of its own.
class KeyboardWorld : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before Boot, which makes no avoider in a world left on its default platform.
        world.app.platform = engine::Platform::Android;
        Input().SetScreenSize(1280, 720);
        // The reported 300 is below the landscape floor of 0.56 × 720, so the tests expect 403.2
        // instead.
        Input().SetScreenKeyboardArea({0.0f, 0.0f, 1280.0f, 300.0f});
        engine::Object& canvasObject = world.CreateObject("Canvas");
        engine::ui::RectOf(canvasObject);
        canvasObject.Add<engine::ui::Canvas>();
        canvasObject.Add<engine::ui::CanvasScaler>();
        chatPanel = &Panel(canvasObject, "Chat", engine::Vec2{-150.0f, -140.0f});
        chatField = Field(chatPanel->GetObject(), {0.0f, 10.0f});
        engine::Object& send = world.CreateObject("Send", &chatPanel->GetObject());
        send.Add<engine::ui::Image>();
        sendButton = &engine::ui::RectOf(send);
        sendButton->Place({0.5f, 0.5f}, {0.0f, -12.0f}, {40.0f, 12.0f});
        otherPanel = &Panel(canvasObject, "Other", engine::Vec2{150.0f, -140.0f});
        otherField = Field(otherPanel->GetObject(), {0.0f, 0.0f});
        // Gives the send button as the part that must clear the keyboard. The null leaves the
        // panel unnamed, yet the one that moves is still the panel holding the field. The other
        // field is left unregistered on purpose.
        KeyboardAvoider::Register(chatField, nullptr, sendButton);
        KeyboardAvoider::Boot(world);
        ASSERT_NE(KeyboardAvoider::Instance(world), nullptr);
        Step();
    }

    engine::ui::RectTransform& Panel(engine::Object& canvas, const char* name, engine::Vec2 at) {
        engine::Object& object = world.CreateObject(name, &canvas);
        auto& rect = engine::ui::RectOf(object);
        rect.Place({0.5f, 0.5f}, at, {200.0f, 60.0f});
        return rect;
    }

    engine::ui::InputField* Field(engine::Object& panel, engine::Vec2 at) {
        engine::Object& object = world.CreateObject("Field", &panel);
        engine::ui::RectOf(object).Place({0.5f, 0.5f}, at, {160.0f, 12.0f});
        object.Add<engine::ui::Image>();
        return &object.Add<engine::ui::InputField>();
    }

    // Selects the field and activates it as well; null only clears the selection, which ends the
    // focus.
    void Focus(engine::ui::InputField* field) {
        Events().SetSelectedGameObject(field ? &field->GetObject() : nullptr);
        if (field) field->ActivateInputField();
    }

    // Corner 0 lies on the bottom edge, and its y is in screen pixels, like the keyboard height.
    float BottomOf(const engine::ui::RectTransform& rect) const { return rect.WorldCorners()[0].y; }
    // A frame is 0.02 s, so the 30 frames used in the tests give a panel 0.6 s to arrive.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Step(0.02);
    }
    engine::input::Input& Input() { return world.Service<engine::input::Input>(); }
    engine::ui::EventSystem& Events() { return engine::ui::EventSystem::For(world); }

    engine::World world;
    engine::ui::RectTransform* chatPanel = nullptr;
    engine::ui::InputField* chatField = nullptr;
    engine::ui::RectTransform* sendButton = nullptr;
    engine::ui::RectTransform* otherPanel = nullptr;
    engine::ui::InputField* otherField = nullptr;
};

TEST_F(KeyboardWorld, AFocusedFieldLiftsItsPanelUntilTheSendButtonClearsTheKeyboardAndLowersItAfter) {
    // Taken before the focus, because the panel must return to exactly this height.
    const float chatBase = chatPanel->GetObject().LocalPosition().y;
    EXPECT_TRUE(chatField->shouldHideMobileInput);
    Focus(chatField);
    Step(30);
    // The keyboard is taken as 0.56 × 720 = 403.2 high (landscape); 3 % of 720 is kept above it.
    EXPECT_NEAR(BottomOf(*sendButton), 403.2f + 21.6f, 2.0f);
    EXPECT_EQ(KeyboardAvoider::Instance(world)->Moved(), chatPanel);
    Focus(nullptr);
    Step(30);
    EXPECT_FLOAT_EQ(chatPanel->GetObject().LocalPosition().y, chatBase);
    EXPECT_EQ(KeyboardAvoider::Instance(world)->Moved(), nullptr);
}

TEST_F(KeyboardWorld, FocusingAFieldOfAnotherPanelPutsTheFirstBackAtOnce) {
    const float chatBase = chatPanel->GetObject().LocalPosition().y;
    const float otherBase = otherPanel->GetObject().LocalPosition().y;
    Focus(chatField);
    Step(30);
    // Makes sure the first panel really is up; otherwise finding it at its base below would prove
    // nothing.
    ASSERT_GT(chatPanel->GetObject().LocalPosition().y, chatBase + 50.0f);
    Focus(otherField);
    // A single frame is enough: the first panel drops straight back instead of gliding, and the
    // avoider already holds the other one.
    Step();
    EXPECT_FLOAT_EQ(chatPanel->GetObject().LocalPosition().y, chatBase);
    EXPECT_EQ(KeyboardAvoider::Instance(world)->Moved(), otherPanel);
    Step(30);
    // Without a rule the field's own bottom clears the keyboard.
    const auto& field = *otherField->GetObject().Get<engine::ui::RectTransform>();
    EXPECT_NEAR(BottomOf(field), 403.2f + 21.6f, 2.0f);
    EXPECT_GT(otherPanel->GetObject().LocalPosition().y, otherBase);
}

TEST(KeyboardAvoiderBoot, ADesktopHasNone) {
    engine::World world;
    KeyboardAvoider::Boot(world);
    EXPECT_EQ(KeyboardAvoider::Instance(world), nullptr);
}

}  // namespace
