/*
 * Drives a text input field through focus, typing, cancelling, masking, length limits and caret
 * blinking. The fixture builds a field with a text child and a placeholder, and its listeners
 * append to one shared log, so a test can check the order of events across listeners as well as
 * their arguments. Input comes either through the event system, which needs the field to be
 * selected first, or straight to the field. Tests take a Step before they read the laid-out text
 * or the caret.
 */
#include "engine/strings/Utf8.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/Text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiFixture.hpp"

using engine::input::KeyCode;
using engine::ui::EventSystem;
using engine::ui::InputField;

namespace {

class InputFieldTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        engine::ui::RectOf(Child("Field")).Place({0.0f, 0.0f}, {100.0f, 100.0f}, {120.0f, 16.0f});
        fieldObject = canvasObject->FindChild("Field");
        fieldObject->Add<engine::ui::Image>();
        field = &fieldObject->Add<InputField>();
        engine::Object& textObject = Child("Text", fieldObject);
        engine::ui::RectOf(textObject).Stretch();
        auto& shown = textObject.Add<engine::ui::Text>();
        // The text is stretched over the whole field, so it gives up raycasts and leaves clicks to
        // the image on the field itself.
        shown.raycastTarget = false;
        shown.enableWordWrapping = false;
        field->textComponent = textObject.Get<engine::ui::Text>();
        engine::Object& hintObject = Child("Placeholder", fieldObject);
        hintObject.Add<engine::ui::Text>().text = "Name";
        field->placeholder = hintObject.Get<engine::ui::Text>();
        field->onValueChanged.AddListener([this](const std::string& text) { calls.push_back("changed:" + text); });
        field->onSubmit.AddListener([this](const std::string& text) { calls.push_back("submit:" + text); });
        field->onEndEdit.AddListener([this](const std::string& text) { calls.push_back("end:" + text); });
        field->onSelect.AddListener([this](const std::string& text) { calls.push_back("select:" + text); });
        field->onDeselect.AddListener([this](const std::string& text) { calls.push_back("deselect:" + text); });
    }

    // Selects the field as a user would, with a click inside its rectangle, and lets one frame
    // pass before the test goes on.
    void Focus() {
        Click({110.0f, 105.0f});
        Step();
    }

    const std::string& Shown() const { return field->textComponent->text; }

    engine::Object* fieldObject = nullptr;
    InputField* field = nullptr;
    // Holds "event:text" entries in call order. Tests clear it midway to look at only the later
    // events.
    std::vector<std::string> calls;
};

}  // namespace

TEST_F(InputFieldTest, TypingFromTheEventSystemThenSubmit) {
    // Nothing is selected yet, so the text must not reach the field, and the placeholder stays
    // visible.
    events->SendText("ignored before focus");
    Step();
    EXPECT_EQ(field->GetText(), "");
    EXPECT_TRUE(field->placeholder->IsEnabled());

    Focus();
    ASSERT_TRUE(field->IsFocused());
    events->SendText("ab");
    // The newline and tab are dropped, so this adds only "c" and logs a single change.
    events->SendText("c\n\t");
    // The caret moves between "b" and "c", so X gives "abXc" and Backspace removes the X rather
    // than the "c".
    events->SendKey(KeyCode::LeftArrow);
    events->SendText("X");
    events->SendKey(KeyCode::Backspace);
    events->SendKey(KeyCode::Return);
    Step();

    EXPECT_EQ(field->GetText(), "abc");
    EXPECT_FALSE(field->IsFocused());
    EXPECT_FALSE(field->placeholder->IsEnabled());
    // Return ends the edit with submit before end, but logs no deselect, because the field is
    // still the selected object.
    EXPECT_EQ(calls, (std::vector<std::string>{"select:", "changed:ab", "changed:abc", "changed:abXc", "changed:abc",
                                               "submit:abc", "end:abc"}));
    calls.clear();

    Click({500.0f, 300.0f});  // elsewhere: the field loses the selection, the edit had ended already
    Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"deselect:abc"}));
}

