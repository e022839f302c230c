/*
 * Supplies the networked components that the tests write, send and read back. Their SyncVars
 * register with the owning component as they are constructed, so declaration order fixes both the
 * mask bits and the byte order that tests spell out. Record13 also has remote calls and lifecycle
 * callbacks, which append to public lists so that a test can check what ran, in which order and
 * with which values.
 */
#pragma once

#include "engine/math/Vector.hpp"
#include "net/core/NetworkBehaviour.hpp"
#include "net/core/NetworkConnection.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace nettest {

enum class Mode : std::int32_t { None = 0, Deathmatch = 1, TeamDeathmatch = 2 };

/// Thirteen variables of the kinds a lobby record holds, with hooks on two of them.
class Record13 final : public net::NetworkBehaviour {
public:
    // Each remote method is registered under its own name. CmdAnyone alone turns requiresAuthority
    // off; CmdSetReady keeps the default.
    Record13() {
        RegisterCommand<&Record13::CmdSetReady>("CmdSetReady");
        RegisterCommand<&Record13::CmdAnyone>("CmdAnyone", {.requiresAuthority = false});
        RegisterRpc<&Record13::RpcAnnounce>("RpcAnnounce");
        RegisterTarget<&Record13::TargetNote>("TargetNote");
    }

    // Bits run from 0 here to 12 at `face`; matchKills, for instance, is bit 5 (0x20). Inserting
    // or moving a variable shifts the later bits and breaks the byte lists in the tests.
    net::SyncVar<bool> isReady{this, false, &Record13::OnReadyChanged};
    net::SyncVar<Mode> selectedMode{this, Mode::None};
    net::SyncVar<bool> isBot{this, false};
    net::SyncVar<std::int32_t> currentMatchId{this, -1, &Record13::OnMatchChanged};
    net::SyncVar<engine::Vec3> currentMatchCenter{this, engine::Vec3{}};
    net::SyncVar<std::int32_t> matchKills{this, 0};
    net::SyncVar<std::int32_t> matchPlacement{this, 0};
    net::SyncVar<bool> hasBounty{this, false};
    net::SyncVar<std::int32_t> matchPlayerCount{this, 0};
    net::SyncVar<std::uint32_t> partnerNetId{this, 0u};
    net::SyncVar<std::uint8_t> appearance{this, std::uint8_t{0}};
    net::SyncVar<std::uint8_t> trail{this, std::uint8_t{0}};
    net::SyncVar<std::uint8_t> face{this, std::uint8_t{0}};

    void CmdSetReady(bool ready, Mode mode) {
        // A true result means the call was forwarded, so the body is skipped on this side. The
        // template argument must name the enclosing method, or a different one would be forwarded.
        if (ForwardCommand<&Record13::CmdSetReady>(ready, mode)) return;
        // -99 records that the body ran without a command sender.
        senders.push_back(CommandSender() ? CommandSender()->ConnectionId() : -99);
        isReady = ready;
        selectedMode = mode;
    }
    void CmdAnyone(std::int32_t value) {
        if (ForwardCommand<&Record13::CmdAnyone>(value)) return;
        senders.push_back(CommandSender() ? CommandSender()->ConnectionId() : -99);
        matchKills = value;
    }
    void RpcAnnounce(std::string text) {
        if (ForwardRpc<&Record13::RpcAnnounce>(text)) return;
        announcements.push_back(text);
    }
    // The target serves the forwarding alone; where the body runs, just the value is noted.
    void TargetNote(net::NetworkConnection* target, std::int32_t value) {
        if (ForwardTarget<&Record13::TargetNote>(target, value)) return;
        notes.push_back(value);
    }

    void OnStartServer() override { journal.push_back("startServer"); }
    // Stores the value seen at this moment, so a test can tell whether state was applied before
    // the callback. The bool prints as a number, giving "startClient:ready=1" for true.
    void OnStartClient() override { journal.push_back("startClient:ready=" + std::to_string(isReady.Get())); }
    void OnStartLocalPlayer() override { journal.push_back("startLocalPlayer"); }
    void OnStartAuthority() override { journal.push_back("startAuthority"); }
    void OnStopClient() override { journal.push_back("stopClient"); }
    void OnStopServer() override { journal.push_back("stopServer"); }

    std::vector<std::string> journal;
    std::vector<int> senders;
    std::vector<std::string> announcements;
    std::vector<int> notes;
    std::vector<std::string> hooks;

private:
    // Notes both values in order, so a change from false to true reads "ready 0->1".
    void OnReadyChanged(bool oldValue, bool newValue) {
        hooks.push_back("ready " + std::to_string(oldValue) + "->" + std::to_string(newValue));
    }
    void OnMatchChanged(std::int32_t oldValue, std::int32_t newValue) {
        hooks.push_back("match " + std::to_string(oldValue) + "->" + std::to_string(newValue));
    }
};

/// A base with two variables and a subclass that continues its numbering.
class PlaceableBase : public net::NetworkBehaviour {
public:
    // As base members these are constructed before anything in a subclass, which gives teamId bit
    // 0 and placed bit 1.
    net::SyncVar<std::int32_t> teamId{this, -1};
    net::SyncVar<bool> placed{this, false};
};

class TurretLike final : public PlaceableBase {
public:
    // Has to stay above aimAngle, since members are constructed in declaration order: the
    // inherited variables come first, then this level, then the angle as bit 2.
    net::SyncLevel level{this};
    net::SyncVar<float> aimAngle{this, 0.0f};
};

/// Values of every kind a component writes, fixed-width ones between the others.
class MixedKinds final : public net::NetworkBehaviour {
public:
    // Bits run from 0 here to 7 at `mode`. The string has no fixed length, so the values after it
    // start at varying offsets, among them the 12-byte vector and the 8-byte double.
    net::SyncVar<std::string> name{this, std::string()};
    net::SyncVar<std::int64_t> score{this, 0};
    net::SyncVar<engine::Vec3> spot{this, engine::Vec3{}};
    net::SyncVar<std::uint16_t> level{this, std::uint16_t{0}};
    net::SyncVar<double> seenAt{this, 0.0};
    net::SyncVar<std::int16_t> offset{this, std::int16_t{0}};
    net::SyncVar<std::uint64_t> token{this, std::uint64_t{0}};
    net::SyncVar<Mode> mode{this, Mode::None};
};

}  // namespace nettest
