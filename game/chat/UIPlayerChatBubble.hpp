#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Color.hpp"

#include "engine/math/Rect.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace engine {
class Object;
class World;
namespace ui {
class Text;
}
}  // namespace engine

namespace game {

/// The last line a player said, on a dark plate below the player object: the text stays 10 s, the
/// bubble picture 2 s (game time); a new line restarts both.
class UIPlayerChatBubble final : public engine::Component {
public:
    static constexpr float TextSeconds = 10.0f;
    static constexpr float BubbleSeconds = 2.0f;
    static constexpr engine::Color32 BackingColor{26, 20, 16, 216};
    static constexpr const char* ObjectName = "ChatBubble";

    /// The carrying object with its world-space canvas, bubble picture and text, below `player`.
    static UIPlayerChatBubble& BuildBelow(engine::Object& player);
    /// The line as drawn: a zero-width space after every "<", so markup shows as typed.
    [[nodiscard]] static std::string Literal(std::string_view message);

    engine::Handle<engine::Object> bubble;
    engine::Handle<engine::ui::Text> messageText;

    void Start() override;
    void Update() override;
    void LateUpdate() override;

    /// Shows a line over the character (turning the carrying object on first).
    void Show(std::string_view message);
    /// Turns the carrying object off.
    void Hide();

    [[nodiscard]] engine::Object* Backing() const { return backing.Get(); }
    [[nodiscard]] bool IsStyled() const { return isStyled; }
    /// The plate's rectangle in world units; none while no plate shows.
    [[nodiscard]] std::optional<engine::Rect> PlateRect() const;

private:
    /// Once a frame for the World: plates that would cover each other are stacked, the one of the
    /// lower character staying in its place and the higher moving up just clear of it.
    static void StackPlates(engine::World& world);
    /// Once: the message takes the font, outline and on-screen size of the character's name tag.
    void ApplyNameplateStyle();
    void FitBacking();
    [[nodiscard]] double Now() const;

    engine::Handle<engine::Object> backing;
    double textHideAt = -1.0;
    double bubbleHideAt = -1.0;
    bool isStyled = false;
};

}  // namespace game
