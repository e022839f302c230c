/*
 * Keeps the text, caret and focus of a one-line text box and pushes them into its text component.
 * The text is UTF-8, the caret counts code points and the limit counts UTF-16 units, so typing and
 * Backspace decode the text, change it at the caret and encode it again. A change stores text and
 * caret first, then calls Refresh, and raises onValueChanged last, so listeners see the finished
 * state. Update refreshes as well, which keeps the caret blinking without input.
 */
#include "engine/ui/InputField.hpp"

#include "engine/core/World.hpp"
#include "engine/strings/Utf8.hpp"
#include "engine/text/RichText.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

#include <algorithm>
#include <cmath>

namespace engine::ui {
namespace {

// Rejects the control ranges below 0x20, at 0x7F and from 0x80 to 0x9F, so tabs and line breaks in
// typed text are dropped.
bool IsTypeable(char32_t codePoint) {
    return codePoint >= 0x20 && codePoint != 0x7F && !(codePoint >= 0x80 && codePoint < 0xA0);
}

// Code points above 0xFFFF take a surrogate pair in UTF-16.
std::size_t Utf16Units(char32_t codePoint) { return codePoint > 0xFFFF ? 2 : 1; }

}  // namespace

std::string InputField::Limited(std::string_view value) const {
    if (characterLimit <= 0) return std::string(value);
    return strings::TruncateUtf16(value, static_cast<std::size_t>(characterLimit));
}

void InputField::SetText(std::string_view value) {
    const std::string limited = Limited(value);
    // Compared after cutting, so a value that differs only beyond the limit raises no event and
    // leaves the caret alone.
    if (limited == text) return;
    SetTextWithoutNotify(limited);
    onValueChanged.Invoke(text);
}

void InputField::SetTextWithoutNotify(std::string_view value) {
    text = Limited(value);
    // Moving the caret to the end keeps it within the new text, which the insert and erase calls
    // rely on.
    caret = static_cast<int>(strings::DecodeUtf8(text).size());
    Refresh();
}

std::string InputField::DisplayedText() const {
    if (contentType != ContentType::Password) return text;
    const std::size_t count = strings::DecodeUtf8(text).size();
    return strings::EncodeUtf8(std::u32string(count, asteriskChar));
}

void InputField::ActivateInputField() {
    if (isFocused || !IsActiveAndEnabled() || !IsInteractable()) return;
    isFocused = true;
    textAtFocus = text;
    caret = static_cast<int>(strings::DecodeUtf8(text).size());
    focusTime = GetWorld().GetTime().unscaledTime;
    Refresh();
}

void InputField::DeactivateInputField() {
    if (!isFocused) return;
    // Cleared before the event, so a nested call or the later loss of selection returns at the
    // check above and onEndEdit is raised once per edit.
    isFocused = false;
    Refresh();
    onEndEdit.Invoke(text);
}

void InputField::Update() {
    Selectable::Update();
    Refresh();
}

void InputField::OnSelect() {
    Selectable::OnSelect();
    ActivateInputField();
    onSelect.Invoke(text);
}

void InputField::OnDeselect() {
    // Ending the edit first means onEndEdit comes before onDeselect.
    DeactivateInputField();
    Selectable::OnDeselect();
    onDeselect.Invoke(text);
}

void InputField::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button == PointerButton::Left) ActivateInputField();
}

void InputField::OnTextInput(std::string_view utf8) {
    if (!isFocused) return;
    std::u32string codePoints = strings::DecodeUtf8(text);
    std::size_t units = strings::Utf16Length(text);
    bool isChanged = false;
    for (char32_t typed : strings::DecodeUtf8(utf8)) {
        if (!IsTypeable(typed)) continue;
        // A character that does not fit is skipped without ending the loop, so a narrower one
        // after it may still go in: with one unit left, an emoji of two units is dropped and a
        // following letter is taken.
        if (characterLimit > 0 && units + Utf16Units(typed) > static_cast<std::size_t>(characterLimit)) continue;
        codePoints.insert(codePoints.begin() + caret, typed);
        units += Utf16Units(typed);
        ++caret;
        isChanged = true;
    }
    if (!isChanged) return;
    text = strings::EncodeUtf8(codePoints);
    Refresh();
    onValueChanged.Invoke(text);
}

void InputField::OnKeyDown(input::KeyCode key) {
    if (!isFocused) return;
    std::u32string codePoints = strings::DecodeUtf8(text);
    switch (key) {
        case input::KeyCode::Backspace:
            if (caret == 0) return;
            codePoints.erase(static_cast<std::size_t>(caret - 1), 1);
            --caret;
            text = strings::EncodeUtf8(codePoints);
            Refresh();
            onValueChanged.Invoke(text);
            return;
        case input::KeyCode::LeftArrow:
            caret = std::max(0, caret - 1);
            break;
        case input::KeyCode::RightArrow:
            caret = std::min(static_cast<int>(codePoints.size()), caret + 1);
            break;
        case input::KeyCode::Return:
            // Raised while the field is still focused; onEndEdit follows from the deactivation.
            onSubmit.Invoke(text);
            DeactivateInputField();
            return;
        case input::KeyCode::Escape:
            // Going through SetText raises onValueChanged if the text differs from the one at
            // focus, and does so before onEndEdit.
            if (restoreOriginalTextOnEscape) SetText(textAtFocus);
            DeactivateInputField();
            return;
        default:
            return;
    }
    Refresh();
}

void InputField::Refresh() const {
    if (Graphic* hint = placeholder.Get()) {
        hint->SetEnabled(text.empty());
        if (auto* hintText = dynamic_cast<Text*>(hint)) hintText->isClippedToRect = true;
    }
    Text* shown = textComponent.Get();
    if (!shown) return;
    const std::string displayed = DisplayedText();
    // Escaping makes typed markup show up as plain characters when the component reads rich text.
    shown->text = shown->richText ? text::EscapeRichText(displayed) : displayed;
    shown->enableWordWrapping = false;
    shown->isClippedToRect = true;
    const double sinceFocus = GetWorld().GetTime().unscaledTime - focusTime;
    // The caret shows in the first half of each period counted from focusTime, so it is visible
    // right after focusing. One period is about 1.18 seconds.
    const bool isCaretOn = isFocused && std::fmod(sinceFocus, CaretBlinkSeconds) < CaretBlinkSeconds * 0.5;
    shown->caretIndex = isCaretOn ? caret : -1;
    ScrollToCaret(*shown);
}

void InputField::ScrollToCaret(Text& shown) const {
    // Room for the caret is kept free so that it still fits behind the last character.
    const float visible = std::max(0.0f, shown.Rect().Size().x - Text::CaretWidth);
    const float caretX = shown.CaretOffset(caret);
    const engine::Rect bounds = shown.Layout().bounds;
    const float end = std::max(caretX, bounds.x + bounds.width);
    // Starts from the last scroll, so the view moves only when it must. With visible 100 and caret
    // and text end at 150, scroll 0 becomes 50; after deleting back to 120, the cap on blank space
    // lowers it to 20.
    float scroll = shown.horizontalScroll;
    scroll = std::min(scroll, caretX);                         // the caret went left of the view
    scroll = std::max(scroll, caretX - visible);               // or right of it
    scroll = std::min(scroll, std::max(0.0f, end - visible));  // no blank space after a shortened text
    shown.horizontalScroll = std::max(0.0f, scroll);
}

}  // namespace engine::ui
