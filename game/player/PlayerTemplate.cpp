/*
 * Assembles a player object: network, inventory, combat and movement components on the root, a
 * trigger child for speed zones, and a visual child with body parts, worn gear and weapon. Build
 * adds the components first, has BuildVisual create the picture tree, and then looks parts up by
 * name to hand their renderers and animators to the movement and death components. Those lookups
 * are dereferenced unchecked, so names and build order have to agree. Headless worlds get the same
 * parts and animators, but no art, name label or health bar.
 */
#include "game/player/PlayerTemplate.hpp"

#include "engine/anim/Animator.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/CircleCollider.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/RigidBody.hpp"
#include "engine/render/SortingGroup.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/ui/CanvasGroup.hpp"

#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkTransform.hpp"

#include "game/chat/LocalPlayerChat.hpp"
#include "game/chat/UIPlayerChatBubble.hpp"
#include "game/chat/UISpeechBubble.hpp"
#include "game/combat/Health.hpp"
#include "game/combat/PlayerWeaponTemplate.hpp"
#include "game/combat/TeamIdentity.hpp"
#include "game/cosmetics/CharacterSheets.hpp"
#include "game/debug/PlayerDebugCommands.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/drop_loot/LootTemplates.hpp"
#include "game/drop_loot/NetworkItemDropper.hpp"
#include "game/drop_loot/PickUpSystem.hpp"
#include "game/layer_sorting/EquipmentLayering.hpp"
#include "game/layer_sorting/YSortRoot.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/AgentVisualEquipment.hpp"
#include "game/player/CharacterFrames.hpp"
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
#include "game/player/SpeedModifier.hpp"
#include "game/popups/LevelPopup.hpp"
#include "game/quick_weapons/QuickWeaponController.hpp"
#include "game/ui/UIPlayerName.hpp"
#include "game/ui/UIPlayerVisibility.hpp"

#include <array>
#include <utility>

