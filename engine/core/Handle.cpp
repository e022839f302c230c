/*
 * Hands out slots for pointers and checks each lookup against the slot's generation. Insert reuses
 * freed slots before it grows the table.
 */
#include "engine/core/Handle.hpp"

namespace engine {

SlotTable::Id SlotTable::Insert(void* pointer) {
    std::uint32_t index;
    if (!freeSlots.empty()) {
        index = freeSlots.back();
        freeSlots.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots.size());
        slots.push_back(Slot{});
    }
    slots[index].pointer = pointer;
    return Id{index, slots[index].generation};
}

void SlotTable::Remove(Id id) {
    // Removing an id again fails here, since the first Remove moved the generation on, say from 1
    // to 2; the slot is not listed as free twice.
    if (id.index == 0 || id.index >= slots.size() || slots[id.index].generation != id.generation) return;
    slots[id.index].pointer = nullptr;
    ++slots[id.index].generation;
    freeSlots.push_back(id.index);
}

void* SlotTable::Resolve(Id id) const {
    if (id.index >= slots.size()) return nullptr;
    const Slot& slot = slots[id.index];
    return slot.generation == id.generation ? slot.pointer : nullptr;
}

}  // namespace engine
