#pragma once

#include "net/wire/Wire.hpp"

#include <functional>
#include <type_traits>
#include <utility>

namespace net {

class NetworkBehaviour;

/// A synchronised value's type-erased side, as its component sees it.
class SyncVarBase {
public:
    virtual ~SyncVarBase() = default;
    virtual bool WriteValue(NetworkWriter& writer) const = 0;
    /// Reads a value sent by the server; runs the change hook when it differs.
    virtual bool ReadValue(NetworkReader& reader) = 0;
    [[nodiscard]] int Bit() const { return bit; }
    [[nodiscard]] int Level() const { return level; }

protected:
    friend class NetworkBehaviour;
    int bit = 0;
    int level = 0;
};

/// A server-written value that reaches every client. Declaration order is wire order; each var
/// owns one dirty bit. Writing an equal value marks nothing and runs no hook. Hooks (old, new) run
/// where a client is active: on clients when a new value arrives, on a host also when its server
/// writes; never on a dedicated server.
template <class T>
class SyncVar final : public SyncVarBase {
public:
    using Hook = std::function<void(const T& oldValue, const T& newValue)>;

    template <class Owner>
    SyncVar(Owner* owner, T initial) : SyncVar(static_cast<NetworkBehaviour*>(owner), std::move(initial), Hook{}) {}

    template <class Owner, class Argument>
    SyncVar(Owner* owner, T initial, void (Owner::*hook)(Argument, Argument))
        : SyncVar(static_cast<NetworkBehaviour*>(owner), std::move(initial),
                  Hook([owner, hook](const T& oldValue, const T& newValue) { (owner->*hook)(oldValue, newValue); })) {}

    SyncVar(const SyncVar&) = delete;
    SyncVar& operator=(const SyncVar&) = delete;

    [[nodiscard]] const T& Get() const { return value; }
    operator const T&() const { return value; }  // NOLINT: reads like the value
    SyncVar& operator=(const T& newValue) {
        Set(newValue);
        return *this;
    }
    void Set(const T& newValue);

    bool WriteValue(NetworkWriter& writer) const override { return net::Write(writer, value); }
    bool ReadValue(NetworkReader& reader) override;

private:
    SyncVar(NetworkBehaviour* owner, T initial, Hook hook);

    NetworkBehaviour* owner;
    T value;
    Hook hook;
};

}  // namespace net
