#pragma once

#include "engine/math/Color.hpp"
#include "engine/math/Vector.hpp"

#include "net/core/NetworkBehaviour.hpp"

#include <cstdint>
#include <vector>

namespace engine {
class Object;
class World;
}  // namespace engine

namespace game {

class LobbyPlayer;
struct Match;

/// A camp of an arena, built in code: a shelter whose burning fire keeps monsters off the players
/// around it and heals them slowly, or a shrine a player of the match uses once for a blessing.
/// Only the server writes its synchronised values.
class ArenaCamp final : public net::NetworkBehaviour {
public:
    enum class Kind : std::uint8_t { Shelter = 0, Shrine = 1 };
    enum class Blessing : std::uint8_t { Might = 0, Swiftness = 1, StoneSkin = 2, Renewal = 3, Wisdom = 4 };

    static constexpr std::uint32_t AssetId = 1585053698;
    static constexpr float ShelterRadius = 2.4f;
    static constexpr float ShrineRangeClient = 1.7f;
    static constexpr float ShrineRangeServer = 2.6f;
    static constexpr float PushRadius = ShelterRadius + 0.2f;
    static constexpr float PushSpeed = 3.0f;
    static constexpr float RegenInterval = 2.0f;
    static constexpr int RegenAmount = 3;
    static constexpr float RegenAfterDamage = 3.0f;
    static constexpr float BlessingSeconds = 40.0f;
    static constexpr float Scale = 2.0f;
    /// Where a shelter's fire sits relative to the camp object.
    static constexpr engine::Vec2 FireOffset{0.55f, -0.35f};
    static constexpr engine::Vec2 TentOffset{-0.85f, 0.2f};

    ArenaCamp();

    // Synchronised, in wire order.
    net::SyncVar<std::int32_t> matchId{this, -1};
    net::SyncVar<Kind> kind{this, Kind::Shelter};
    /// Shelter: the fire burns; shrine: not used yet.
    net::SyncVar<bool> active{this, true, &ArenaCamp::OnActiveChanged};

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    [[nodiscard]] Kind CampKind() const { return kind.Get(); }
    [[nodiscard]] bool IsShelter() const { return kind.Get() == Kind::Shelter; }
    /// The fire of a shelter, the stone of a shrine.
    [[nodiscard]] engine::Vec2 Center() const;

    /// Server: builds, tags and spawns a camp; none without an active server.
    static engine::Object* Spawn(engine::World& world, int matchId, engine::Vec3 position, Kind kind);
    /// Both sides: the bare camp object at that position.
    static engine::Object& CreateObject(engine::World& world, engine::Vec3 position);
    /// Client: camps spawned by the server are built here by the same code.
    static void RegisterClientSpawner(engine::World& world);

    /// Every live camp of the World, in creation order.
    [[nodiscard]] static std::vector<ArenaCamp*> All(const engine::World& world);
    /// Within reach of a burning shelter of that match; never for a match id below 0.
    [[nodiscard]] static bool IsSheltered(const engine::World& world, engine::Vec2 pos, int matchId);
    [[nodiscard]] static engine::Color32 BlessingColor(Blessing blessing);
    /// The toast the blessed player reads.
    [[nodiscard]] static const char* BlessingText(Blessing blessing);
    /// Client: asks for the blessing of the first unused shrine next to the player under the
    /// pointer; false when there is none.
    static bool TryActivateShrine(engine::World& world, engine::Vec2 playerPos, engine::Vec2 mouseWorld);

    /// Any client; the server acts for the sender's own player object.
    void CmdActivate();
    void RpcBlessed(Blessing blessing);

    /// Server: seconds to the next healing tick of a shelter.
    float regenTimer = 0.0f;

private:
    void PushMonsters(Match& match);
    void HealPlayers(Match& match);
    void Bless(LobbyPlayer& player, Blessing blessing);
    void OnActiveChanged(bool oldValue, bool newValue);
};

}  // namespace game
