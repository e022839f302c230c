#pragma once

#include "net/wire/Wire.hpp"

#include <functional>
#include <string_view>
#include <typeindex>
#include <unordered_map>

namespace net {

/// The per-type table of write and read routines that calls and synchronised values use to move
/// a value by its type. Filled once at start-up, before the first scene, by the layer's built-ins
/// and the game's own types; owned by whoever owns the network side (no process-wide table).
/// A type with no entry cannot travel: Write and Read log an error and fail.
class WireTypes {
public:
    template <class T>
    using WriteRoutine = std::function<bool(NetworkWriter&, const T&)>;
    template <class T>
    using ReadRoutine = std::function<bool(NetworkReader&, T&)>;

    /// Fills the table with the built-in types: the integers, bool, float, double, std::string,
    /// optional text and NetComponentRef.
    WireTypes();

    /// Installs the type's generic form (see Wire.hpp). The name shows in log lines.
    template <class T>
    void Register(std::string_view name) {
        Register<T>(name, [](NetworkWriter& writer, const T& value) { return net::Write(writer, value); },
                    [](NetworkReader& reader, T& value) { return net::Read(reader, value); });
    }

    /// Installs routines of the caller's own; replaces an earlier entry of the same type.
    template <class T>
    void Register(std::string_view name, WriteRoutine<T> write, ReadRoutine<T> read) {
        entries[std::type_index(typeid(T))] = Entry{
            std::string(name),
            [write = std::move(write)](NetworkWriter& writer, const void* value) {
                return write(writer, *static_cast<const T*>(value));
            },
            [read = std::move(read)](NetworkReader& reader, void* value) {
                return read(reader, *static_cast<T*>(value));
            }};
    }

    template <class T>
    [[nodiscard]] bool Has() const {
        return entries.contains(std::type_index(typeid(T)));
    }

    template <class T>
    [[nodiscard]] bool Write(NetworkWriter& writer, const T& value) const {
        const Entry* entry = Find(typeid(T));
        return entry ? entry->write(writer, &value) && writer.Ok() : false;
    }

    /// Fails (sticky error on the reader) for an unregistered type or a malformed value.
    template <class T>
    [[nodiscard]] bool Read(NetworkReader& reader, T& value) const {
        const Entry* entry = Find(typeid(T));
        if (!entry) {
            reader.Fail();
            return false;
        }
        return entry->read(reader, &value) && reader.Ok();
    }

    /// The registered name, or empty.
    [[nodiscard]] std::string_view Name(const std::type_info& type) const;

private:
    struct Entry {
        std::string name;
        std::function<bool(NetworkWriter&, const void*)> write;
        std::function<bool(NetworkReader&, void*)> read;
    };

    /// Logs the missing type once per call; missing routines are a start-up omission of ours.
    [[nodiscard]] const Entry* Find(const std::type_info& type) const;

    std::unordered_map<std::type_index, Entry> entries;
};

}  // namespace net
