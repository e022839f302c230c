/*
 * Fills a new table with the built-in types and holds the table's non-template parts. Registering
 * a type draws its slot number on the type's first use, then stores the routines by slot and the
 * name by type_index, where Name looks it up.
 */
#include "net/wire/WireTypes.hpp"

#include "engine/log/Log.hpp"
#include "net/wire/NetComponentRef.hpp"

#include <atomic>

namespace net {

std::size_t wire_detail::NextTypeSlot() {
    // Relaxed order is enough: callers need only distinct numbers, which the atomic add gives.
    static std::atomic<std::size_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

WireTypes::WireTypes() {
    Register<bool>("bool");
    Register<std::uint8_t>("byte");
    Register<std::int8_t>("sbyte");
    Register<std::int16_t>("short");
    Register<std::uint16_t>("ushort");
    Register<std::int32_t>("int");
    Register<std::uint32_t>("uint");
    Register<std::int64_t>("long");
    Register<std::uint64_t>("ulong");
    Register<float>("float");
    Register<double>("double");
    Register<std::string>("string");
    Register<std::optional<std::string>>("nullable string");
    Register<NetComponentRef>("component reference");
}

// The view points into the table's own string, so registering that type again can leave it
// dangling.
std::string_view WireTypes::Name(const std::type_info& type) const {
    const auto found = names.find(std::type_index(type));
    return found == names.end() ? std::string_view() : std::string_view(found->second);
}

void WireTypes::ReportMissing(const std::type_info& type) {
    engine::log::Error("net", "no wire routines registered for type={}", type.name());
}

}  // namespace net