TEST_F(InputFieldTest, EscapePutsBackTheTextAndLosingFocusEndsTheEdit) {
    field->SetTextWithoutNotify("keep");
    Focus();
    field->SendText("++");
    field->SendKey(KeyCode::Escape);
    EXPECT_EQ(field->GetText(), "keep");
    EXPECT_EQ(calls.back(), "end:keep");

    // Escape ended the edit, so the field has to be activated again before it takes text. The "!"
    // lands after "keep", which puts the caret at the end.
    field->ActivateInputField();
    field->SendText("!");
    calls.clear();
    Click({500.0f, 300.0f});
    Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"end:keep!", "deselect:keep!"}));
}

TEST_F(InputFieldTest, PasswordShowsOneMaskPerCharacter) {
    field->contentType = InputField::ContentType::Password;
    Focus();
    // Six characters, but ten UTF-8 bytes and seven UTF-16 units, so six masks prove that code
    // points are counted.
    field->SendText("pä😀<b>");
    Step();
    EXPECT_EQ(field->GetText(), "pä😀<b>");
    EXPECT_EQ(field->DisplayedText(), "******");
    field->asteriskChar = U'\u25CF';
    Step();
    EXPECT_EQ(field->DisplayedText(), "\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF");
    const auto& line = field->textComponent->Layout().lines.at(0);
    EXPECT_EQ(line, std::u32string(6, U'\u25CF'));
}

TEST_F(InputFieldTest, ShownTextIsNeverReadAsMarkup) {
    Focus();
    // If this were parsed, the first tag could close a surrounding noparse block and the second
    // would tint the x. Literal text and white glyphs rule out both.
    field->SendText("</noparse><color=red>x");
    Step();
    EXPECT_EQ(field->textComponent->Layout().lines.at(0), U"</noparse><color=red>x");
    for (const auto& glyph : field->textComponent->Layout().glyphs) EXPECT_EQ(glyph.color, engine::Color::White);
}

TEST_F(InputFieldTest, CharacterLimitCountsUtf16Units) {
    struct Case {
        int limit;
        std::vector<std::string> typed;
        std::string expected;
    };
    // The third case has letters of two UTF-8 bytes but one UTF-16 unit each, so three fit. In the
    // last, a limit of 0 means no limit.
    const Case cases[] = {
        {5, {"ab\U0001F600cd"}, "ab\U0001F600c"},  // the emoji takes two of the five
        {4, {"abc", "\U0001F600", "d"}, "abcd"},   // an emoji that would split the limit is refused
        {3, {"\u00E9\u00E9\u00E9\u00E9"}, "\u00E9\u00E9\u00E9"},
        {0, {"\U0001F600\U0001F600\U0001F600"}, "\U0001F600\U0001F600\U0001F600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        field->SetTextWithoutNotify("");
        field->characterLimit = c.limit;
        field->ActivateInputField();
        for (const auto& typed : c.typed) field->SendText(typed);
        EXPECT_EQ(field->GetText(), c.expected);
        field->DeactivateInputField();
    }
    field->characterLimit = 5;
    // Setting text from code obeys the limit too: two emoji use four units and a third would need
    // six, so it is cut whole.
    field->SetText("\U0001F600\U0001F600\U0001F600");
    EXPECT_EQ(field->GetText(), "\U0001F600\U0001F600");
    field->ActivateInputField();
    field->SendKey(KeyCode::Backspace);
    EXPECT_EQ(field->GetText(), "\U0001F600");
    EXPECT_EQ(engine::strings::Utf16Length(field->GetText()), 2u);
}

TEST_F(InputFieldTest, CaretBlinksWhileFocused) {
    Focus();
    field->SendText("ab");
    Step(0.01);
    EXPECT_EQ(field->textComponent->caretIndex, 2);
    // Half a period later the caret is in its hidden phase, which is shown as index -1.
    Step(InputField::CaretBlinkSeconds * 0.5);
    EXPECT_EQ(field->textComponent->caretIndex, -1);
    field->DeactivateInputField();
    // Another half period would bring the caret back if the field were still focused, so -1 here
    // comes from the deactivation.
    Step(InputField::CaretBlinkSeconds * 0.5);
    EXPECT_EQ(field->textComponent->caretIndex, -1);
}
