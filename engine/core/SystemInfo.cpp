/*
 * Asks the operating system and the standard thread library afresh on each call and keeps nothing.
 */
#include "engine/core/SystemInfo.hpp"

#include <sys/utsname.h>
#include <unistd.h>

#include <thread>

namespace engine {

std::string SystemInfo::DeviceModel() {
    utsname name{};
    if (uname(&name) != 0) return "unknown";
    return std::string(name.sysname) + " " + name.machine;
}

int SystemInfo::ProcessorCount() { return static_cast<int>(std::thread::hardware_concurrency()); }

long long SystemInfo::MemoryMegabytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    // Widening before the multiplication keeps the byte count in 64 bits where long has only 32.
    return static_cast<long long>(pages) * pageSize / (1024 * 1024);
}

}  // namespace engine
