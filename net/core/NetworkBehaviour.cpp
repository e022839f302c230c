/*
 * Gives a networked component its view of server and client state, serialises its synchronised
 * variables and containers, and frames and dispatches its remote calls. Constructors register
 * variables, containers and calls; registration order fixes bit numbers and wire order, so writer
 * and reader must register alike. Writes mark bits in a dirty mask, WriteDelta sends what is
 * marked, and ClearDirty is a separate step afterwards. An outgoing call is framed by BeginCall in
 * a reused writer and then sent. A received call passes through InvokeReceived, which records the
 * running call in the NetworkContext so the method body executes instead of being forwarded again.
 */
#include "net/core/NetworkBehaviour.hpp"

#include "engine/core/Assert.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace net {

// Looked up afresh on every use rather than cached. The result can be null, which is why the
// accessors below test it and fall back to 0, false or null.
NetworkIdentity* NetworkBehaviour::Identity() const { return GetObject().GetInParent<NetworkIdentity>(true); }

// Zero stands for no identity as well as for an object that is not spawned; BeginCall refuses to
// send in both cases.
std::uint32_t NetworkBehaviour::NetId() const {
    const NetworkIdentity* identity = Identity();
    return identity ? identity->NetId() : 0;
}

// Stricter than IsClient: besides the identity's own flag, the server of this world must be active
// at the moment of the call.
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

// Reads the record that RunDispatched sets and restores around each body, so after a nested call
// ends the outer call's sender is visible again. Rpc and targeted bodies run directly on a host
// have a null sender.
NetworkConnection* NetworkBehaviour::CommandSender() const { return Network().currentDispatch.sender; }

// Tests only whether the server is active, not whether this object is spawned or has an identity.
bool NetworkBehaviour::ServerGuard(std::string_view method) const {
    if (IsServerActive()) return true;
    engine::log::Warn("net", "[Server] function '{}' called when server was not active", method);
    return false;
}

namespace {

constexpr std::size_t MaxSyncVariables = 64;

std::uint8_t MaxBytesOf(SyncValueKind kind) {
    switch (kind) {
        case SyncValueKind::Bool:
        case SyncValueKind::Byte: return 1;
        case SyncValueKind::Int16:
        case SyncValueKind::UInt16:
        case SyncValueKind::Int32:
        // The 16-bit kinds share the 32-bit bound because WriteSlot sends them through the same
        // 32-bit variable-length calls.
        case SyncValueKind::UInt32: return 5;
        case SyncValueKind::Int64:
        case SyncValueKind::UInt64: return NetworkWriter::MaxVarUIntBytes;
        case SyncValueKind::Float: return 4;
        case SyncValueKind::Double: return 8;
        // Contributes nothing to the reserved space, since such a value goes through the writer,
        // which makes its own room.
        case SyncValueKind::Other: return 0;
    }
    return 0;
}

// The slot keeps only an untyped pointer, so T must match the registered kind exactly. Copying the
// bytes avoids reading through a cast pointer.
template <class T>
T Load(const void* value) {
    T loaded;
    std::memcpy(&loaded, value, sizeof loaded);
    return loaded;
}

}  // namespace

// Appends the variable and gives it the next bit, so bit and index in syncSlots are equal, which
// the delta loops rely on. The value pointer is kept and read at each write, so the storage must
// stay at the same address.
void NetworkBehaviour::RegisterSyncVar(SyncVarBase& variable, const void* value, SyncValueKind kind) {
    engine::Assert(syncSlots.size() < MaxSyncVariables, "a component synchronises at most 64 variables");
    variable.bit = static_cast<int>(syncSlots.size());
    variable.level = syncLevel;
    const std::uint8_t maxBytes = MaxBytesOf(kind);
    syncSlots.push_back(SyncSlot{&variable, value, kind, maxBytes});
    // After the push, size() - 2 is the previous variable; the empty test comes first because with
    // one slot that index would wrap. With two base variables and one in a subclass, the masks
    // become 0b011 and 0b100. A level that declares no variables gets no entry and so no mask in
    // deltas.
    if (syncLevels.empty() || syncSlots[syncSlots.size() - 2].variable->level != syncLevel) {
        syncLevels.emplace_back();
    }
    syncLevels.back().mask |= std::uint64_t{1} << variable.bit;
    syncLevels.back().fixedBytes += maxBytes;
    fixedStateBytes += maxBytes;
}

