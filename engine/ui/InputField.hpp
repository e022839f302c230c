#pragma once

#include "engine/core/Handle.hpp"
#include "engine/ui/Selectable.hpp"
#include "engine/ui/UiEvent.hpp"

#include <string>
#include <string_view>

namespace engine::ui {

class Graphic;
class Text;

/// A one-line text box. Selecting it focuses it for typing (text from the event system's
/// typing, or SendText/SendKey); Return submits and ends the edit, Escape puts back the text it
/// had when focused and ends the edit, losing the selection ends it too. The character limit
/// counts UTF-16 units, as the backend does. Its text component draws on one line, clipped to
/// its rect and scrolled sideways so that the caret stays inside.
class InputField : public Selectable, public IPointerClickHandler, public ITextInputHandler {
public:
    enum class ContentType { Standard, Password };
    static constexpr double CaretBlinkSeconds = 1.0 / 0.85;

    Handle<Text> textComponent;
    /// Shown while the text is empty.
    Handle<Graphic> placeholder;
    ContentType contentType = ContentType::Standard;
    char32_t asteriskChar = U'*';
    /// 0: no limit.
    int characterLimit = 0;
    bool restoreOriginalTextOnEscape = true;
    /// On a phone: no extra input line of the platform above the on-screen keyboard, so the
    /// field itself shows what is typed (and must stay in sight).
    bool shouldHideMobileInput = false;
    UiEvent<std::string> onValueChanged;
    UiEvent<std::string> onEndEdit;
    UiEvent<std::string> onSubmit;
    UiEvent<std::string> onSelect;
    UiEvent<std::string> onDeselect;

    [[nodiscard]] const std::string& GetText() const { return text; }
    /// Cut to the character limit; raises onValueChanged when it changes.
    void SetText(std::string_view value);
    void SetTextWithoutNotify(std::string_view value);
    /// What the text component shows: the text, or one mask character per character.
    [[nodiscard]] std::string DisplayedText() const;

    [[nodiscard]] bool IsFocused() const { return isFocused; }
    void ActivateInputField();
    void DeactivateInputField();
    /// In characters (code points) from the start.
    [[nodiscard]] int CaretPosition() const { return caret; }

    /// Typing straight into the field (it must be focused).
    void SendText(std::string_view utf8) { OnTextInput(utf8); }
    void SendKey(input::KeyCode key) { OnKeyDown(key); }

    void Update() override;
    void OnSelect() override;
    void OnDeselect() override;
    void OnPointerClick(PointerEventData& eventData) override;
    void OnTextInput(std::string_view utf8) override;
    void OnKeyDown(input::KeyCode key) override;

private:
    [[nodiscard]] std::string Limited(std::string_view value) const;
    void Refresh() const;
    void ScrollToCaret(Text& shown) const;

    std::string text;
    std::string textAtFocus;
    int caret = 0;
    bool isFocused = false;
    double focusTime = 0.0;
};

}  // namespace engine::ui
