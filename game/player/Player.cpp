/*
 * Keeps the world's list of players and its local player, and runs what a player object does over
 * the network: the server's resets and hiding, the owner's clicks on chests, pets and shrines, and
 * shop purchases. Awake enters an object in the shared PlayerRegistry and OnDestroy takes it out.
 * The networked methods begin with a Forward call and return if it passed the call on, so the
 * lines after it run on the receiving side. A purchase passes the checks in CmdBuyItem, then goes
 * to BuyGear or the cosmetic unlock; refusals and gear purchases are reported to the owner through
 * Answer.
 */
#include "game/player/Player.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/log/Log.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/render/Camera.hpp"
#include "engine/physics/RigidBody.hpp"

#include "game/combat/Health.hpp"
#include "game/cosmetics/Cosmetics.hpp"
#include "game/cosmetics/TrailFX.hpp"
#include "game/crafting/BoneWardFX.hpp"
#include "game/crafting/CraftNotifier.hpp"
#include "game/data/ItemDatabase.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/drop_loot/NetworkChest.hpp"
#include "game/input/GameInput.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/model/CosmeticItemSO.hpp"
#include "game/match/ArenaCamp.hpp"
#include "game/npcs/Merchant.hpp"
#include "game/pets/PetCompanion.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/player/PlayerDeathVisual.hpp"
#include "game/player/PlayerInventory.hpp"
#include "game/player/PlayerMove.hpp"
#include "game/player/PlayerStats.hpp"

#include "game/visuals/BountyFX.hpp"
#include "game/visuals/LegendaryWeaponFX.hpp"

#include <algorithm>

