#pragma once

namespace engine {

/// A key that tells every type of the program apart by an address of its own. std::type_index
/// cannot serve as one everywhere: some compilers compare type names, so two types of one name in
/// unnamed namespaces of different files (internal linkage, distinct types) share one index.
using TypeKey = const void*;

namespace type_key_detail {
/// One byte per type; a type of internal linkage gets a byte of internal linkage too. Not const,
/// so that no linker folds the bytes of two types into one.
template <class T>
inline char tag = 0;
}  // namespace type_key_detail

template <class T>
[[nodiscard]] TypeKey TypeKeyOf() {
    return &type_key_detail::tag<T>;
}

}  // namespace engine
