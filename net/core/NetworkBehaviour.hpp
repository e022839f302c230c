#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/log/Log.hpp"
#include "net/core/Messages.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/SyncList.hpp"
#include "net/core/SyncVar.hpp"
#include "net/transport/Transport.hpp"
#include "net/wire/Wire.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace net {

class NetworkConnection;
class NetworkIdentity;

enum class CallKind : std::uint8_t { Command, Rpc, Target };

struct CommandOptions {
    /// Only the owning connection may send it; when false, any connection may (the sender is known).
    bool requiresAuthority = true;
};

namespace call_detail {

template <class>
struct MethodTraits;
template <class Class, class... Parameters>
struct MethodTraits<void (Class::*)(Parameters...)> {
    using Owner = Class;
    using Arguments = std::tuple<std::decay_t<Parameters>...>;
};

template <class>
struct TargetTraits;
template <class Class, class... Parameters>
struct TargetTraits<void (Class::*)(NetworkConnection*, Parameters...)> {
    using Owner = Class;
    using Arguments = std::tuple<std::decay_t<Parameters>...>;
};

/// One address per call, as a key that needs no registry.
template <auto Method>
inline constexpr char CallTag = 0;

template <class Tuple, std::size_t... Index>
bool ReadArguments(const WireTypes& types, NetworkReader& reader, Tuple& arguments, std::index_sequence<Index...>) {
    return (types.Read(reader, std::get<Index>(arguments)) && ...) && reader.AtEnd();
}

/// Writes each value as the method's own parameter type, whatever type the caller passed.
template <class Arguments, class... Values, std::size_t... Index>
bool WriteArgumentsAs(const WireTypes& types, NetworkWriter& writer, std::index_sequence<Index...>,
                      const Values&... values) {
    return (types.Write<std::tuple_element_t<Index, Arguments>>(writer, values) && ...);
}

template <class Arguments, class... Values>
bool WriteArguments(const WireTypes& types, NetworkWriter& writer, const Values&... values) {
    static_assert(sizeof...(Values) == std::tuple_size_v<Arguments>, "a call takes its method's arguments");
    return WriteArgumentsAs<Arguments>(types, writer, std::index_sequence_for<Values...>{}, values...);
}

}  // namespace call_detail

/// Base of every networked component. Gives the component its sides (server, client, local
/// player, owner), its synchronised state in declaration order, and its remote calls:
///
///   void CmdSetReady(bool ready) {
///       if (ForwardCommand<&LobbyPlayer::CmdSetReady>(ready)) return;  // sent, or refused
///       ...server body...
///   }
///
/// Register each call once in the constructor: RegisterCommand<&LobbyPlayer::CmdSetReady>("CmdSetReady").
class NetworkBehaviour : public engine::Component {
public:
    // Networked start and stop, in this order: server, client, local player, authority; stop on
    // client, stop on server.
    virtual void OnStartServer() {}
    virtual void OnStartClient() {}
    virtual void OnStartLocalPlayer() {}
    virtual void OnStartAuthority() {}
    virtual void OnStopClient() {}
    virtual void OnStopServer() {}

    [[nodiscard]] NetworkIdentity* Identity() const;
    [[nodiscard]] std::uint32_t NetId() const;
    [[nodiscard]] bool IsServer() const;
    [[nodiscard]] bool IsClient() const;
    [[nodiscard]] bool IsLocalPlayer() const;
    [[nodiscard]] bool IsOwned() const;
    /// The owner's connection (server side); null for server-owned objects.
    [[nodiscard]] NetworkConnection* ConnectionToClient() const;
    [[nodiscard]] bool IsServerActive() const;
    [[nodiscard]] bool IsClientActive() const;
    [[nodiscard]] NetworkContext& Network() const;
    /// Inside a command body: the connection that sent it.
    [[nodiscard]] NetworkConnection* CommandSender() const;

    /// The guard of server-only methods: false, with the warning naming the method, when the server
    /// is not active.
    [[nodiscard]] bool ServerGuard(std::string_view method) const;