namespace game {
namespace {

constexpr const char* Tag = "shop";

engine::Vec2 Flat(engine::Vec3 point) { return {point.x, point.y}; }

// Kept as a service of the world. It holds handles, not pointers, so a player that has gone reads
// as null instead of dangling.
struct PlayerRegistry {
    std::vector<engine::Handle<Player>> players;
    engine::Handle<Player> localPlayer;
};

}  // namespace

Player::Player() {
    // The methods that start with a Forward call are registered here under their own names; a new
    // one needs its line here too.
    RegisterRpc<&Player::RpcResetPlayerState>("RpcResetPlayerState");
    RegisterRpc<&Player::RpcResetPlayerStateVis>("RpcResetPlayerStateVis");
    RegisterRpc<&Player::RpcHideForTransition>("RpcHideForTransition");
    RegisterCommand<&Player::CmdBuyItem>("CmdBuyItem");
    RegisterTarget<&Player::TargetBuyResult>("TargetBuyResult");
}

std::vector<Player*> Player::ActivePlayers(const engine::World& world) {
    std::vector<Player*> players;
    // Before the first player wakes the service may not exist; the result is then an empty list.
    if (const auto* registry = world.FindService<PlayerRegistry>()) {
        for (const engine::Handle<Player>& handle : registry->players) {
            // A handle may still resolve to a player already marked as destroyed, hence the second
            // test.
            if (Player* player = handle.Get(); player && !player->IsDestroyed()) players.push_back(player);
        }
    }
    return players;
}

Player* Player::LocalPlayer(const engine::World& world) {
    const auto* registry = world.FindService<PlayerRegistry>();
    return registry ? registry->localPlayer.Get() : nullptr;
}

game::Health* Player::Health() const { return health.Get(); }

void Player::Awake() {
    GetWorld().Service<PlayerRegistry>().players.emplace_back(this);
    health = GetObject().Get<game::Health>();
    AddClientComponents();
}

// What only a screen shows of a player.
void Player::AddClientComponents() {
    if (LootKit::Headless(GetWorld())) return;
    // An effect is added only if the object does not carry it yet, so that two of a kind never run
    // side by side.
    if (!GetObject().Get<LegendaryWeaponFX>()) GetObject().Add<LegendaryWeaponFX>();
    if (!GetObject().Get<BountyFX>()) GetObject().Add<BountyFX>();
    if (!GetObject().Get<TrailFX>()) GetObject().Add<TrailFX>();
    if (!GetObject().Get<CraftNotifier>()) GetObject().Add<CraftNotifier>();
    if (!GetObject().Get<BoneWardFX>()) GetObject().Add<BoneWardFX>();
}

void Player::OnDestroy() {
    auto& registry = GetWorld().Service<PlayerRegistry>();
    const engine::Handle<Player> self(this);
    // Also drops handles whose player is already gone, so dead entries do not pile up.
    std::erase_if(registry.players, [&self](const engine::Handle<Player>& player) { return player == self || !player; });
    if (registry.localPlayer == self) registry.localPlayer.Reset();
}

void Player::OnStartLocalPlayer() { GetWorld().Service<PlayerRegistry>().localPlayer = this; }

void Player::OnStopClient() {
    auto& registry = GetWorld().Service<PlayerRegistry>();
    // Other players' objects stop on this client too; they must leave the local player in place.
    if (registry.localPlayer == engine::Handle<Player>(this)) registry.localPlayer.Reset();
}

void Player::Update() {
    // A client holds other players' objects as well. Without the ownership test one click would
    // act for all of them.
    if (!IsClientActive() || !IsOwned()) return;
    using engine::input::KeyCode;
    const auto& input = GetWorld().Service<engine::input::Input>();
    if (input.GetMouseButtonDown(engine::input::MouseButton::Right) && !GameInput::TouchMode(GetWorld())) {
        InteractAtMouse(input.MousePosition());
    }
    const bool isShift = input.GetKey(KeyCode::LeftShift) || input.GetKey(KeyCode::RightShift);
    // Shift may be held, but F3 counts only in the frame it goes down, so holding both keys
    // switches the mode once.
    if (isShift && input.GetKeyDown(KeyCode::F3)) GameInput::ToggleForceTouch(GetWorld());
}

void Player::SetInMatch(bool inMatch) {
    PlayerDeathVisual* visual = deathVisual.Get();
    if (!visual) return;
    if (inMatch) {
        visual->ShowHealthBar();
    } else {
        visual->HideHealthBar();
    }
}

// Only the server moves the body, so a client leaves it out of its simulation.
void Player::SwitchBodyOn() {
    if (engine::RigidBody* body = rb.Get()) body->SetSimulated(IsServerActive());
    // Colliders and movement come on at server and client alike; only the body's simulation
    // depends on the side.
    for (engine::Collider* collider : GetObject().GetAll<engine::Collider>()) collider->SetEnabled(true);
    if (PlayerMove* move = movement.Get()) move->SetEnabled(true);
}

void Player::ResetPlayerState() {
    if (!ServerGuard("Player.ResetPlayerState")) return;
    // The clients' half of this reset repeats only SwitchBodyOn. Hit points and craft buffs are
    // restored here, on the server.
    SwitchBodyOn();
    if (game::Health* own = health.Get()) own->RestoreFullHealth();
    if (auto* stats = GetObject().Get<PlayerStats>()) stats->ResetCraftBuffs();
    RpcResetPlayerState();
}

void Player::ResetPlayerStateVis() {
    if (!ServerGuard("Player.ResetPlayerStateVis")) return;
    // The look is reset apart from the body: a caller that wants both back must also call
    // ResetPlayerState.
    RpcResetPlayerStateVis();
}

void Player::HideForTransition() {
    if (!ServerGuard("Player.HideForTransition")) return;
    RpcHideForTransition();
}

void Player::RpcResetPlayerState() {
    if (ForwardRpc<&Player::RpcResetPlayerState>()) return;
    SwitchBodyOn();
}

void Player::RpcResetPlayerStateVis() {
    if (ForwardRpc<&Player::RpcResetPlayerStateVis>()) return;
    if (PlayerDeathVisual* visual = deathVisual.Get()) {
        // Unhiding switches the renderers on again, ResetVisual brings back the alpha lost in the
        // death fade. A player that was both hidden and faded stays invisible if either is left
        // out.
        visual->SetHiddenForTransition(false);
        visual->ResetVisual();
    }
}

void Player::RpcHideForTransition() {
    if (ForwardRpc<&Player::RpcHideForTransition>()) return;
    if (PlayerDeathVisual* visual = deathVisual.Get()) visual->SetHiddenForTransition(true);
}

void Player::InteractAtMouse(engine::Vec2 mouse) {
    const engine::Camera* camera = engine::Camera::Main(GetWorld());
    if (camera) InteractAt(camera->ScreenToWorldPoint({mouse.x, mouse.y, 0.0f}).XY(), 0.0f);
}

bool Player::InteractAt(engine::Vec2 point, float touchRadius) {
    engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(GetWorld());
    // A click tests the exact point, a tap a circle around it: with radius 0.5 a chest whose edge
    // is 0.4 away is still found.
    const std::vector<engine::Collider*> touched = touchRadius > 0.0f
                                                       ? physics.OverlapCircle(point, touchRadius, chestLayer)
                                                       : physics.OverlapPointAll(point, chestLayer);
    const engine::Vec2 at = Flat(GetObject().Position());
    for (engine::Collider* collider : touched) {
        NetworkChest* chest = collider->GetObject().GetInParent<NetworkChest>();
        // The collider may sit on a child, so the chest is looked up among its parents. A chest
        // out of reach is passed over, not treated as the end of the search, so another one at the
        // same point can still open. A distance of exactly 2.0 is in reach.
        if (!chest || engine::Vec2::Distance(Flat(chest->GetObject().Position()), at) > ChestReach) continue;
        // The first chest in reach ends the interaction, so one click sends one request and chests
        // come before pets and shrines.
        chest->CmdTryOpenChest(NetId());
        return true;
    }
    const game::Health* own = health.Get();
    if (!own || !own->IsAlive()) return false;
    // The shrine is tried only if no pet took the click.
    return PetCompanion::TryTameAt(GetWorld(), at, point) || ArenaCamp::TryActivateShrine(GetWorld(), at, point);
}

// The owner sends only the item id; price, gold and ownership are looked up on the server. The
// order of the checks decides the message: a gear buyer who is both too far away and too poor
// reads that the purchase failed, not that gold is missing. Cosmetics skip both merchant checks
// and can be bought anywhere.
void Player::CmdBuyItem(int itemID) {
    if (ForwardCommand<&Player::CmdBuyItem>(itemID)) return;
    const ItemDatabase* database = ItemDatabase::Instance(GetWorld());
    const ItemPtr item = database ? database->GetItemSilent(itemID) : nullptr;
    if (!item) return Answer(PurchaseFailedText, UIMessage::MessageType::Error);
    const auto cosmetic = std::dynamic_pointer_cast<const CosmeticItemSO>(item);
    if (!cosmetic && !Merchant::AnySells(GetWorld(), itemID)) {
        engine::log::Warn(Tag, "[Shop] CmdBuyItem abgelehnt: Item {0} wird nicht verkauft.", itemID);
        return Answer(PurchaseFailedText, UIMessage::MessageType::Error);
    }
    if (!cosmetic && !IsAtMerchant(itemID)) return Answer(PurchaseFailedText, UIMessage::MessageType::Error);
    const auto* account = GetObject().Get<PlayerAccount>();
    // Gold equal to the price is enough: 50 gold buys an item for 50, 49 does not.
    if (!account || account->gold.Get() < item->Price) return Answer(NotEnoughGoldText, UIMessage::MessageType::Error);
    if (!cosmetic) return BuyGear(*item);
    auto* lobbyPlayer = GetObject().Get<LobbyPlayer>();
    if (!lobbyPlayer) return Answer(PurchaseFailedText, UIMessage::MessageType::Error);
    if (Cosmetics::OwnsItem(lobbyPlayer, itemID)) return Answer(AlreadyOwnedText, UIMessage::MessageType::Error);
    lobbyPlayer->UnlockCosmeticServer(cosmetic);
}

// The shop stands in the tavern: a buyer in a match or away from every merchant buys nothing.
bool Player::IsAtMerchant(int itemID) const {
    const auto* lobbyPlayer = GetObject().Get<LobbyPlayer>();
    // A buyer without a LobbyPlayer counts as not in a match; the distance then decides alone.
    if (lobbyPlayer && lobbyPlayer->IsInMatch()) {
        engine::log::Warn(Tag, "[Shop] CmdBuyItem abgelehnt: Item {0}, Spieler ist im Match.", itemID);
        return false;
    }
    const engine::Vec2 at = Flat(GetObject().Position());
    // The item id serves only the log here. Any merchant in reach will do, as CmdBuyItem has
    // already asked whether one sells the item.
    for (const Merchant* merchant : Merchant::All(GetWorld())) {
        if (engine::Vec2::Distance(Flat(merchant->GetObject().Position()), at) <= MerchantReach) return true;
    }
    engine::log::Warn(Tag, "[Shop] CmdBuyItem abgelehnt: Item {0}, kein Händler in Reichweite.", itemID);
    return false;
}

void Player::BuyGear(const ItemSO& item) {
    auto* bag = GetObject().Get<PlayerInventory>();
    // Room in the bag is checked before gold is taken, so a full bag costs the buyer nothing.
    if (!bag || !bag->InventoryData().CanAddItem(item.ItemID, 1))
        return Answer(InventoryFullText, UIMessage::MessageType::Error);
    // The account is used without a null test because CmdBuyItem has already returned if it is
    // missing. A free item skips the change and with it the backend call. At price 30, a balance
    // of 100 becomes 70.
    if (item.Price >= 1) GetObject().Get<PlayerAccount>()->ChangeGold(-item.Price);
    bag->InventoryData().AddItem(item.ItemID, 1);
    // Must follow AddItem, or the owner would be sent the bag without the new item.
    bag->SyncToOwner();
    Answer(BoughtText, UIMessage::MessageType::Success);
}

void Player::Answer(const std::string& message, UIMessage::MessageType type) {
    TargetBuyResult(nullptr, message, type);
}

void Player::TargetBuyResult(net::NetworkConnection* target, std::string message, UIMessage::MessageType type) {
    if (ForwardTarget<&Player::TargetBuyResult>(target, message, type)) return;
    // Logged before the toast is looked up, so the result is on record even where no message UI
    // exists.
    engine::log::Info(Tag, "TargetBuyResult: {0}", message);
    if (UIMessage* toast = UIMessage::Instance(GetWorld())) {
        toast->ShowMessage(message, type);
    } else {
        engine::log::Error(Tag, "UIMessage.Instance ist NULL!");
    }
}

}  // namespace game
