/*
 * Turns a click on its object into UIChat::StartTyping, if a chat exists.
 */
#include "game/ui/ChatPanelClick.hpp"

#include "game/ui/UIChat.hpp"

namespace game {

void ChatPanelClick::OnPointerClick(engine::ui::PointerEventData&) {
    if (UIChat* chat = UIChat::Instance(GetWorld())) chat->StartTyping();
}

}  // namespace game