    // Synchronised state (the layer's side)
    /// `value` is the variable's storage; its kind says how to write it from there.
    void RegisterSyncVar(SyncVarBase& variable, const void* value, SyncValueKind kind);
    void RegisterSyncObject(SyncObjectBase& object);
    /// Starts the variables of a subclass: they continue the bit numbering and get a mask of their
    /// own in deltas.
    void BeginSyncLevel();
    void SetDirtyBit(int bit);
    [[nodiscard]] std::uint64_t DirtyMask() const { return dirtyMask; }
    [[nodiscard]] bool IsDirty() const;
    void ClearDirty();
    void WriteFullState(NetworkWriter& writer) const;
    void WriteDelta(NetworkWriter& writer) const;
    [[nodiscard]] bool ReadFullState(NetworkReader& reader);
    [[nodiscard]] bool ReadDelta(NetworkReader& reader);
    /// True when a synchronised write here must mark dirty (the server side is active).
    [[nodiscard]] bool CanWriteSyncState() const;
    /// True when change hooks run for writes made here (a host's server).
    [[nodiscard]] bool RunsHooksOnWrite() const;

    // Remote calls (the layer's side)
    struct RegisteredCall {
        const void* key = nullptr;
        std::uint32_t id = 0;
        CallKind kind = CallKind::Command;
        std::string name;
        bool requiresAuthority = true;
        std::function<bool(NetworkReader&)> invoke;
    };
    [[nodiscard]] const RegisteredCall* FindCall(std::uint32_t id) const;
    /// Every call registered on this component, in registration order.
    [[nodiscard]] const std::vector<RegisteredCall>& Calls() const { return calls; }
    /// Runs a received call where its side is active; false when it could not be decoded.
    bool InvokeReceived(const RegisteredCall& call, NetworkReader& reader, NetworkConnection* sender);
    [[nodiscard]] static std::uint32_t CallIdOf(std::string_view name);

protected:
    template <auto Method>
    void RegisterCommand(std::string_view name, CommandOptions options = {});
    template <auto Method>
    void RegisterRpc(std::string_view name);
    template <auto Method>
    void RegisterTarget(std::string_view name);

    /// Client: sends the command and returns true. Host: runs the body now and returns true.
    /// Inside the received call: false, so the body runs.
    template <auto Method, class... Values>
    bool ForwardCommand(const Values&... values);
    /// Server: sends to every ready client (and runs it for a host's client); true unless this is
    /// the received call on a client.
    template <auto Method, class... Values>
    bool ForwardRpc(const Values&... values);
    /// Server: sends to one connection (null: the owner); true unless this is the received call.
    template <auto Method, class... Values>
    bool ForwardTarget(NetworkConnection* target, const Values&... values);

private:
    const RegisteredCall& AddCall(const void* key, std::string_view name, CallKind kind, bool requiresAuthority,
                                  std::function<bool(NetworkReader&)> invoke);
    [[nodiscard]] const RegisteredCall* FindCallByKey(const void* key) const;
    [[nodiscard]] bool IsDispatching(const void* key) const;
    template <class Invoke>
    void RunDispatched(const void* key, NetworkConnection* sender, Invoke invoke);
    /// Frames a call message up to its arguments into the writer; EndCall closes it. False when
    /// the object is not spawned (logged).
    [[nodiscard]] bool BeginCall(NetworkWriter& writer, std::uint16_t messageId, const RegisteredCall& call,
                                 std::size_t& argumentsMark) const;
    void SendCommand(const NetworkWriter& message);
    void SendRpc(const NetworkWriter& message, NetworkConnection* only);
    /// Writes and sends an Rpc message; false when an argument could not be written (logged).
    template <class Arguments, class... Values>
    bool ForwardToClients(const RegisteredCall& call, NetworkConnection* only, const Values&... values);
    /// The reused writer calls of this kind are framed in (the client's for commands).
    [[nodiscard]] NetworkWriter& CallWriter(CallKind kind) const;
    [[nodiscard]] NetworkConnection* HostLocalConnection() const;
    [[nodiscard]] std::uint8_t ComponentIndex() const;

