#include "net/core/NetworkBehaviour.hpp"

#include "engine/core/Assert.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include <algorithm>

namespace net {

NetworkIdentity* NetworkBehaviour::Identity() const { return GetObject().GetInParent<NetworkIdentity>(true); }

std::uint32_t NetworkBehaviour::NetId() const {
    const NetworkIdentity* identity = Identity();
    return identity ? identity->NetId() : 0;
}

bool NetworkBehaviour::IsServer() const {
    const NetworkIdentity* identity = Identity();
    return identity && identity->IsServer() && IsServerActive();
}

bool NetworkBehaviour::IsClient() const {
    const NetworkIdentity* identity = Identity();
    return identity && identity->IsClient();
}

bool NetworkBehaviour::IsLocalPlayer() const {
    const NetworkIdentity* identity = Identity();
    return identity && identity->IsLocalPlayer();
}

bool NetworkBehaviour::IsOwned() const {
    const NetworkIdentity* identity = Identity();
    return identity && identity->IsOwned();
}

NetworkConnection* NetworkBehaviour::ConnectionToClient() const {
    const NetworkIdentity* identity = Identity();
    return identity ? identity->ConnectionToClient() : nullptr;
}

NetworkContext& NetworkBehaviour::Network() const { return NetworkContext::Of(GetWorld()); }

bool NetworkBehaviour::IsServerActive() const { return Network().IsServerActive(); }

bool NetworkBehaviour::IsClientActive() const { return Network().IsClientActive(); }

NetworkConnection* NetworkBehaviour::CommandSender() const { return Network().currentDispatch.sender; }

bool NetworkBehaviour::ServerGuard(std::string_view method) const {
    if (IsServerActive()) return true;
    engine::log::Warn("net", "[Server] function '{}' called when server was not active", method);
    return false;
}

void NetworkBehaviour::RegisterSyncVar(SyncVarBase& variable) {
    variable.bit = static_cast<int>(syncVars.size());
    variable.level = syncLevel;
    syncVars.push_back(&variable);
}

void NetworkBehaviour::RegisterSyncObject(SyncObjectBase& object) { syncObjects.push_back(&object); }

void NetworkBehaviour::BeginSyncLevel() { ++syncLevel; }

void NetworkBehaviour::SetDirtyBit(int bit) { dirtyMask |= std::uint64_t{1} << bit; }

bool NetworkBehaviour::IsDirty() const {
    if (dirtyMask != 0) return true;
    for (const SyncObjectBase* object : syncObjects) {
        if (object->HasChanges()) return true;
    }
    return false;
}

void NetworkBehaviour::ClearDirty() {
    dirtyMask = 0;
    for (SyncObjectBase* object : syncObjects) object->ClearChanges();
}

void NetworkBehaviour::WriteFullState(NetworkWriter& writer) const {
    for (const SyncVarBase* variable : syncVars) variable->WriteValue(writer);
    for (const SyncObjectBase* object : syncObjects) object->WriteFull(writer);
}

// A delta: for each class level that declares variables, the whole dirty mask and then that
// level's dirty values; then, when there are synchronised containers, their change mask and deltas.
void NetworkBehaviour::WriteDelta(NetworkWriter& writer) const {
    int level = -1;
    for (const SyncVarBase* variable : syncVars) {
        if (variable->level != level) {
            level = variable->level;
            writer.WriteVarUInt(dirtyMask);
        }
        if (dirtyMask & (std::uint64_t{1} << variable->bit)) variable->WriteValue(writer);
    }
    if (syncObjects.empty()) return;
    std::uint64_t objectMask = 0;
    for (std::size_t i = 0; i < syncObjects.size(); ++i) {
        if (syncObjects[i]->HasChanges()) objectMask |= std::uint64_t{1} << i;
    }
    writer.WriteVarUInt(objectMask);
    for (std::size_t i = 0; i < syncObjects.size(); ++i) {
        if (objectMask & (std::uint64_t{1} << i)) syncObjects[i]->WriteDelta(writer);
    }
}

bool NetworkBehaviour::ReadFullState(NetworkReader& reader) {
    for (SyncVarBase* variable : syncVars) {
        if (!variable->ReadValue(reader)) return false;
    }
    for (SyncObjectBase* object : syncObjects) {
        if (!object->ReadFull(reader)) return false;
    }
    return reader.Ok();
}

bool NetworkBehaviour::ReadDelta(NetworkReader& reader) {
    int level = -1;
    std::uint64_t mask = 0;
    for (SyncVarBase* variable : syncVars) {
        if (variable->level != level) {
            level = variable->level;
            mask = reader.ReadVarUInt();
            if (!reader.Ok()) return false;
        }
        if ((mask & (std::uint64_t{1} << variable->bit)) && !variable->ReadValue(reader)) return false;
    }
    if (syncObjects.empty()) return reader.Ok();
    const std::uint64_t objectMask = reader.ReadVarUInt();
    for (std::size_t i = 0; i < syncObjects.size() && reader.Ok(); ++i) {
        if ((objectMask & (std::uint64_t{1} << i)) && !syncObjects[i]->ReadDelta(reader)) return false;
    }
    return reader.Ok();
}

bool NetworkBehaviour::CanWriteSyncState() const { return IsServerActive(); }

bool NetworkBehaviour::RunsHooksOnWrite() const { return IsServerActive() && IsClientActive(); }

std::uint32_t NetworkBehaviour::CallIdOf(std::string_view name) {
    std::uint32_t hash = 2166136261u;
    for (const char character : name) {
        hash ^= static_cast<std::uint8_t>(character);
        hash *= 16777619u;
    }
    return hash;
}

const NetworkBehaviour::RegisteredCall& NetworkBehaviour::AddCall(const void* key, std::string_view name,
                                                                  CallKind kind, bool requiresAuthority,
                                                                  std::function<bool(NetworkReader&)> invoke) {
    const std::uint32_t id = CallIdOf(name);
    engine::Assert(FindCall(id) == nullptr, "two remote calls of one component share a name");
    calls.push_back(RegisteredCall{key, id, kind, std::string(name), requiresAuthority, std::move(invoke)});
    return calls.back();
}

const NetworkBehaviour::RegisteredCall* NetworkBehaviour::FindCall(std::uint32_t id) const {
    for (const RegisteredCall& call : calls) {
        if (call.id == id) return &call;
    }
    return nullptr;
}

const NetworkBehaviour::RegisteredCall* NetworkBehaviour::FindCallByKey(const void* key) const {
    for (const RegisteredCall& call : calls) {
        if (call.key == key) return &call;
    }
    return nullptr;
}

bool NetworkBehaviour::IsDispatching(const void* key) const {
    const NetworkContext::Dispatch& dispatch = Network().currentDispatch;
    return dispatch.target == this && dispatch.callKey == key;
}

bool NetworkBehaviour::InvokeReceived(const RegisteredCall& call, NetworkReader& reader, NetworkConnection* sender) {
    if (call.kind == CallKind::Command && !IsServerActive()) {
        engine::log::Error("net", "Command {} called on client.", call.name);
        return true;
    }
    if (call.kind == CallKind::Rpc && !IsClientActive()) {
        engine::log::Error("net", "RPC {} called on server.", call.name);
        return true;
    }
    if (call.kind == CallKind::Target && !IsClientActive()) {
        engine::log::Error("net", "TargetRPC {} called on server.", call.name);
        return true;
    }
    bool isDecoded = false;
    RunDispatched(call.key, sender, [&] { isDecoded = call.invoke(reader); });
    return isDecoded;
}

void NetworkBehaviour::SendCommand(const RegisteredCall& call, const NetworkWriter& arguments) {
    CommandMessage message;
    message.netId = NetId();
    NetworkIdentity* identity = Identity();
    const auto& behaviours = identity ? identity->Behaviours() : std::vector<NetworkBehaviour*>{};
    const auto found = std::find(behaviours.begin(), behaviours.end(), this);
    message.componentIndex = static_cast<std::uint8_t>(found - behaviours.begin());
    message.callId = call.id;
    const auto bytes = arguments.Data();
    message.arguments.assign(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                             reinterpret_cast<const std::uint8_t*>(bytes.data()) + bytes.size());
    if (message.netId == 0) {
        engine::log::Warn("net", "command {} on an object that is not spawned", call.name);
        return;
    }
    Network().Client().Send(message);
}

void NetworkBehaviour::SendRpc(const RegisteredCall& call, const NetworkWriter& arguments, NetworkConnection* only) {
    NetworkIdentity* identity = Identity();
    if (!identity || identity->NetId() == 0) {
        engine::log::Warn("net", "call {} on an object that is not spawned", call.name);
        return;
    }
    RpcMessage message;
    message.netId = identity->NetId();
    const auto& behaviours = identity->Behaviours();
    const auto found = std::find(behaviours.begin(), behaviours.end(), this);
    message.componentIndex = static_cast<std::uint8_t>(found - behaviours.begin());
    message.callId = call.id;
    const auto bytes = arguments.Data();
    message.arguments.assign(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                             reinterpret_cast<const std::uint8_t*>(bytes.data()) + bytes.size());
    NetworkServer& server = Network().Server();
    if (only) {
        only->Send(message);
        return;
    }
    for (NetworkConnection* connection : server.Connections()) {
        if (connection->isReady && !connection->IsHostClient()) connection->Send(message);
    }
}

NetworkConnection* NetworkBehaviour::HostLocalConnection() const {
    if (!IsServerActive() || !IsClientActive()) return nullptr;
    return Network().Server().FindConnection(0);
}

}  // namespace net
