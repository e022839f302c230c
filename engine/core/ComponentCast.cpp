/*
 * Numbers dynamic component types from one process-wide map and uses the number as an index into a
 * table of cast offsets. The map is shared under a mutex; ComponentCast keeps its tables per
 * thread, so they need no lock.
 */
#include "engine/core/ComponentCast.hpp"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace engine::cast_detail {
namespace {

// Marks an offset not worked out yet, as opposed to NotAT, which is a remembered failure.
constexpr std::ptrdiff_t Unknown = std::numeric_limits<std::ptrdiff_t>::max();

// Keyed by the type_info's address: two types of one name in different unnamed namespaces are
// different types.
std::uint32_t NumberOfType(const std::type_info& type) {
    static std::mutex mutex;
    static std::unordered_map<const std::type_info*, std::uint32_t> numbers;
    const std::scoped_lock lock(mutex);
    // The size is read before the insertion, so numbers start at 1 and 0 stays free to mean
    // unassigned.
    const auto [entry, isNew] = numbers.try_emplace(&type, static_cast<std::uint32_t>(numbers.size() + 1));
    return entry->second;
}

}  // namespace

std::uint32_t TypeNumbering::OfType(const std::type_info& type) { return NumberOfType(type); }

void TypeNumbering::Assign(Component& component, std::uint32_t number) { component.typeNumber = number; }

std::uint32_t TypeNumbering::Of(const Component& component) {
    return component.typeNumber != 0 ? component.typeNumber : NumberOfType(typeid(component));
}

std::uint32_t NextTargetNumber() {
    static std::atomic<std::uint32_t> next{0};
    return next++;
}

std::ptrdiff_t OffsetOf(Component& component, OffsetTable& table, ComputeOffset compute) {
    const std::uint32_t number = TypeNumbering::Of(component);
    if (number >= table.size()) table.resize(number + 1, Unknown);
    std::ptrdiff_t& offset = table[number];
    if (offset == Unknown) offset = compute(component);
    return offset;
}

}  // namespace engine::cast_detail
