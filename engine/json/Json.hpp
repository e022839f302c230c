#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

/// Plain records to JSON and back. A record lists its fields once:
///
///     struct TokenResponse {
///         std::string token;
///         std::int32_t userId = 0;
///         template <class V> void Fields(V& v) { v("token", token); v("userId", userId); }
///     };
///
/// Writing emits one key per field in declaration order. Reading keeps a field's default when its
/// key is missing or null, ignores unknown keys, and treats a value of the wrong type (or an integer
/// outside the field's range) as an unreadable record: the caller sees the reason. A plain
/// std::vector reads a missing list as empty; std::optional<std::vector<T>> keeps it missing.
/// Nothing here throws.
namespace engine::json {

using Value = nlohmann::ordered_json;

enum class ReadOutcome { NoRecord, Unreadable, Record };

template <class T>
struct ReadResult {
    ReadOutcome outcome = ReadOutcome::NoRecord;
    T record{};
    std::string error;  // the parser's or the reader's message when unreadable

    [[nodiscard]] bool HasRecord() const { return outcome == ReadOutcome::Record; }
    [[nodiscard]] bool IsUnreadable() const { return outcome == ReadOutcome::Unreadable; }
    [[nodiscard]] bool IsNoRecord() const { return outcome == ReadOutcome::NoRecord; }
};

/// Parses text without throwing. Empty or white-space text gives a null value.
struct ParsedText {
    Value value;
    std::string error;  // empty on success
};
[[nodiscard]] ParsedText Parse(std::string_view text);

/// Serialises without throwing; invalid UTF-8 in strings is replaced.
[[nodiscard]] std::string Dump(const Value& value);

namespace detail {

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
Value ToValue(const T& field);

class Writer {
public:
    explicit Writer(Value& out) : out(out) {}
    template <class T>
    void operator()(const char* key, const T& field) {
        out[key] = ToValue(field);
    }

private:
    Value& out;
};

template <class T>
Value ToValue(const T& field) {
    if constexpr (IsOptional<T>::value) {
        return field ? ToValue(*field) : Value(nullptr);
    } else if constexpr (IsVector<T>::value) {
        Value array = Value::array();
        for (const auto& element : field) array.push_back(ToValue(element));
        return array;
    } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool> || std::is_arithmetic_v<T>) {
        return Value(field);
    } else {
        Value object = Value::object();
        Writer writer(object);
        // Fields() is one template for both directions; the writer only reads the members.
        const_cast<T&>(field).Fields(writer);
        return object;
    }
}

template <class T>
bool FromValue(const Value& in, T& field, std::string& error);

class Reader {
public:
    Reader(const Value& in, std::string& error) : in(in), error(error) {}
    template <class T>
    void operator()(const char* key, T& field) {
        if (!error.empty()) return;
        auto found = in.find(key);
        if (found == in.end() || (found->is_null() && !IsOptional<T>::value)) return;
        if (!FromValue(*found, field, error)) error = std::string("field \"") + key + "\": " + error;
    }

private:
    const Value& in;
    std::string& error;
};

template <class T>
bool FromInteger(const Value& in, T& field, std::string& error) {
    if (in.is_number_unsigned()) {
        auto value = in.get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
            error = "integer out of range";
            return false;
        }
        field = static_cast<T>(value);
        return true;
    }
    if (!in.is_number_integer()) {
        error = "expected an integer";
        return false;
    }
    auto value = in.get<std::int64_t>();
    if (value < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
        (value > 0 && static_cast<std::uint64_t>(value) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))) {
        error = "integer out of range";
        return false;
    }
    field = static_cast<T>(value);
    return true;
}

template <class T>
bool FromValue(const Value& in, T& field, std::string& error) {
    if constexpr (IsOptional<T>::value) {
        if (in.is_null()) {
            field.reset();
            return true;
        }
        typename T::value_type inner{};
        if (!FromValue(in, inner, error)) return false;
        field = std::move(inner);
        return true;
    } else if constexpr (IsVector<T>::value) {
        if (!in.is_array()) {
            error = "expected an array";
            return false;
        }
        field.clear();
        for (const auto& element : in) {
            typename T::value_type item{};
            if (!FromValue(element, item, error)) return false;
            field.push_back(std::move(item));
        }
        return true;
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!in.is_string()) {
            error = "expected a string";
            return false;
        }
        field = in.get_ref<const std::string&>();
        return true;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!in.is_boolean()) {
            error = "expected a boolean";
            return false;
        }
        field = in.get<bool>();
        return true;
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!in.is_number()) {
            error = "expected a number";
            return false;
        }
        field = in.get<T>();
        return true;
    } else if constexpr (std::is_integral_v<T>) {
        return FromInteger(in, field, error);
    } else {
        if (!in.is_object()) {
            error = "expected an object";
            return false;
        }
        Reader reader(in, error);
        field.Fields(reader);
        return error.empty();
    }
}

}  // namespace detail

/// The record as a JSON object, keys in declaration order.
template <class T>
[[nodiscard]] Value ToValue(const T& record) {
    return detail::ToValue(record);
}

template <class T>
[[nodiscard]] std::string ToJson(const T& record) {
    return Dump(detail::ToValue(record));
}

/// Reads a record from an already parsed value (null gives no record).
template <class T>
[[nodiscard]] ReadResult<T> FromValue(const Value& value) {
    ReadResult<T> result;
    if (value.is_null()) return result;
    if (!value.is_object()) {
        result.outcome = ReadOutcome::Unreadable;
        result.error = "expected a JSON object";
        return result;
    }
    if (!detail::FromValue(value, result.record, result.error)) {
        result.outcome = ReadOutcome::Unreadable;
        result.record = T{};
        return result;
    }
    result.outcome = ReadOutcome::Record;
    return result;
}

/// Reads a record from text: empty text or `null` is no record, bad JSON or wrong types are
/// unreadable (with the message), anything else a record.
template <class T>
[[nodiscard]] ReadResult<T> FromJson(std::string_view text) {
    ParsedText parsed = Parse(text);
    if (!parsed.error.empty()) {
        ReadResult<T> result;
        result.outcome = ReadOutcome::Unreadable;
        result.error = std::move(parsed.error);
        return result;
    }
    return FromValue<T>(parsed.value);
}

}  // namespace engine::json
