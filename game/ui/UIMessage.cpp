/*
 * Shows one HUD message at a time and hides it again through a timed coroutine. Each new message
 * cancels the running coroutine before starting its own, so one timer at most is pending. The text
 * and the shown flag are kept in the component as well as on the line, so both can be read when no
 * line is set.
 */
#include "game/ui/UIMessage.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/strings/Utf8.hpp"
#include "engine/text/RichText.hpp"
#include "engine/ui/Text.hpp"

#include "game/ui/SceneInstance.hpp"

namespace game {

void UIMessage::Awake() { SceneInstance<UIMessage>::Set(*this); }

UIMessage* UIMessage::Instance(const engine::World& world) { return SceneInstance<UIMessage>::Get(world); }

void UIMessage::ShowMessage(const std::string& message, MessageType messageType) {
    // An older routine left running would wake at its own end and hide the newer message too
    // early.
    StopAllCoroutines();
    StartCoroutine(ShowRoutine(message, messageType));
}

std::string UIMessage::ShownText() const {
    std::string shown;
    for (const engine::text::StyledChar& glyph : engine::text::ParseRichText(lineText, {})) {
        engine::strings::AppendUtf8(shown, glyph.codePoint);
    }
    return shown;
}

void UIMessage::Clear() {
    StopAllCoroutines();
    SetLine("");
    SetShown(false);
}

// Takes the message by value, so the coroutine owns its copy and does not depend on the caller's
// string.
engine::Task UIMessage::ShowRoutine(std::string message, MessageType messageType) {
    type = messageType;
    SetLine(message);
    engine::ui::Text* line = text.Get();
    if (line) {
        switch (messageType) {
            case MessageType::Info:
                line->color = infoColor;
                break;
            case MessageType::Error:
                line->color = errorColor;
                break;
            case MessageType::Success:
                line->color = successColor;
                break;
            default:
                break;  // an unknown kind keeps the colour it had
        }
    }
    SetShown(true);
    co_await engine::Seconds(ShowSeconds);
    SetShown(false);
}

void UIMessage::SetLine(const std::string& message) {
    lineText = message;
    if (engine::ui::Text* line = text.Get()) line->text = message;
}

void UIMessage::SetShown(bool shown) {
    isShown = shown;
    if (engine::ui::Text* line = text.Get()) line->GetObject().SetActive(shown);
}

}  // namespace game
