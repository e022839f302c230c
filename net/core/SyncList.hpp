/*
 * Defines how a list is synchronised: the server's edits are kept both as the current items and as
 * a log of operations. A receiver without the list needs the full form, one that is up to date
 * only the delta. The log grows until ClearChanges empties it, which leaves the items alone.
 */
#pragma once

#include "net/wire/Wire.hpp"

#include <cstdint>
#include <functional>
#include <vector>

namespace net {

class NetworkBehaviour;

/// A synchronised container's type-erased side: full state, and the operations since the last send.
class SyncObjectBase {
public:
    virtual ~SyncObjectBase() = default;
    virtual void WriteFull(NetworkWriter& writer) const = 0;
    // Writing is const and leaves the log in place, so the same changes can be written more than
    // once before ClearChanges.
    virtual void WriteDelta(NetworkWriter& writer) const = 0;
    virtual bool ReadFull(NetworkReader& reader) = 0;
    virtual bool ReadDelta(NetworkReader& reader) = 0;
    virtual void ClearChanges() = 0;
    [[nodiscard]] virtual bool HasChanges() const = 0;
};

/// A server-written list that reaches every client. Clients get Add and Clear callbacks (and a
/// Set callback for replaced items) as the operations arrive.
template <class T>
class SyncList final : public SyncObjectBase {
public:
    explicit SyncList(NetworkBehaviour* owner);

    // Reading access is const throughout, so edits have to go through Add, Set, RemoveAt and
    // Clear.
    [[nodiscard]] const std::vector<T>& Items() const { return items; }
    [[nodiscard]] std::size_t Size() const { return items.size(); }
    [[nodiscard]] bool Contains(const T& item) const;
    // The index is not checked and must be below Size().
    const T& operator[](std::size_t index) const { return items[index]; }
    auto begin() const { return items.begin(); }
    auto end() const { return items.end(); }

    void Add(const T& item);
    void Set(std::size_t index, const T& item);
    void RemoveAt(std::size_t index);
    void Clear();

    std::function<void(std::size_t index)> onAdd;
    std::function<void(std::size_t index, const T& oldItem)> onSet;
    std::function<void(std::size_t index, const T& oldItem)> onRemove;
    std::function<void()> onClear;

    void WriteFull(NetworkWriter& writer) const override;
    void WriteDelta(NetworkWriter& writer) const override;
    bool ReadFull(NetworkReader& reader) override;
    bool ReadDelta(NetworkReader& reader) override;
    void ClearChanges() override { changes.clear(); }
    [[nodiscard]] bool HasChanges() const override { return !changes.empty(); }

private:
    enum class Operation : std::uint8_t { Add = 0, Clear = 1, Set = 2, RemoveAt = 3 };
    // Holds its own copy of the item, so a later edit of the list does not alter an operation
    // already logged.
    struct Change {
        Operation operation;
        std::uint32_t index;
        T item;
    };
    void Record(Operation operation, std::size_t index, const T& item);
    bool Apply(Operation operation, std::uint32_t index, T item);

    // A plain pointer that the list does not own.
    NetworkBehaviour* owner;
    std::vector<T> items;
    std::vector<Change> changes;
};

}  // namespace net
