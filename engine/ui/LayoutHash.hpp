#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace engine::ui {

/// Folds the values a layout reads into one number, so that a laid-out tree can tell whether any
/// of them changed since (FNV-1a over the values' bytes).
class LayoutHash {
public:
    template <class T>
        requires std::is_trivially_copyable_v<T>
    LayoutHash& Add(const T& value) {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (const unsigned char byte : bytes) Mix(byte);
        return *this;
    }
    LayoutHash& Add(std::string_view text);

    [[nodiscard]] std::uint64_t Value() const { return value; }

private:
    void Mix(unsigned char byte) { value = (value ^ byte) * 1099511628211ull; }

    std::uint64_t value = 14695981039346656037ull;
};

}  // namespace engine::ui
