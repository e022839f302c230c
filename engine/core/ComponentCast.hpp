#pragma once

#include "engine/core/Component.hpp"

#include <cstddef>
#include <limits>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>

namespace engine {

/// dynamic_cast<T*> of a component, remembered per dynamic type. A failed dynamic_cast walks the
/// type's bases comparing type names as strings, and the searches of an object's or a World's
/// components fail on almost every component they pass; the offset from a Component to its T part
/// is the same for every object of one dynamic type, so it is worked out once a type and thread.
template <class T>
[[nodiscard]] T* ComponentCast(Component* component) {
    using Target = std::remove_cv_t<T>;
    if (!component) return nullptr;
    constexpr std::ptrdiff_t NotAT = std::numeric_limits<std::ptrdiff_t>::min();
    thread_local std::unordered_map<const std::type_info*, std::ptrdiff_t> offsets;
    const std::type_info* type = &typeid(*component);
    auto found = offsets.find(type);
    if (found == offsets.end()) {
        Target* typed = dynamic_cast<Target*>(component);
        const std::ptrdiff_t offset =
            typed ? reinterpret_cast<const char*>(typed) - reinterpret_cast<const char*>(component) : NotAT;
        found = offsets.emplace(type, offset).first;
    }
    if (found->second == NotAT) return nullptr;
    return reinterpret_cast<Target*>(reinterpret_cast<char*>(component) + found->second);
}

}  // namespace engine
