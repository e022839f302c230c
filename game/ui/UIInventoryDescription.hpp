#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/render/Sprite.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace engine {
class Object;
namespace ui {
class CanvasGroup;
class Image;
class RectTransform;
class Text;
}  // namespace ui
}  // namespace engine

namespace game {

/// The detail panel of the bag window: icon, coloured title, body text and a row of up to two
/// buttons, a main action and a destroy action that must be pressed twice within three seconds.
/// The bag screen fills it; the panel knows nothing of items. The button row is built on first need.
class UIInventoryDescription final : public engine::Component {
public:
    using Action = std::function<void()>;

    static constexpr float DestroyConfirmSeconds = 3.0f;
    static constexpr std::string_view DestroyText = "DESTROY";
    static constexpr std::string_view ConfirmText = "SURE?";
    static constexpr std::string_view RowName = "UIK_ActionRow";

    engine::Handle<engine::ui::Image> itemImage;
    engine::Handle<engine::ui::Text> title;
    engine::Handle<engine::ui::Text> description;
    engine::Handle<engine::ui::CanvasGroup> group;

    [[nodiscard]] bool IsOpen() const { return isOpen; }

    void SetDescription(const engine::SpritePtr& sprite, std::string_view itemName, std::string_view itemDescription);
    void SetActions(std::string_view label, Action onClick, Action onDestroy);
    void SetAction(std::string_view label, Action onClick) { SetActions(label, std::move(onClick), nullptr); }
    void ResetDescription();
    void SetVisible(bool visible);
    /// Closes through the bag window when the panel sits in one, so its selection clears too.
    void Close();

    /// The built row and its parts, or none before the first need.
    [[nodiscard]] engine::Object* ActionRow() const;
    [[nodiscard]] engine::ui::RectTransform* MainButton() const;
    [[nodiscard]] engine::ui::RectTransform* DestroyButton() const;
    [[nodiscard]] engine::ui::Text* MainLabel() const;
    [[nodiscard]] engine::ui::Text* DestroyLabel() const;

    void PressMain();
    void PressDestroy();

    void Awake() override;
    void Update() override;

private:
    void BuildRow();
    engine::ui::RectTransform& BuildButton(engine::Object& row, std::string_view name, std::string_view colour,
                                           engine::Handle<engine::ui::Text>& label, void (UIInventoryDescription::*press)());
    void RebuildLayout();
    [[nodiscard]] double Now() const;

    engine::Handle<engine::Object> actionRow;
    engine::Handle<engine::ui::RectTransform> mainBtn;
    engine::Handle<engine::ui::RectTransform> destroyBtn;
    engine::Handle<engine::ui::Text> mainLabel;
    engine::Handle<engine::ui::Text> destroyLabel;
    Action mainAction;
    Action destroyAction;
    double destroyArmedUntil = 0.0;
    bool isOpen = false;
};

}  // namespace game
