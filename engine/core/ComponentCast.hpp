#pragma once

#include "engine/core/Component.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace engine {
namespace cast_detail {

inline constexpr std::ptrdiff_t NotAT = std::numeric_limits<std::ptrdiff_t>::min();

/// One target type's offsets, by the number of each dynamic component type met so far.
using OffsetTable = std::vector<std::ptrdiff_t>;
using ComputeOffset = std::ptrdiff_t (*)(Component&);

/// Gives every dynamic component type a small number, once, so that a cast looks its offset up by
/// index. A component is numbered when it is attached to its object (fully built by then).
struct TypeNumbering {
    /// The number of a type of component, the same for every thread and World.
    [[nodiscard]] static std::uint32_t OfType(const std::type_info& type);
    static void Assign(Component& component, std::uint32_t number);
    [[nodiscard]] static std::uint32_t Of(const Component& component);
    template <class T>
    [[nodiscard]] static std::uint32_t Of() {
        static const std::uint32_t number = OfType(typeid(T));
        return number;
    }
};

/// The offset from the component to its part of the target type (NotAT when it has none), worked
/// out with `compute` the first time a thread casts a component of that dynamic type.
[[nodiscard]] std::ptrdiff_t OffsetOf(Component& component, OffsetTable& table, ComputeOffset compute);

template <class Target>
std::ptrdiff_t DynamicOffset(Component& component) {
    Target* typed = dynamic_cast<Target*>(&component);
    return typed ? reinterpret_cast<const char*>(typed) - reinterpret_cast<const char*>(&component) : NotAT;
}

/// A type that components are searched for: how to find its part, and its number among such types.
struct CastTarget {
    ComputeOffset compute;
    std::uint32_t number;
};

[[nodiscard]] std::uint32_t NextTargetNumber();

template <class Target>
const CastTarget& TargetOf() {
    static const CastTarget target{&DynamicOffset<Target>, NextTargetNumber()};
    return target;
}

}  // namespace cast_detail

/// dynamic_cast<T*> of a component, remembered per dynamic type. A failed dynamic_cast walks the
/// type's bases comparing type names as strings, and the searches of an object's or a World's
/// components fail on almost every component they pass; the offset from a Component to its T part
/// is the same for every object of one dynamic type, so it is worked out once a type and thread
/// and found again by the type's number, without hashing.
template <class T>
[[nodiscard]] T* ComponentCast(Component* component) {
    using Target = std::remove_cv_t<T>;
    if (!component) return nullptr;
    thread_local cast_detail::OffsetTable offsets;
    const std::ptrdiff_t offset =
        cast_detail::OffsetOf(*component, offsets, &cast_detail::DynamicOffset<Target>);
    if (offset == cast_detail::NotAT) return nullptr;
    return reinterpret_cast<Target*>(reinterpret_cast<char*>(component) + offset);
}

}  // namespace engine