// The position in this list becomes the container's bit in the delta's change mask.
void NetworkBehaviour::RegisterSyncObject(SyncObjectBase& object) { syncObjects.push_back(&object); }

// Runs from the constructor of a SyncLevel member. Members are constructed in declaration order,
// so only variables declared after it fall into the new level.
void NetworkBehaviour::BeginSyncLevel() { ++syncLevel; }

// The one is widened to 64 bits before the shift, as bits from 32 up would not fit an int.
void NetworkBehaviour::SetDirtyBit(int bit) { dirtyMask |= std::uint64_t{1} << bit; }

bool NetworkBehaviour::IsDirty() const {
    if (dirtyMask != 0) return true;
    for (const SyncObjectBase* object : syncObjects) {
        if (object->HasChanges()) return true;
    }
    return false;
}

// Also empties the containers' recorded changes. Neither write method does this, so one delta can
// be written several times before it is called.
void NetworkBehaviour::ClearDirty() {
    dirtyMask = 0;
    for (SyncObjectBase* object : syncObjects) object->ClearChanges();
}

void NetworkBehaviour::WriteSlot(const SyncSlot& slot, NetworkWriter& writer, std::byte*& cursor, std::size_t& bytesLeft) {
    switch (slot.kind) {
        case SyncValueKind::Bool: NetworkWriter::PutByte(cursor, Load<bool>(slot.value) ? 1 : 0); break;
        case SyncValueKind::Byte: NetworkWriter::PutByte(cursor, Load<std::uint8_t>(slot.value)); break;
        case SyncValueKind::Int16: NetworkWriter::PutVarInt32(cursor, Load<std::int16_t>(slot.value)); break;
        case SyncValueKind::Int32: NetworkWriter::PutVarInt32(cursor, Load<std::int32_t>(slot.value)); break;
        case SyncValueKind::Int64: NetworkWriter::PutVarInt(cursor, Load<std::int64_t>(slot.value)); break;
        case SyncValueKind::UInt16: NetworkWriter::PutVarUInt32(cursor, Load<std::uint16_t>(slot.value)); break;
        case SyncValueKind::UInt32: NetworkWriter::PutVarUInt32(cursor, Load<std::uint32_t>(slot.value)); break;
        case SyncValueKind::UInt64: NetworkWriter::PutVarUInt(cursor, Load<std::uint64_t>(slot.value)); break;
        case SyncValueKind::Float: NetworkWriter::PutFloat(cursor, Load<float>(slot.value)); break;
        case SyncValueKind::Double: NetworkWriter::PutDouble(cursor, Load<double>(slot.value)); break;
        case SyncValueKind::Other:
            // The raw cursor cannot stay open while the writer is used directly: commit what was
            // put so far, let the variable write itself, then claim room for the remaining fixed
            // values. For Int32, Other, Bool the first claim is 6 bytes, and after the Other value
            // just 1 is claimed again.
            writer.Commit(cursor);
            slot.variable->WriteValue(writer);
            cursor = writer.Claim(bytesLeft);
            return;
    }
    // Subtracts the maximum rather than the bytes used, keeping bytesLeft an upper bound for the
    // slots still to come.
    bytesLeft -= slot.maxBytes;
}

// Every value in order behind one capacity check (texts and records check for themselves).
void NetworkBehaviour::WriteFullState(NetworkWriter& writer) const {
    std::size_t bytesLeft = fixedStateBytes;
    std::byte* cursor = writer.Claim(bytesLeft);
    for (const SyncSlot& slot : syncSlots) WriteSlot(slot, writer, cursor, bytesLeft);
    writer.Commit(cursor);
    for (const SyncObjectBase* object : syncObjects) object->WriteFull(writer);
}

