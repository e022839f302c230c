/*
 * Builds a two-row notice in the bottom left corner of a login panel from plain labels and two
 * clickable ones. AttachToLogin creates the holder object and lays the pieces out by fixed
 * offsets. Link builds on Label and adds a button whose listener opens the address through the
 * world's Input service. Addresses are put together when the notice is attached, so links that
 * exist keep the backend base they were built with.
 */
#include "game/lobby/LegalLinks.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/log/Log.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

#include "game/network/BackendConfig.hpp"
#include "game/ui/KitAssets.hpp"

namespace game {
namespace {

constexpr engine::Vec2 BottomLeft{0.0f, 0.0f};
constexpr engine::Vec2 LegalSize{260.0f, 24.0f};

void Place(engine::ui::Text& text, engine::Vec2 position, engine::Vec2 size) {
    engine::ui::RectOf(text.GetObject()).Place(BottomLeft, position, size);
}

}  // namespace

std::string LegalLinks::TermsUrl(engine::World& world) { return BackendConfig::Of(world).BaseUrl() + "/terms.html"; }

std::string LegalLinks::PrivacyUrl(engine::World& world) {
    return BackendConfig::Of(world).BaseUrl() + "/privacy.html";
}

void LegalLinks::AttachToLogin(engine::Object* loginPanel) {
    // The child's name is also the mark of an earlier call; it must match the name created below,
    // or a second call would add another notice.
    if (!loginPanel || loginPanel->FindChild("UIK_Legal")) return;
    engine::World& world = loginPanel->GetWorld();
    const engine::text::Font* font = KitAssets::Font(world, FontName);
    engine::Object& legal = world.CreateObject("UIK_Legal", loginPanel);
    engine::ui::RectOf(legal).Place(BottomLeft, {8.0f, 6.0f}, LegalSize);
    Place(Label(legal, "By logging in you agree to the", font, MutedColor), {0.0f, 12.0f}, {260.0f, LinkHeight});
    // Nothing here is measured from the text: this link spans 0 to 68, "and" spans 72 to 92 and
    // the second link 93 to 171. A changed wording, font or size needs new numbers.
    Link(legal, "TERMS OF USE", TermsUrl(world), font, {0.0f, 0.0f}, 68.0f);
    Place(Label(legal, "and", font, MutedColor), {72.0f, 0.0f}, {20.0f, LinkHeight});
    Link(legal, "PRIVACY POLICY", PrivacyUrl(world), font, {93.0f, 0.0f}, 78.0f);
}

engine::ui::Text& LegalLinks::Label(engine::Object& parent, std::string_view text, const engine::text::Font* font,
                                    engine::Color color) {
    engine::Object& object = parent.GetWorld().CreateObject("Text", &parent);
    engine::ui::RectOf(object).Place(BottomLeft, {}, {LegalSize.x, LinkHeight});
    auto& label = object.Add<engine::ui::Text>();
    label.text = std::string(text);
    // Without a font the text component keeps the one it starts with.
    if (font) label.font = font;
    label.fontSize = 8;
    label.color = color;
    label.horizontalAlignment = engine::text::HorizontalAlignment::Left;
    label.verticalAlignment = engine::text::VerticalAlignment::Bottom;
    label.enableWordWrapping = false;
    label.raycastTarget = false;
    return label;
}

engine::ui::Text& LegalLinks::Link(engine::Object& parent, std::string_view text, std::string url,
                                   const engine::text::Font* font, engine::Vec2 position, float width) {
    engine::ui::Text& label = Label(parent, "<u>" + std::string(text) + "</u>", font, LinkColor);
    // Replaces the full-width rectangle from Label; at 260 units wide the two links would overlap
    // on their shared row.
    Place(label, position, {width, LinkHeight});
    label.raycastTarget = true;
    // Negative padding enlarges the hit area beyond the rectangle: 68 by 10 becomes 74 by 24.
    // Sideways the two links still stay apart, ending at 71 and starting at 90.
    label.raycastPadding = {.left = -3.0f, .bottom = -7.0f, .right = -3.0f, .top = -7.0f};
    auto& button = label.GetObject().Add<engine::ui::Button>();
    button.transition = engine::ui::Selectable::Transition::None;
    button.navigation = engine::ui::Selectable::Navigation::None;
    engine::World& world = parent.GetWorld();
    // The listener owns the address, since the parameter ends with this call, but holds the world
    // by reference, so the world must outlive the button.
    button.onClick.AddListener([&world, url = std::move(url)] {
        if (!world.Service<engine::input::Input>().OpenUrl(url)) engine::log::Warn("login", "cannot open link {}", url);
    });
    return label;
}

}  // namespace game
