#include "game/player/PlayerTemplate.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/CircleCollider.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/RigidBody.hpp"
#include "engine/render/SortingGroup.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkTransform.hpp"

#include "game/chat/LocalPlayerChat.hpp"
#include "game/chat/UIPlayerChatBubble.hpp"
#include "game/chat/UISpeechBubble.hpp"
#include "game/combat/Health.hpp"
#include "game/combat/PlayerWeaponTemplate.hpp"
#include "game/combat/TeamIdentity.hpp"
#include "game/debug/PlayerDebugCommands.hpp"
#include "game/drop_loot/LootTemplates.hpp"
#include "game/drop_loot/NetworkItemDropper.hpp"
#include "game/drop_loot/PickUpSystem.hpp"
#include "game/layer_sorting/YSortRoot.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/LocalPlayerInitializer.hpp"
#include "game/player/NetworkEquipment.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/player/PlayerAnimations.hpp"
#include "game/player/PlayerCombat.hpp"
#include "game/player/PlayerDeathHandler.hpp"
#include "game/player/PlayerDeathVisual.hpp"
#include "game/player/PlayerInventory.hpp"
#include "game/player/PlayerMove.hpp"
#include "game/player/PlayerStats.hpp"
#include "game/quick_weapons/QuickWeaponController.hpp"
#include "game/ui/UIPlayerVisibility.hpp"

#include <array>

namespace game {
namespace {

constexpr std::array<const char*, 4> PartNames{"Head", "Body", "LegLeft", "LegRight"};

}  // namespace

void PlayerTemplate::Build(engine::Object& player) {
    player.Add<net::NetworkIdentity>();
    player.Add<net::NetworkTransform>();
    auto& playerPart = player.Add<Player>();
    playerPart.chestLayer = engine::PhysicsWorld::Of(player.GetWorld()).MaskOf({"Chests"});
    player.Add<PlayerAccount>();
    player.Add<LobbyPlayer>();
    player.Add<PlayerInventory>();
    auto& equipment = player.Add<NetworkEquipment>();
    player.Add<NetworkItemDropper>().itemPrefab = LootTemplates::WorldItemName;
    player.Add<PickUpSystem>();
    player.Add<Health>();
    player.Add<TeamIdentity>();
    player.Add<PlayerStats>();
    auto& move = player.Add<PlayerMove>();
    player.Add<QuickWeaponController>().equipment = equipment;
    player.Add<LocalPlayerInitializer>();
    player.Add<PlayerCombat>();
    player.Add<PlayerDebugCommands>();
    // Other bodies are blocked by the player while walking; a dash passes through them.
    player.SetLayer(engine::PhysicsWorld::Of(player.GetWorld()).LayerIndex("Hittable"));
    auto& body = player.Add<engine::RigidBody>(engine::BodyType::Kinematic);
    player.Add<engine::CircleCollider>(BodyRadius);
    UIPlayerChatBubble::BuildBelow(player);
    UISpeechBubble::BuildBelow(player);
    player.Add<LocalPlayerChat>();
    BuildVisual(player);
    auto& deathVisual = player.Add<PlayerDeathVisual>();
    for (const char* part : PartNames) {
        deathVisual.renderers.emplace_back(player.FindDescendant(part)->Get<engine::SpriteRenderer>());
    }
    player.Add<PlayerDeathHandler>();
    playerPart.deathVisual = &deathVisual;
    playerPart.rb = &body;
    playerPart.movement = &move;
}

void PlayerTemplate::BuildVisual(engine::Object& player) {
    engine::Object& visual = player.GetWorld().CreateObject(VisualRootName, &player);
    visual.Add<engine::SortingGroup>();
    visual.Add<YSortRoot>();
    visual.Add<PlayerAnimations>();
    for (const char* part : PartNames) player.GetWorld().CreateObject(part, &visual).Add<engine::SpriteRenderer>();
    PlayerWeaponTemplate::Build(visual);
    auto& visibility = player.Add<UIPlayerVisibility>();
    visibility.bodyRenderer = visual.FindChild("Body")->Get<engine::SpriteRenderer>();
}

}  // namespace game