// A delta: for each class level that declares variables, the whole dirty mask and then that
// level's dirty values; then, when there are synchronised containers, their change mask and deltas.
// Only the dirty variables are visited.
void NetworkBehaviour::WriteDelta(NetworkWriter& writer) const {
    for (const SyncLevelBits& level : syncLevels) {
        // Counts all the level's fixed values, dirty or not, so it is always enough for the dirty
        // subset. The mask's own bytes are added in the claim only.
        std::size_t bytesLeft = level.fixedBytes;
        std::byte* cursor = writer.Claim(NetworkWriter::MaxVarUIntBytes + bytesLeft);
        NetworkWriter::PutVarUInt(cursor, dirtyMask);
        // Each round takes the lowest set bit and then clears it: 0b1010 gives slot 1, then 0b1000
        // gives slot 3. ReadDelta walks the same ascending order, which matters because values
        // carry no tags.
        for (std::uint64_t dirty = dirtyMask & level.mask; dirty != 0; dirty &= dirty - 1) {
            WriteSlot(syncSlots[static_cast<std::size_t>(std::countr_zero(dirty))], writer, cursor, bytesLeft);
        }
        writer.Commit(cursor);
    }
    // ReadDelta makes the same test, so a component without containers neither sends nor expects a
    // change mask.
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

// Mirrors WriteFullState: variables first, then containers, with no mask. A failure midway leaves
// the values read before it applied.
bool NetworkBehaviour::ReadFullState(NetworkReader& reader) {
    for (const SyncSlot& slot : syncSlots) {
        if (!slot.variable->ReadValue(reader)) return false;
    }
    for (SyncObjectBase* object : syncObjects) {
        if (!object->ReadFull(reader)) return false;
    }
    return reader.Ok();
}

bool NetworkBehaviour::ReadDelta(NetworkReader& reader) {
    for (const SyncLevelBits& level : syncLevels) {
        const std::uint64_t mask = reader.ReadVarUInt();
        if (!reader.Ok()) return false;
        // Masking with the level's own bits drops bits that belong to other levels or to no
        // variable, so the index stays inside syncSlots.
        for (std::uint64_t dirty = mask & level.mask; dirty != 0; dirty &= dirty - 1) {
            if (!syncSlots[static_cast<std::size_t>(std::countr_zero(dirty))].variable->ReadValue(reader)) return false;
        }
    }
    if (syncObjects.empty()) return reader.Ok();
    const std::uint64_t objectMask = reader.ReadVarUInt();
    for (std::size_t i = 0; i < syncObjects.size() && reader.Ok(); ++i) {
        if ((objectMask & (std::uint64_t{1} << i)) && !syncObjects[i]->ReadDelta(reader)) return false;
    }
    return reader.Ok();
}

bool NetworkBehaviour::CanWriteSyncState() const { return IsServerActive(); }

// Both sides active means a host, whose writes change the value in place. Elsewhere, client hooks
// run when SyncVar::ReadValue takes in a different value.
bool NetworkBehaviour::RunsHooksOnWrite() const { return IsServerActive() && IsClientActive(); }

// 32-bit FNV-1a over the name's bytes. The id travels in the message, so sender and receiver must
// register the call under the same name.
std::uint32_t NetworkBehaviour::CallIdOf(std::string_view name) {
    std::uint32_t hash = 2166136261u;
    for (const char character : name) {
        // Without the cast, a signed char such as 0xE9 would be sign-extended and change the upper
        // bits, giving ids that differ between platforms.
        hash ^= static_cast<std::uint8_t>(character);
        hash *= 16777619u;
    }
    return hash;
}

const NetworkBehaviour::RegisteredCall& NetworkBehaviour::AddCall(const void* key, std::string_view name,
                                                                  CallKind kind, bool requiresAuthority,
                                                                  std::function<bool(NetworkReader&)> invoke) {
    const std::uint32_t id = CallIdOf(name);
    // Compares ids, so two different names with the same hash are rejected as well.
    engine::Assert(FindCall(id) == nullptr, "two remote calls of one component share a name");
    calls.push_back(RegisteredCall{key, id, kind, std::string(name), requiresAuthority, std::move(invoke)});
    // The reference points into the vector and can dangle once another call is registered.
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

// Both target and key must match, so a body that invokes another call, or the same call on another
// component, still forwards it. Invoking its own call on the same object runs the body directly.
bool NetworkBehaviour::IsDispatching(const void* key) const {
    const NetworkContext::Dispatch& dispatch = Network().currentDispatch;
    return dispatch.target == this && dispatch.callKey == key;
}

bool NetworkBehaviour::InvokeReceived(const RegisteredCall& call, NetworkReader& reader, NetworkConnection* sender) {
    if (call.kind == CallKind::Command && !IsServerActive()) {
        engine::log::Error("net", "Command {} called on client.", call.name);
        // A call for an inactive side is logged and dropped, yet counts as handled: false is kept
        // for arguments that fail to decode. The arguments remain unread in the reader.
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

// Sent as a single byte to pick the component within its identity, so the position must fit in
// one.
std::uint8_t NetworkBehaviour::ComponentIndex() const {
    NetworkIdentity* identity = Identity();
    if (!identity) return 0;
    const auto& behaviours = identity->Behaviours();
    const auto found = std::find(behaviours.begin(), behaviours.end(), this);
    return static_cast<std::uint8_t>(found - behaviours.begin());
}

// The writer is shared between calls, so a framed message must be sent before the next one is
// begun. Rpc and targeted calls both use the server's.
NetworkWriter& NetworkBehaviour::CallWriter(CallKind kind) const {
    return kind == CallKind::Command ? Network().Client().SendWriter() : Network().Server().SendWriter();
}

// The same bytes as the framed message with its arguments as a byte sequence, written in place.
bool NetworkBehaviour::BeginCall(NetworkWriter& writer, std::uint16_t messageId, const RegisteredCall& call,
                                 std::size_t& argumentsMark) const {
    const std::uint32_t netId = NetId();
    if (netId == 0) {
        engine::log::Warn("net", "{} {} on an object that is not spawned", call.kind == CallKind::Command ? "command" : "call",
                          call.name);
        return false;
    }
    // Comes after the spawn check, so a refused call leaves the writer's contents alone.
    writer.Reset();
    writer.WriteVarUInt(messageId);
    writer.WriteVarUInt(netId);
    writer.WriteByte(ComponentIndex());
    writer.WriteVarUInt(call.id);
    argumentsMark = writer.BeginSequence();
    return true;
}

void NetworkBehaviour::SendCommand(const NetworkWriter& message) {
    Network().Client().SendBytes(message.Data(), Channel::Reliable);
}

void NetworkBehaviour::SendRpc(const NetworkWriter& message, NetworkConnection* only) {
    // A single recipient is sent to without the isReady test that the broadcast below applies.
    if (only) {
        only->SendBytes(message.Data(), Channel::Reliable);
        return;
    }
    Network().Server().ForEachConnection([&](NetworkConnection& connection) {
        // The host's own client is skipped because ForwardRpc runs the body for it directly;
        // sending too would run it twice.
        if (connection.isReady && !connection.IsHostClient()) connection.SendBytes(message.Data(), Channel::Reliable);
    });
}

// Connection 0 is taken as the host's own client. ForwardCommand passes it as the sender, and
// ForwardTarget compares against it to run the body locally instead of sending.
NetworkConnection* NetworkBehaviour::HostLocalConnection() const {
    if (!IsServerActive() || !IsClientActive()) return nullptr;
    return Network().Server().FindConnection(0);
}

}  // namespace net
