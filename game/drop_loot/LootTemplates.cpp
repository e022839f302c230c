/*
 * Builds the two networked loot objects, the chest and the item lying in the world. Register ties
 * each builder to a template name, and the chest's dropper later asks for the world item by that
 * name. Both builders add the same components on a headless process and leave out only the
 * sprites.
 */
#include "game/drop_loot/LootTemplates.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/CircleCollider.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/RigidBody.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkManager.hpp"

#include "game/drop_loot/Item.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/drop_loot/NetworkChest.hpp"
#include "game/drop_loot/NetworkItemDropper.hpp"

namespace game {
namespace {

constexpr engine::Vec2 ChestSize{1.0f, 0.75f};
constexpr float ItemTouchRadius = 0.3f;

}  // namespace

void LootTemplates::Register(engine::World& world) {
    net::RegisterNetworkTemplate(world, ChestName, &LootTemplates::BuildChest);
    net::RegisterNetworkTemplate(world, WorldItemName, &LootTemplates::BuildWorldItem);
}

void LootTemplates::BuildChest(engine::Object& chest) {
    engine::World& world = chest.GetWorld();
    chest.Add<net::NetworkIdentity>();
    auto& networkChest = chest.Add<NetworkChest>();
    // This must be a name that Register has registered; the dropper logs an error and spawns
    // nothing for an unknown template.
    chest.Add<NetworkItemDropper>().itemPrefab = WorldItemName;
    chest.SetLayer(engine::PhysicsWorld::Of(world).LayerIndex(ChestLayer));
    chest.Add<engine::BoxCollider>(ChestSize);
    // The renderer sits on a child object, where NetworkChest::Awake looks for it with
    // GetInChildren.
    auto& look = world.CreateObject("Sprite", &chest).Add<engine::SpriteRenderer>();
    look.SetSortingLayerName("World");
    if (LootKit::Headless(world)) return;
    // Both sprites are stored on the chest because its UpdateVisual switches between them when the
    // opened flag changes.
    networkChest.chestClosed = LootKit::Get(world, "chest_closed");
    networkChest.chestOpen = LootKit::Get(world, "chest_open");
    look.sprite = networkChest.chestClosed;
}

void LootTemplates::BuildWorldItem(engine::Object& item) {
    engine::World& world = item.GetWorld();
    item.Add<net::NetworkIdentity>();
    item.Add<Item>();
    auto& look = item.Add<engine::SpriteRenderer>();
    look.SetSortingLayerName("World");
    auto& touch = item.Add<engine::CircleCollider>(ItemTouchRadius);
    // A trigger reports overlaps without blocking or pushing what touches it.
    touch.SetTrigger(true);
    // Moved by code only: the scatter is a hop, not a slide.
    item.Add<engine::RigidBody>(engine::BodyType::Kinematic);
    if (!LootKit::Headless(world)) look.sprite = LootKit::Get(world, "loot_pouch");
}

}  // namespace game