    /// One synchronised variable as the writing loops see it.
    struct SyncSlot {
        SyncVarBase* variable;
        const void* value;
        SyncValueKind kind;
        std::uint8_t maxBytes;
    };
    /// The variables one class level declares: their bits, and the most bytes their fixed-width
    /// values take.
    struct SyncLevelBits {
        std::uint64_t mask = 0;
        std::size_t fixedBytes = 0;
    };
    /// Writes the slot's value through the cursor, or through the writer for other kinds.
    static void WriteSlot(const SyncSlot& slot, NetworkWriter& writer, std::byte*& cursor, std::size_t& bytesLeft);

    std::vector<SyncSlot> syncSlots;
    std::vector<SyncLevelBits> syncLevels;
    std::size_t fixedStateBytes = 0;
    std::vector<SyncObjectBase*> syncObjects;
    std::vector<RegisteredCall> calls;
    std::uint64_t dirtyMask = 0;
    int syncLevel = 0;
};

/// Declared as a member before a subclass's synchronised variables.
struct SyncLevel {
    explicit SyncLevel(NetworkBehaviour* owner) { owner->BeginSyncLevel(); }
};

// ---- template definitions ----

template <auto Method>
void NetworkBehaviour::RegisterCommand(std::string_view name, CommandOptions options) {
    using Traits = call_detail::MethodTraits<decltype(Method)>;
    auto* self = static_cast<typename Traits::Owner*>(this);
    AddCall(&call_detail::CallTag<Method>, name, CallKind::Command, options.requiresAuthority,
            [self](NetworkReader& reader) {
                typename Traits::Arguments arguments;
                constexpr auto count = std::tuple_size_v<typename Traits::Arguments>;
                if (!call_detail::ReadArguments(self->Network().wireTypes, reader, arguments,
                                                std::make_index_sequence<count>{}))
                    return false;
                std::apply([self](auto&... values) { (self->*Method)(values...); }, arguments);
                return true;
            });
}

template <auto Method>
void NetworkBehaviour::RegisterRpc(std::string_view name) {
    using Traits = call_detail::MethodTraits<decltype(Method)>;
    auto* self = static_cast<typename Traits::Owner*>(this);
    AddCall(&call_detail::CallTag<Method>, name, CallKind::Rpc, false, [self](NetworkReader& reader) {
        typename Traits::Arguments arguments;
        constexpr auto count = std::tuple_size_v<typename Traits::Arguments>;
        if (!call_detail::ReadArguments(self->Network().wireTypes, reader, arguments, std::make_index_sequence<count>{}))
            return false;
        std::apply([self](auto&... values) { (self->*Method)(values...); }, arguments);
        return true;
    });
}

template <auto Method>
void NetworkBehaviour::RegisterTarget(std::string_view name) {
    using Traits = call_detail::TargetTraits<decltype(Method)>;
    auto* self = static_cast<typename Traits::Owner*>(this);
    AddCall(&call_detail::CallTag<Method>, name, CallKind::Target, false, [self](NetworkReader& reader) {
        typename Traits::Arguments arguments;
        constexpr auto count = std::tuple_size_v<typename Traits::Arguments>;
        if (!call_detail::ReadArguments(self->Network().wireTypes, reader, arguments, std::make_index_sequence<count>{}))
            return false;
        std::apply([self](auto&... values) { (self->*Method)(nullptr, values...); }, arguments);
        return true;
    });
}

template <class Invoke>
void NetworkBehaviour::RunDispatched(const void* key, NetworkConnection* sender, Invoke invoke) {
    NetworkContext& network = Network();
    const NetworkContext::Dispatch saved = network.currentDispatch;
    network.currentDispatch = {this, key, sender};
    invoke();
    network.currentDispatch = saved;
}

