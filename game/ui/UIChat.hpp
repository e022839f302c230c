#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/render/Sprite.hpp"

#include <string>
#include <string_view>

namespace engine {
class Object;
class World;
namespace ui {
class CanvasGroup;
class Image;
class InputField;
class ScrollRect;
class Text;
}  // namespace ui
}  // namespace engine

namespace game {

class LocalPlayerChat;
class Player;

/// The client's chat window: recent lines that fade when nobody types, a one-line input opened by
/// Enter or a small button, and a row of emote buttons. While typing, every line shows in full and
/// the other players see a typing indicator. The scene gives the input, the line list, the line
/// template and the scroll view; the open button, emote menu and line backings are built here.
class UIChat final : public engine::Component {
public:
    static constexpr int MaxChatLength = 40;
    static constexpr double VisibleSeconds = 8.0;
    static constexpr double FadeSeconds = 1.5;
    static constexpr int MaxMessages = 30;
    static constexpr double FocusGraceSeconds = 0.4;
    static constexpr const char* LeaveCommand = "/leave";

    /// One chat line: its age, text, fade and dim backing.
    class ChatLine final : public engine::Component {
    public:
        static constexpr float BackingAlpha = 0.55f;

        double born = 0.0;
        engine::Handle<engine::ui::Text> text;
        engine::Handle<engine::ui::CanvasGroup> group;
        engine::Handle<engine::Object> backing;
        engine::Handle<engine::ui::Image> backingImg;

        void Awake() override;
        void LateUpdate() override;
        void OnDestroy() override;
        /// How strongly the line shows `now`: 1 while all are shown, else fading after 8 s over 1.5 s.
        [[nodiscard]] static float Strength(double now, double born, bool showAll);
    };

    // Set by the scene.
    engine::Handle<engine::ui::InputField> inputField;
    engine::Handle<engine::Object> messageParent;
    std::string lineTemplate;
    engine::Handle<engine::ui::ScrollRect> scrollRect;

    [[nodiscard]] static UIChat* Instance(const engine::World& world);

    void Awake() override;
    void Start() override;
    void Update() override;

    void BindPlayer(Player& player);
    void StartTyping();
    void StopTyping();
    /// Appends a line already formatted with rich-text tags and keeps the newest 30.
    void AddMessage(const std::string& text);
    void OnSendButtonClicked();
    /// Clears the overlay (the return to the lobby).
    void Reset();

    [[nodiscard]] bool IsTyping() const { return isTyping; }
    [[nodiscard]] bool ShowAll() const { return isTyping; }
    [[nodiscard]] engine::Object* OpenButton() const { return openButton.Get(); }
    [[nodiscard]] engine::Object* EmoteMenu() const { return emoteMenu.Get(); }
    [[nodiscard]] LocalPlayerChat* BoundChat() const;

    /// The speech icon of the open button, 10 × 8 pixels.
    [[nodiscard]] static engine::SpritePtr SpeechSprite(engine::World& world);

private:
    void ApplyOverlayStyle();
    void BuildOpenButton();
    void BuildEmoteButton(engine::Object& row, float buttonWidth, float buttonHeight, float iconScale);
    void SendMessage();
    void SendEmote(int index);
    void ToggleEmoteMenu();
    void ShowEmoteMenu(bool isShown);
    void ReleaseInput();
    [[nodiscard]] double Now() const;

    engine::Handle<LocalPlayerChat> player;
    engine::Handle<engine::Object> openButton;
    engine::Handle<engine::Object> emoteMenu;
    bool isTyping = false;
    double typingSince = 0.0;
    /// Canvas units the lines move up while the emote menu is open.
    int emoteMenuLift = 0;
};

}  // namespace game
