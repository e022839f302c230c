#pragma once

#include "engine/core/Task.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "engine/math/Vector.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "net/core/NetworkBehaviour.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class World;
}

namespace net {
class NetworkIdentity;
}

namespace game {

class Health;

/// A pet: wild near its home spot, or following the player whose network id it carries and giving
/// that player the ability of its kind. The server runs every rule and writes the synchronised
/// values; clients draw the pet themselves (nothing of its position travels) and ask to tame it.
class PetCompanion final : public net::NetworkBehaviour {
public:
    /// Each kind gives the ability with its own number.
    enum class Ability : std::int32_t {
        Fireball = 0,
        ChestSense = 1,
        Ember = 2,
        Phase = 3,
        Warmth = 4,
        Regen = 5,
        Ink = 6,
        Scavenge = 7,
        Treasure = 8,
        Jelly = 9,
        Swift = 10,
    };
    static constexpr int KindCount = 11;
    static constexpr int NoPet = -1;
    static constexpr std::uint32_t AssetId = 1585053697;
    static constexpr float TameRangeClient = 1.6f;
    static constexpr float TameRangeServer = 2.6f;
    static constexpr float WanderRadius = 1.1f;
    static constexpr float FleeTrigger = 1.7f;
    static constexpr float FlyHeight = 0.7f;
    static constexpr float FleePause = 0.9f;
    static constexpr float FirstAbilityDelay = 3.0f;
    static constexpr float BreathRange = 4.5f;
    static constexpr int BreathDamage = 12;
    static constexpr float BreathBurn = 2.0f;
    static constexpr float EmberPause = 10.0f;
    static constexpr float EmberBurn = 4.0f;
    /// Where a tamed pet trots: this far behind its owner and `FollowRaise` above.
    static constexpr float FollowBehind = 0.8f;
    static constexpr float FollowRaise = 0.15f;

    /// One kind of pet, as sentences and the screens name it.
    struct PetKind {
        const char* sheet;
        const char* name;
        const char* title;
        int weight;
        bool flies;
        int shyness;
    };
    static constexpr std::array<PetKind, KindCount> Kinds{{
        {"pet_dragon", "a little dragon", "Little Dragon", 1, true, 3},
        {"pet_owl", "an owl", "Owl", 3, true, 2},
        {"pet_moth", "a fire moth", "Fire Moth", 3, true, 2},
        {"pet_spirit", "a ghost", "Ghost", 2, true, 1},
        {"pet_flame", "a little flame", "Little Flame", 2, true, 1},
        {"pet_axolotl", "an axolotl", "Axolotl", 2, false, 1},
        {"pet_octopus", "an octopus", "Octopus", 2, false, 1},
        {"pet_racoon", "a raccoon", "Raccoon", 2, false, 2},
        {"pet_racoon_gold", "a golden raccoon", "Golden Raccoon", 1, false, 3},
        {"pet_slime", "a slime", "Slime", 3, false, 0},
        {"pet_mouse", "a mouse", "Mouse", 3, false, 2},
    }};

    /// A taming heart in flight.
    struct Heart {
        engine::Handle<engine::SpriteRenderer> renderer;
        engine::Vec2 basePosition;
        float startTime = 0.0f;
    };

    PetCompanion();

    // Synchronised, in wire order.
    net::SyncVar<std::uint8_t> kind{this, 0};
    net::SyncVar<engine::Vec2> homePos{this, engine::Vec2{}};
    net::SyncVar<std::uint8_t> fleesLeft{this, 0};
    /// The owner's player object; 0 while wild.
    net::SyncVar<std::uint32_t> ownerNetId{this, 0, &PetCompanion::OnOwnerChanged};

    // Server only.
    /// The match the pet was spawned for; clients never learn it.
    int matchId = -1;
    float nextFleeTime = 0.0f;
    float abilityTimer = FirstAbilityDelay;
    float emberReadyAt = 0.0f;

    void Awake() override;
    void OnStartClient() override;
    void OnDestroy() override;
    void Update() override;
    void LateUpdate() override;

    // ---- Kinds ----
    /// A kind drawn by weight among those not excluded; 0 when every kind is.
    [[nodiscard]] static int RandomKind(engine::World& world, const std::vector<int>& exclude);
    /// The kind's short display name; empty outside the table.
    [[nodiscard]] static std::string ShortName(int kindIndex);
    /// The pet's own kind inside a sentence; "a pet" outside the table.
    [[nodiscard]] std::string KindName() const;
    [[nodiscard]] bool IsWild() const { return ownerNetId.Get() == 0; }
    [[nodiscard]] std::uint32_t OwnerNetId() const { return ownerNetId.Get(); }
    /// Drawn hovering: the flying kinds, and a kind outside the table.
    [[nodiscard]] bool Flies() const;
    /// Drawing height above the ground.
    [[nodiscard]] float Height() const { return Flies() ? FlyHeight : 0.0f; }

    // ---- Creating ----
    /// Both sides: the bare pet object at that position.
    static engine::Object& CreateObject(engine::World& world, engine::Vec3 position);
    /// Server: a wild pet of that kind at its home spot; none without an active server.
    static engine::Object* SpawnWild(engine::World& world, int matchId, engine::Vec3 position, int kindIndex);
    /// Client: pets spawned by the server are built here by the same code.
    static void RegisterClientSpawner(engine::World& world);