template <auto Method, class... Values>
bool NetworkBehaviour::ForwardCommand(const Values&... values) {
    const void* key = &call_detail::CallTag<Method>;
    if (IsDispatching(key)) return false;
    const RegisteredCall* call = FindCallByKey(key);
    if (!call) {
        engine::log::Error("net", "command is not registered component={}", GetObject().Name());
        return true;
    }
    using Traits = call_detail::MethodTraits<decltype(Method)>;
    auto* self = static_cast<typename Traits::Owner*>(this);
    if (IsServerActive()) {
        NetworkConnection* sender = IsClientActive() ? HostLocalConnection() : ConnectionToClient();
        RunDispatched(key, sender, [&] { (self->*Method)(values...); });
        return true;
    }
    if (!IsClientActive()) {
        engine::log::Error("net", "Command {} called without an active client.", call->name);
        return true;
    }
    NetworkWriter& writer = CallWriter(CallKind::Command);
    std::size_t argumentsMark = 0;
    if (!BeginCall(writer, CommandMessage::Id, *call, argumentsMark)) return true;
    if (!call_detail::WriteArguments<typename Traits::Arguments>(Network().wireTypes, writer, values...)) {
        engine::log::Error("net", "command {} has an argument that cannot be written", call->name);
        return true;
    }
    writer.EndSequence(argumentsMark);
    SendCommand(writer);
    return true;
}

template <class Arguments, class... Values>
bool NetworkBehaviour::ForwardToClients(const RegisteredCall& call, NetworkConnection* only, const Values&... values) {
    NetworkWriter& writer = CallWriter(call.kind);
    std::size_t argumentsMark = 0;
    if (!BeginCall(writer, RpcMessage::Id, call, argumentsMark)) return true;
    if (!call_detail::WriteArguments<Arguments>(Network().wireTypes, writer, values...)) {
        engine::log::Error("net", "{} {} has an argument that cannot be written",
                           call.kind == CallKind::Target ? "targeted call" : "call", call.name);
        return false;
    }
    writer.EndSequence(argumentsMark);
    SendRpc(writer, only);
    return true;
}

template <auto Method, class... Values>
bool NetworkBehaviour::ForwardRpc(const Values&... values) {
    const void* key = &call_detail::CallTag<Method>;
    if (IsDispatching(key)) return false;
    const RegisteredCall* call = FindCallByKey(key);
    if (!call) {
        engine::log::Error("net", "call is not registered component={}", GetObject().Name());
        return true;
    }
    if (!IsServerActive()) {
        engine::log::Error("net", "RPC {} called on client.", call->name);
        return true;
    }
    using Traits = call_detail::MethodTraits<decltype(Method)>;
    if (!ForwardToClients<typename Traits::Arguments>(*call, nullptr, values...)) return true;
    if (IsClientActive()) {
        auto* self = static_cast<typename Traits::Owner*>(this);
        RunDispatched(key, nullptr, [&] { (self->*Method)(values...); });
    }
    return true;
}

template <auto Method, class... Values>
bool NetworkBehaviour::ForwardTarget(NetworkConnection* target, const Values&... values) {
    const void* key = &call_detail::CallTag<Method>;
    if (IsDispatching(key)) return false;
    const RegisteredCall* call = FindCallByKey(key);
    if (!call) {
        engine::log::Error("net", "targeted call is not registered component={}", GetObject().Name());
        return true;
    }
    if (!IsServerActive()) {
        engine::log::Error("net", "TargetRPC {} called on client.", call->name);
        return true;
    }
    if (!target) target = ConnectionToClient();
    if (!target) {
        engine::log::Warn("net", "TargetRPC {} has no connection to go to", call->name);
        return true;
    }
    using Traits = call_detail::TargetTraits<decltype(Method)>;
    if (target == HostLocalConnection()) {
        auto* self = static_cast<typename Traits::Owner*>(this);
        RunDispatched(key, nullptr, [&] { (self->*Method)(target, values...); });
        return true;
    }
    ForwardToClients<typename Traits::Arguments>(*call, target, values...);
    return true;
}

template <class T>
SyncVar<T>::SyncVar(NetworkBehaviour* owner, T initial, Hook hook)
    : owner(owner), value(std::move(initial)), hook(std::move(hook)) {
    owner->RegisterSyncVar(*this, &value, SyncValueKindOf<T>());
}

template <class T>
void SyncVar<T>::Set(const T& newValue) {
    if (value == newValue) return;
    T oldValue = std::exchange(value, newValue);
    if (!owner->CanWriteSyncState()) return;
    owner->SetDirtyBit(bit);
    if (hook && owner->RunsHooksOnWrite()) hook(oldValue, value);
}

