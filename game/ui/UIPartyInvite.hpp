#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Color.hpp"
#include "engine/math/Vector.hpp"
#include "engine/render/Sprite.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {
class Object;
class World;
namespace text {
class Font;
}
namespace ui {
class Button;
class Text;
}  // namespace ui
}  // namespace engine

namespace game {

class LobbyPlayer;

/// The duo invite popup, made on the first invite and kept: who invites, JOIN and NO, hidden
/// after 25 s. Also the duo buttons of the lobby list rows, and the text and button builders the
/// player menu shares.
class UIPartyInvite final : public engine::Component {
public:
    static constexpr double ShowSeconds = 25.0;
    static constexpr int SortingOrder = 85;
    static constexpr const char* InviteSuffix = " invites you to a duo";
    static constexpr const char* RowButtonName = "UIK_PartyButton";
    static constexpr const char* SmallFontName = "PixelOperator8 Raster 8";
    static constexpr const char* BigFontName = "PixelOperatorHB Raster 16";

    [[nodiscard]] static UIPartyInvite* Instance(const engine::World& world);
    /// Shows the popup for an invite, making it on the first one.
    static void Show(engine::World& world, std::uint32_t inviterNetId, const std::string& inviterName);
    /// Adds "+DUO", the partner's "DUO" badge or nothing to a lobby list row.
    static void AttachRowButton(engine::Object& row, LobbyPlayer& rowPlayer);
    /// The local player's lobby record, or none.
    [[nodiscard]] static LobbyPlayer* Local(engine::World& world);

    // Builders shared with the player menu.
    struct Fonts {
        const engine::text::Font* small = nullptr;
        const engine::text::Font* big = nullptr;
    };
    /// The two fonts of the World, looked up until the small one is found.
    static const Fonts& LoadAssets(engine::World& world);
    [[nodiscard]] static engine::SpritePtr Kit(engine::World& world, std::string_view name);
    static engine::ui::Text& NewText(engine::Object& parent, std::string name, std::string_view text,
                                     const engine::text::Font* font, int size, engine::Color color);
    static engine::ui::Button& MakeButton(engine::Object& parent, std::string name, std::string_view text,
                                          std::string_view sprite, engine::Vec2 pos, engine::Vec2 size, bool small);

    void Update() override;

    /// The buttons: answer and hide.
    void Accept() { Answer(true); }
    void Decline() { Answer(false); }
    void Answer(bool accept);

    [[nodiscard]] bool IsShown() const;
    [[nodiscard]] std::uint32_t InviterNetId() const { return inviterNetId; }
    /// What the popup reads, without its markup.
    [[nodiscard]] const std::string& Text() const { return text; }
    [[nodiscard]] engine::Object* Panel() const { return panel.Get(); }

private:
    void Build();
    void Show(std::uint32_t inviter, const std::string& inviterName);
    void FitMessage(const std::string& line);

    engine::Handle<engine::Object> panel;
    engine::Handle<engine::ui::Text> message;
    std::uint32_t inviterNetId = 0;
    std::string text;
    double hideAt = 0.0;
};

}  // namespace game
