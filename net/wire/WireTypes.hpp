#pragma once

#include "net/wire/Wire.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace net {

namespace wire_detail {

/// Hands out small numbers, one per type on its first use, so that a table finds a type's entry
/// by index instead of hashing its name. The numbers are process-wide; the tables are not.
std::size_t NextTypeSlot();

template <class T>
std::size_t TypeSlot() {
    static const std::size_t slot = NextTypeSlot();
    return slot;
}

}  // namespace wire_detail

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
        Install<T>(name, Entry{std::string(name), &GenericWrite<T>, &GenericRead<T>, nullptr});
    }

    /// Installs routines of the caller's own; replaces an earlier entry of the same type.
    template <class T>
    void Register(std::string_view name, WriteRoutine<T> write, ReadRoutine<T> read) {
        auto routines = std::make_shared<CustomRoutines<T>>(CustomRoutines<T>{std::move(write), std::move(read)});
        Install<T>(name, Entry{std::string(name), &CustomWrite<T>, &CustomRead<T>, std::move(routines)});
    }

    template <class T>
    [[nodiscard]] bool Has() const {
        return Lookup(wire_detail::TypeSlot<T>()) != nullptr;
    }

    template <class T>
    [[nodiscard]] bool Write(NetworkWriter& writer, const T& value) const {
        const Entry* entry = Find(wire_detail::TypeSlot<T>(), typeid(T));
        return entry ? entry->write(*entry, writer, &value) && writer.Ok() : false;
    }

    /// Fails (sticky error on the reader) for an unregistered type or a malformed value.
    template <class T>
    [[nodiscard]] bool Read(NetworkReader& reader, T& value) const {
        const Entry* entry = Find(wire_detail::TypeSlot<T>(), typeid(T));
        if (!entry) {
            reader.Fail();
            return false;
        }
        return entry->read(*entry, reader, &value) && reader.Ok();
    }

    /// The registered name, or empty.
    [[nodiscard]] std::string_view Name(const std::type_info& type) const;

private:
    struct Entry;
    using WriteFunction = bool (*)(const Entry&, NetworkWriter&, const void*);
    using ReadFunction = bool (*)(const Entry&, NetworkReader&, void*);
    struct Entry {
        std::string name;
        WriteFunction write = nullptr;
        ReadFunction read = nullptr;
        /// The caller's own routines (a CustomRoutines<T>), when it gave some.
        std::shared_ptr<void> custom;
    };
    template <class T>
    struct CustomRoutines {
        WriteRoutine<T> write;
        ReadRoutine<T> read;
    };

    template <class T>
    static bool GenericWrite(const Entry&, NetworkWriter& writer, const void* value) {
        return net::Write(writer, *static_cast<const T*>(value));
    }
    template <class T>
    static bool GenericRead(const Entry&, NetworkReader& reader, void* value) {
        return net::Read(reader, *static_cast<T*>(value));
    }
    template <class T>
    static bool CustomWrite(const Entry& entry, NetworkWriter& writer, const void* value) {
        return static_cast<const CustomRoutines<T>*>(entry.custom.get())->write(writer, *static_cast<const T*>(value));
    }
    template <class T>
    static bool CustomRead(const Entry& entry, NetworkReader& reader, void* value) {
        return static_cast<const CustomRoutines<T>*>(entry.custom.get())->read(reader, *static_cast<T*>(value));
    }

    template <class T>
    void Install(std::string_view name, Entry entry) {
        const std::size_t slot = wire_detail::TypeSlot<T>();
        if (entries.size() <= slot) entries.resize(slot + 1);
        entries[slot] = std::move(entry);
        names[std::type_index(typeid(T))] = std::string(name);
    }

    [[nodiscard]] const Entry* Lookup(std::size_t slot) const {
        return slot < entries.size() && entries[slot].write ? &entries[slot] : nullptr;
    }
    /// Logs the missing type once per call; missing routines are a start-up omission of ours.
    [[nodiscard]] const Entry* Find(std::size_t slot, const std::type_info& type) const {
        const Entry* entry = Lookup(slot);
        if (!entry) ReportMissing(type);
        return entry;
    }
    static void ReportMissing(const std::type_info& type);

    std::vector<Entry> entries;
    std::unordered_map<std::type_index, std::string> names;
};

}  // namespace net