    // ---- Owners and abilities ----
    /// Every live pet of the World, in creation order.
    [[nodiscard]] static std::vector<PetCompanion*> All(const engine::World& world);
    /// The kind of the first pet the player owns; -1 for id 0 or none.
    [[nodiscard]] static int OwnedKind(const engine::World& world, std::uint32_t playerNetId);
    /// The ability of a kind, the kind clamped into the table.
    [[nodiscard]] static Ability AbilityOf(int kindIndex);
    /// What the ability of a kind does, in a few words; empty outside the table.
    [[nodiscard]] static std::string AbilityText(int kindIndex);
    [[nodiscard]] static bool HasAbility(const engine::World& world, std::uint32_t playerNetId, Ability ability);
    /// Server: one of the good items a golden raccoon finds.
    [[nodiscard]] static int PickTreasure(engine::World& world);
    /// Server: after a hit of the owner's, a fire moth sets the target burning.
    static void OnOwnerDealtDamage(net::NetworkIdentity* attacker, Health* target, int dealt);

    // ---- Server rules ----
    /// Server: makes a shy pet run from a living player of its match near its home.
    void CheckFlee();
    /// Server: spends a flee and moves the home spot away from `from`.
    void Flee(engine::Vec2 from);
    /// Server: the owner's ability step of this frame.
    void UpdateAbility(net::NetworkIdentity& owner, Health* ownerHealth);
    /// Server: the dragon's breath at the nearest enemy within reach.
    void BreatheFire(net::NetworkIdentity& owner);
    /// Server: an item of that number dropped beside the owner.
    void FindItem(net::NetworkIdentity& owner, int itemId);

    // ---- Calls ----
    /// Any client; the server acts for the sender's own player object.
    void CmdTame();
    void RpcFlee(engine::Vec2 from);
    void RpcFireball(engine::Vec3 from, engine::Vec3 to);
    /// `type` 0: an item was found; otherwise the ember burn.
    void RpcAbilityFx(engine::Vec2 at, std::int32_t type);

    // ---- Client ----
    /// Client: sends the taming request of the first wild pet under the pointer near the player;
    /// false while no pet was hit.
    [[nodiscard]] static bool TryTameAt(engine::World& world, engine::Vec2 playerPosition, engine::Vec2 mouseWorld);
    /// Client: kind of the pet the local player tamed in the current match; NoPet for none.
    [[nodiscard]] static int LastLocalPetKind(const engine::World& world);
    static void SetLastLocalPetKind(engine::World& world, int kind);
    /// The owner's object as this client holds it; none while wild or not spawned here.
    [[nodiscard]] engine::Object* FindOwner() const;

    [[nodiscard]] bool IsDrawn() const { return static_cast<bool>(body); }
    [[nodiscard]] engine::Vec2 GroundPosition() const { return groundPos; }
    [[nodiscard]] engine::Vec2 BodyPosition() const;
    [[nodiscard]] engine::Object* Body() const { return body.Get(); }
    [[nodiscard]] engine::SpriteRenderer* BodyRenderer() const { return bodyRenderer.Get(); }
    [[nodiscard]] engine::SpriteRenderer* ShadowRenderer() const { return shadow.Get(); }
    [[nodiscard]] engine::SpriteRenderer* HintRenderer() const { return hint.Get(); }
    [[nodiscard]] engine::SpriteRenderer* AbilityRenderer() const { return abilityPlate.Get(); }
    [[nodiscard]] engine::Object* LabelRoot() const { return labelRoot.Get(); }
    [[nodiscard]] int Facing() const { return dir; }
    [[nodiscard]] const std::vector<Heart>& Hearts() const { return hearts; }
    [[nodiscard]] float HintAlpha() const { return hintAlpha; }
    [[nodiscard]] float AbilityAlpha() const { return abilityAlpha; }

    void PlayHearts();
    void FireballFx(engine::Vec3 from, engine::Vec3 to);

private:
    void OnOwnerChanged(std::uint32_t oldOwner, std::uint32_t newOwner);
    void ServerStep(net::NetworkIdentity& owner);
    void Release();
    /// Server: the owner's horizontal heading, as the clients see the pet follow it.
    void TrackOwnerFacing(engine::Vec2 ownerPosition);
    [[nodiscard]] float ServerClock() const;
    [[nodiscard]] engine::Vec2 FireballStart(const net::NetworkIdentity& owner) const;

    void BuildVisual();
    void InitVisual();
    engine::SpriteRenderer& NewRenderer(const char* objName, const engine::SpritePtr& sprite, int order);
    engine::SpriteRenderer& NewLabel(const char* objName, const engine::SpritePtr& sprite, int order);
    /// Moves the drawn pet behind its owner or about its home; returns whether it has an owner here.
    bool MoveDrawn(float dt, engine::Object* owner);
    void AnimateBody(float t, float speed, bool hasOwner);
    void UpdateLabels(float t, bool wild);
    void UpdateHearts(float t);
    engine::Task FireballRoutine(engine::Vec3 from, engine::Vec3 to);

    // Server: the owner's heading for the breath's start.
    float serverOwnerFacing = 1.0f;
    engine::Vec2 serverLastOwnerPos{};
    bool serverOwnerSeen = false;

    // Client drawing.
    engine::Handle<engine::Object> body;
    engine::Handle<engine::SpriteRenderer> bodyRenderer;
    engine::Handle<engine::SpriteRenderer> shadow;
    engine::Handle<engine::SpriteRenderer> hint;
    engine::Handle<engine::SpriteRenderer> abilityPlate;
    engine::Handle<engine::Object> labelRoot;
    std::shared_ptr<const std::vector<engine::SpritePtr>> frames;
    float hintAlpha = 0.0f;
    float abilityAlpha = 0.0f;
    bool visualReady = false;
    engine::Vec2 groundPos{};
    engine::Vec2 velocity{};
    engine::Vec2 wanderTarget{};
    float wanderTimer = 0.0f;
    float ownerFacing = 1.0f;
    engine::Vec2 lastOwnerPos{};
    int dir = 0;
    float animOffset = 0.0f;
    std::vector<Heart> hearts;
};

}  // namespace game
