#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Task.hpp"
#include "engine/math/Color.hpp"

#include <cstdint>
#include <string>

namespace engine {
class World;
namespace ui {
class Text;
}
}  // namespace engine

namespace game {

/// The one-line toast of the HUD: one message at a time, shown for 3 s of game time; a newer
/// message replaces the one on screen at once. The line (`text`) sits on an object of its own,
/// which is shown and hidden as a whole. A headless World has none: callers test Instance first.
class UIMessage final : public engine::Component {
public:
    /// Travels as a variable-length integer of its number.
    enum class MessageType : std::int32_t { Success = 0, Error = 1, Info = 2 };
    static constexpr double ShowSeconds = 3.0;

    /// The line that shows the message; set by the scene.
    engine::Handle<engine::ui::Text> text;
    engine::Color successColor{0.0f, 1.0f, 0.0f, 1.0f};
    engine::Color errorColor{1.0f, 0.0f, 0.0f, 1.0f};
    engine::Color infoColor{1.0f, 1.0f, 1.0f, 1.0f};

    void Awake() override;

    /// The toast of the World's scene: the last one created; none once it is destroyed.
    [[nodiscard]] static UIMessage* Instance(const engine::World& world);

    /// Ends any toast on screen, then shows this one for ShowSeconds.
    void ShowMessage(const std::string& message, MessageType type);
    /// Ends any toast on screen, empties the line and hides it.
    void Clear();

    [[nodiscard]] bool IsShown() const { return isShown; }
    /// The line's text (left in place when a toast ends by itself).
    [[nodiscard]] const std::string& Text() const { return lineText; }
    /// The line as it reads: its markup applied, escaped names as typed.
    [[nodiscard]] std::string ShownText() const;
    /// The kind of the last message shown.
    [[nodiscard]] MessageType Type() const { return type; }

private:
    engine::Task ShowRoutine(std::string message, MessageType messageType);
    void SetLine(const std::string& message);
    void SetShown(bool shown);

    std::string lineText;
    MessageType type = MessageType::Info;
    bool isShown = false;
};

}  // namespace game