template <class T>
bool SyncVar<T>::ReadValue(NetworkReader& reader) {
    T incoming{};
    if constexpr (std::is_same_v<T, float>) {
        incoming = reader.ReadFiniteFloat();
    } else {
        net::Read(reader, incoming);
    }
    if (!reader.Ok()) return false;
    if (incoming == value) return true;
    T oldValue = std::exchange(value, std::move(incoming));
    if (hook && owner->IsClientActive()) hook(oldValue, value);
    return true;
}

template <class T>
SyncList<T>::SyncList(NetworkBehaviour* owner) : owner(owner) {
    owner->RegisterSyncObject(*this);
}

template <class T>
bool SyncList<T>::Contains(const T& item) const {
    for (const T& existing : items) {
        if (existing == item) return true;
    }
    return false;
}

template <class T>
void SyncList<T>::Record(Operation operation, std::size_t index, const T& item) {
    if (owner->CanWriteSyncState()) changes.push_back({operation, static_cast<std::uint32_t>(index), item});
}

template <class T>
void SyncList<T>::Add(const T& item) {
    items.push_back(item);
    Record(Operation::Add, items.size() - 1, item);
}

template <class T>
void SyncList<T>::Set(std::size_t index, const T& item) {
    if (index >= items.size()) return;
    items[index] = item;
    Record(Operation::Set, index, item);
}

template <class T>
void SyncList<T>::RemoveAt(std::size_t index) {
    if (index >= items.size()) return;
    const T removed = items[index];
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
    Record(Operation::RemoveAt, index, removed);
}

template <class T>
void SyncList<T>::Clear() {
    items.clear();
    Record(Operation::Clear, 0, T{});
}

template <class T>
void SyncList<T>::WriteFull(NetworkWriter& writer) const {
    net::Write(writer, items);
}

template <class T>
void SyncList<T>::WriteDelta(NetworkWriter& writer) const {
    writer.WriteVarUInt(changes.size());
    for (const Change& change : changes) {
        writer.WriteByte(static_cast<std::uint8_t>(change.operation));
        if (change.operation == Operation::Set || change.operation == Operation::RemoveAt) {
            writer.WriteVarUInt(change.index);
        }
        if (change.operation == Operation::Add || change.operation == Operation::Set) net::Write(writer, change.item);
    }
}

template <class T>
bool SyncList<T>::ReadFull(NetworkReader& reader) {
    std::vector<T> incoming;
    if (!net::Read(reader, incoming)) return false;
    items = std::move(incoming);
    return true;
}

template <class T>
bool SyncList<T>::ReadDelta(NetworkReader& reader) {
    const std::uint64_t count = reader.ReadVarUInt();
    if (count > reader.Remaining()) reader.Fail();
    for (std::uint64_t i = 0; i < count && reader.Ok(); ++i) {
        const auto operation = static_cast<Operation>(reader.ReadByte());
        std::uint32_t index = 0;
        T item{};
        if (operation == Operation::Set || operation == Operation::RemoveAt) {
            index = static_cast<std::uint32_t>(reader.ReadVarUInt());
        }
        if (operation == Operation::Add || operation == Operation::Set) net::Read(reader, item);
        if (!reader.Ok() || !Apply(operation, index, std::move(item))) return false;
    }
    return reader.Ok();
}

template <class T>
bool SyncList<T>::Apply(Operation operation, std::uint32_t index, T item) {
    const bool isClient = owner->IsClientActive();
    switch (operation) {
        case Operation::Add:
            items.push_back(std::move(item));
            if (isClient && onAdd) onAdd(items.size() - 1);
            return true;
        case Operation::Clear:
            items.clear();
            if (isClient && onClear) onClear();
            return true;
        case Operation::Set: {
            if (index >= items.size()) return false;
            T oldItem = std::exchange(items[index], std::move(item));
            if (isClient && onSet) onSet(index, oldItem);
            return true;
        }
        case Operation::RemoveAt: {
            if (index >= items.size()) return false;
            T oldItem = items[index];
            items.erase(items.begin() + index);
            if (isClient && onRemove) onRemove(index, oldItem);
            return true;
        }
    }
    return false;
}

}  // namespace net