namespace game {
namespace {

// Child names under the visual root. BuildVisual creates them and Build finds them again for the
// death visual, so a part added here joins both.
constexpr std::array<const char*, 4> PartNames{"Head", "Body", "LegLeft", "LegRight"};
// The weapon is listed with the worn gear although PlayerWeaponTemplate builds it; the other five
// come from AddWornGear.
constexpr std::array<const char*, 6> WornPartNames{PlayerTemplate::ArmorName,     PlayerTemplate::ShieldName,
                                                   PlayerTemplate::HelmetName,    PlayerTemplate::BootsLeftName,
                                                   PlayerTemplate::BootsRightName, PlayerWeaponTemplate::WeaponName};
// Part name and the sheet prefix its frames are loaded by. The first of each pair must be a child
// that BuildVisual creates, since AddArt uses the lookup's result directly.
constexpr std::array<std::pair<const char*, const char*>, 4> PartSheets{
    {{"Head", "CharHead"}, {"Body", "CharBody"}, {"LegLeft", "CharLegsLeft"}, {"LegRight", "CharLegsRight"}}};
/// Above the body and the armour, below a weapon held in front.
constexpr int HeadOrder = 6;
/// Boots over the legs, under the body; a helmet over the head and a weapon held in front.
constexpr int BootsOrder = 3;
constexpr int HelmetOrder = 8;

// Standing and walking, switched by "isMoving"; "moveX" tells the side (-1 or 1).
std::shared_ptr<const engine::AnimatorController> WalkController() {
    // Built at the first call and then shared by every animator that asks for it, so it is handed
    // out as const; what differs between players has to live in the animators.
    static const auto controller = [] {
        auto made = std::make_shared<engine::AnimatorController>();
        // No transition reads "moveX"; its default of -1 agrees with art that is drawn facing
        // left.
        made->parameters = {{"moveX", engine::AnimatorParameterType::Float, -1.0f},
                            {"isMoving", engine::AnimatorParameterType::Bool, 0.0f}};
        made->states = {{.name = PlayerTemplate::IdleState, .length = PlayerTemplate::IdleSeconds, .isLooping = true},
                        {.name = PlayerTemplate::WalkState, .length = PlayerTemplate::WalkSeconds, .isLooping = true}};
        made->defaultState = PlayerTemplate::IdleState;
        using Mode = engine::AnimatorCondition::Mode;
        // The two transitions test the same flag in opposite ways, so a single bool drives both
        // directions.
        made->transitions = {
            {.from = PlayerTemplate::IdleState, .to = PlayerTemplate::WalkState, .conditions = {{"isMoving", Mode::If}}},
            {.from = PlayerTemplate::WalkState, .to = PlayerTemplate::IdleState, .conditions = {{"isMoving", Mode::IfNot}}}};
        return made;
    }();
    return controller;
}

// The part must already exist under the visual root.
engine::Animator& AddWalkAnimator(engine::Object& visual, const char* part) {
    return visual.FindChild(part)->Add<engine::Animator>(WalkController());
}

// The head is not animated of its own: it follows the body's animator with its one frame.
void AddArt(engine::Object& visual) {
    CharacterSheets& sheets = CharacterSheets::Of(visual.GetWorld());
    const auto* bodyAnimator = visual.FindChild("Body")->Get<engine::Animator>();
    for (const auto& [part, prefix] : PartSheets) {
        engine::Object& object = *visual.FindChild(part);
        const CharacterSheets::Frames& frames = sheets.FramesOf(visual.GetWorld(), prefix);
        auto& player = object.Add<CharacterFrames>();
        const auto* own = object.Get<engine::Animator>();
        player.animator = own ? own : bodyAnimator;
        player.idle = frames.idle;
        player.walk = frames.walk;
        // The first idle frame is shown from the start; a sheet without idle frames leaves the
        // renderer's sprite as it was.
        if (!frames.idle.empty()) object.Get<engine::SpriteRenderer>()->sprite = frames.idle.front();
    }
}

// The renderer starts disabled, so a slot with nothing worn draws nothing until something enables
// it.
engine::SpriteRenderer& AddWornPart(engine::Object& visual, const char* name, int order) {
    auto& renderer = visual.GetWorld().CreateObject(name, &visual).Add<engine::SpriteRenderer>();
    renderer.sortingOrder = order;
    renderer.SetEnabled(false);
    return renderer;
}

// The worn pictures carry the pivot that puts them on the character, so every offset stays 0.
void AddWornGear(engine::Object& visual, EquipmentLayering& layering) {
    // The same renderers go to two components: AgentVisualEquipment gets all six, while the
    // layering gets armour and shield. Those two start at order 0 and are handed over before
    // ApplySorting runs. The layering's weapon must be set by the caller beforehand, because it is
    // dereferenced at the end.
    auto& worn = visual.Add<AgentVisualEquipment>();
    auto& armor = AddWornPart(visual, PlayerTemplate::ArmorName, 0);
    auto& shield = AddWornPart(visual, PlayerTemplate::ShieldName, 0);
    auto& helmet = AddWornPart(visual, PlayerTemplate::HelmetName, HelmetOrder);
    layering.armor = &armor;
    layering.shield = &shield;
    worn.armorRenderer = armor;
    worn.shieldRenderer = shield;
    worn.helmetRenderer = helmet;
    worn.weaponRenderer = layering.weapon;
    worn.bootsLeftRenderer = AddWornPart(visual, PlayerTemplate::BootsLeftName, BootsOrder);
    worn.bootsRightRenderer = AddWornPart(visual, PlayerTemplate::BootsRightName, BootsOrder);
    worn.armorTransform = armor.GetObject();
    worn.shieldTransform = shield.GetObject();
    worn.helmetTransform = helmet.GetObject();
    worn.weaponTransform = layering.weapon->GetObject();
}

// Meets only speed zones: the body collider stays the one collider a weapon finds on a player.
void BuildSpeedSensor(engine::Object& player) {
    engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(player.GetWorld());
    // Registration comes before the index lookup below, so the sensor layer exists whether or not
    // a zone was placed earlier.
    SpeedModifier::RegisterLayers(physics);
    engine::Object& sensor = player.GetWorld().CreateObject(PlayerTemplate::SpeedSensorName, &player);
    sensor.SetLayer(physics.LayerIndex(SpeedModifier::SensorLayer));
    // As wide as the body collider (0.3), so a zone is met at the same distance as the body's
    // edge.
    sensor.Add<engine::CircleCollider>(PlayerTemplate::BodyRadius).SetTrigger(true);
}

}  // namespace

// The order matters in places: NetworkEquipment precedes the quick weapon controller that refers
// to it, and BuildVisual precedes all lookups of parts.
void PlayerTemplate::Build(engine::Object& player) {
    player.Add<net::NetworkIdentity>();
    player.Add<net::NetworkTransform>();
    auto& playerPart = player.Add<Player>();
    // Limits the mask to the "Chests" layer.
    playerPart.chestLayer = engine::PhysicsWorld::Of(player.GetWorld()).MaskOf({"Chests"});
    player.Add<PlayerAccount>();
    player.Add<LobbyPlayer>();
    player.Add<PlayerInventory>();
    auto& equipment = player.Add<NetworkEquipment>();
    player.Add<NetworkItemDropper>().itemPrefab = LootTemplates::WorldItemName;
    player.Add<PickUpSystem>();
    player.Add<Health>();
    player.Add<TeamIdentity>();
    player.Add<PlayerStats>().levelPopupPrefab = LevelPopup::TemplateName;
    auto& move = player.Add<PlayerMove>();
    player.Add<QuickWeaponController>().equipment = equipment;
    player.Add<LocalPlayerInitializer>();
    player.Add<PlayerCombat>();
    player.Add<PlayerDebugCommands>();
    // Other bodies are blocked by the player while walking; a dash passes through them.
    player.SetLayer(engine::PhysicsWorld::Of(player.GetWorld()).LayerIndex("Hittable"));
    // Kinematic, so forces and collisions do not push the player; its motion has to be set by
    // code.
    auto& body = player.Add<engine::RigidBody>(engine::BodyType::Kinematic);
    player.Add<engine::CircleCollider>(BodyRadius);
    // A child of its own, because a layer belongs to a whole object and the root is already on
    // "Hittable".
    BuildSpeedSensor(player);
    UIPlayerChatBubble::BuildBelow(player);
    UISpeechBubble::BuildBelow(player);
    player.Add<LocalPlayerChat>();
    BuildVisual(player);
    auto& deathVisual = player.Add<PlayerDeathVisual>();
    // The death visual collects ten renderers, four body parts and then six worn ones.
    // FindDescendant searches below the visual root too, where these objects sit.
    for (const char* part : PartNames) {
        deathVisual.renderers.emplace_back(player.FindDescendant(part)->Get<engine::SpriteRenderer>());
    }
    for (const char* part : WornPartNames) {
        deathVisual.renderers.emplace_back(player.FindDescendant(part)->Get<engine::SpriteRenderer>());
    }
    // In a headless world both canvas groups stay unset, so code that uses them has to allow for
    // that.
    if (!LootKit::Headless(player.GetWorld())) {
        deathVisual.playerNameCanvasGroup = UIPlayerName::BuildAbove(player).GetObject().Get<engine::ui::CanvasGroup>();
        deathVisual.healthBarCanvasGroup =
            UIPlayerVisibility::BuildHealthBar(player).uiHpSlider->Get<engine::ui::CanvasGroup>();
    }
    player.Add<PlayerDeathHandler>();
    playerPart.deathVisual = &deathVisual;
    playerPart.rb = &body;
    playerPart.movement = &move;
    // Movement gets three animators and none for the head, which has no animator of its own.
    engine::Object& visual = *player.FindChild(VisualRootName);
    move.bodyAnimator = visual.FindChild("Body")->Get<engine::Animator>();
    move.leftLegAnimator = visual.FindChild("LegLeft")->Get<engine::Animator>();
    move.rightLegAnimator = visual.FindChild("LegRight")->Get<engine::Animator>();
    move.agentVisual = visual.Get<AgentVisualEquipment>();
}

// Each step leans on the one before: parts, then their animators, then the weapon, then the
// layering that points at them, then the gear that reads the layering's weapon, and art last.
void PlayerTemplate::BuildVisual(engine::Object& player) {
    engine::Object& visual = player.GetWorld().CreateObject(VisualRootName, &player);
    // Sorted with the arena's props by height.
    visual.Add<engine::SortingGroup>().SetSortingLayerName("World");
    visual.Add<YSortRoot>();
    visual.Add<PlayerAnimations>();
    for (const char* part : PartNames) player.GetWorld().CreateObject(part, &visual).Add<engine::SpriteRenderer>();
    for (const char* part : {"Body", "LegLeft", "LegRight"}) AddWalkAnimator(visual, part);
    PlayerWeaponTemplate::Build(visual);
    auto& layering = visual.Add<EquipmentLayering>();
    layering.body = visual.FindChild("Body")->Get<engine::SpriteRenderer>();
    layering.legLeft = visual.FindChild("LegLeft")->Get<engine::SpriteRenderer>();
    layering.legRight = visual.FindChild("LegRight")->Get<engine::SpriteRenderer>();
    layering.weapon = visual.FindDescendant(PlayerWeaponTemplate::WeaponName)->Get<engine::SpriteRenderer>();
    AddWornGear(visual, layering);
    // Called once body, legs, weapon, armour and shield are all assigned.
    layering.ApplySorting();
    // The layering is never given the head, so its order is set by hand: 6, under the helmet's 8.
    visual.FindChild("Head")->Get<engine::SpriteRenderer>()->sortingOrder = HeadOrder;
    if (!LootKit::Headless(player.GetWorld())) AddArt(visual);
}

}  // namespace game
