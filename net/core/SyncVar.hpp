#pragma once

#include "net/wire/Wire.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

namespace net {

class NetworkBehaviour;

/// How a component writes a synchronised value without asking the value: fixed-width values
/// straight from memory, the rest (texts, vectors, records) through WriteValue.
enum class SyncValueKind : std::uint8_t { Bool, Byte, Int16, Int32, Int64, UInt16, UInt32, UInt64, Float, Double, Other };

template <class T>
constexpr SyncValueKind SyncValueKindOf() {
    if constexpr (std::is_enum_v<T> && !std::is_same_v<T, std::byte>) return SyncValueKindOf<std::underlying_type_t<T>>();
    else if constexpr (std::is_same_v<T, bool>) return SyncValueKind::Bool;
    else if constexpr (wire_detail::IsByte<T>) return SyncValueKind::Byte;
    else if constexpr (std::is_same_v<T, std::int16_t>) return SyncValueKind::Int16;
    else if constexpr (std::is_same_v<T, std::int32_t>) return SyncValueKind::Int32;
    else if constexpr (std::is_same_v<T, std::int64_t>) return SyncValueKind::Int64;
    else if constexpr (std::is_same_v<T, std::uint16_t>) return SyncValueKind::UInt16;
    else if constexpr (std::is_same_v<T, std::uint32_t>) return SyncValueKind::UInt32;
    else if constexpr (std::is_same_v<T, std::uint64_t>) return SyncValueKind::UInt64;
    else if constexpr (std::is_same_v<T, float>) return SyncValueKind::Float;
    else if constexpr (std::is_same_v<T, double>) return SyncValueKind::Double;
    else return SyncValueKind::Other;
}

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
