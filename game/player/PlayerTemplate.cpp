#include "game/player/PlayerTemplate.hpp"

#include "engine/core/Object.hpp"
#include "engine/physics/CircleCollider.hpp"
#include "game/chat/LocalPlayerChat.hpp"
#include "game/chat/UIPlayerChatBubble.hpp"
#include "game/chat/UISpeechBubble.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/LocalPlayerInitializer.hpp"
#include "game/player/NetworkEquipment.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/player/PlayerInventory.hpp"
#include "game/player/PlayerStats.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkTransform.hpp"

namespace game {

void PlayerTemplate::Build(engine::Object& player) {
    player.Add<net::NetworkIdentity>();
    player.Add<net::NetworkTransform>();
    player.Add<Player>();
    player.Add<PlayerAccount>();
    player.Add<LobbyPlayer>();
    player.Add<PlayerInventory>();
    player.Add<NetworkEquipment>();
    player.Add<PlayerStats>();
    player.Add<LocalPlayerInitializer>();
    player.Add<engine::CircleCollider>(BodyRadius);
    UIPlayerChatBubble::BuildBelow(player);
    UISpeechBubble::BuildBelow(player);
    player.Add<LocalPlayerChat>();
}

}  // namespace game
