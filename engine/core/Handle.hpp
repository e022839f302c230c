#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

namespace engine {

class Object;
class Component;

/// Slots for objects or components: a handle names a slot and the generation it was issued for,
/// so a handle to something freed (or to a reused slot) resolves to nullptr.
class SlotTable {
public:
    struct Id {
        std::uint32_t index = 0;
        std::uint32_t generation = 0;
    };

    Id Insert(void* pointer);
    void Remove(Id id);
    [[nodiscard]] void* Resolve(Id id) const;

private:
    struct Slot {
        void* pointer = nullptr;
        std::uint32_t generation = 1;
    };
    std::vector<Slot> slots{Slot{}};  // slot 0 is never used: a zero index is null
    std::vector<std::uint32_t> freeSlots;
};

/// A generation-checked reference to an object or component of a World. Keep these across frames
/// and co_await points instead of raw pointers; resolve with Get() at each use.
/// The World must outlive its handles.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(const T* target);  // NOLINT: implicit so that handles read like references
    Handle(const T& target) : Handle(&target) {}  // NOLINT

    [[nodiscard]] T* Get() const;
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    [[nodiscard]] bool IsNull() const { return id.index == 0; }
    bool operator==(const Handle& other) const {
        return table == other.table && id.index == other.id.index && id.generation == other.id.generation;
    }
    void Reset() { *this = Handle(); }

    template <class U>
    friend class Handle;

    template <class U>
    Handle(const Handle<U>& other) requires std::is_base_of_v<T, U>  // NOLINT
        : table(other.table), id(other.id) {}

private:
    const SlotTable* table = nullptr;
    SlotTable::Id id;
};

template <class T>
Handle<T>::Handle(const T* target) {
    if (!target) return;
    table = target->SlotsForHandle();
    id = target->SlotId();
}

template <class T>
T* Handle<T>::Get() const {
    if (!table || id.index == 0) return nullptr;
    void* pointer = table->Resolve(id);
    if (!pointer) return nullptr;
    // Slots hold the Component or Object base address; cast from that base.
    if constexpr (std::is_base_of_v<Component, T>) {
        return static_cast<T*>(static_cast<Component*>(pointer));
    } else {
        return static_cast<T*>(static_cast<Object*>(pointer));
    }
}

}  // namespace engine
