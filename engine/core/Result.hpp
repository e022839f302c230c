#pragma once

#include <tl/expected.hpp>

#include <string>

namespace engine {

/// A value or the reason it could not be made.
template <class T, class E = std::string>
using Result = tl::expected<T, E>;

template <class E = std::string>
[[nodiscard]] tl::unexpected<E> Failure(E reason) {
    return tl::unexpected<E>(std::move(reason));
}

}  // namespace engine
