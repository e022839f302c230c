#pragma once

namespace engine {
class Object;
class World;
namespace ui {
class Button;
}
}  // namespace engine

namespace game {

class UIChat;
class UIManager;
class UIMessage;
class UIRoots;

/// What the HUD canvas holds, for the screens that plug into it.
struct HudObjects {
    engine::Object* canvas = nullptr;
    UIManager* hub = nullptr;
    UIMessage* toast = nullptr;
    UIRoots* roots = nullptr;
    UIChat* chat = nullptr;
    /// The logout button; the login flow adds its click listener.
    engine::ui::Button* logoutButton = nullptr;
};

/// Builds the scene's HUD canvas on a client: the UI hub with its logout button and match menu
/// (the living-players counter), the toast line, the chat panel and the players root. The bag, lobby and chat
/// screens are built by their own builders and handed to the hub. A headless World gets nothing.
class HudBuilder {
public:
    static constexpr int SortingOrder = 10;
    /// The toast's own canvas: above the HUD and every screen canvas.
    static constexpr int ToastSortingOrder = 40;

    static HudObjects Build(engine::World& world);
};

}  // namespace game
