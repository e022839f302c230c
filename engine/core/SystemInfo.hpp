#pragma once

#include <string>

namespace engine {

/// Facts of the device the process runs on, for diagnostics.
class SystemInfo {
public:
    /// The operating system and machine ("Linux x86_64"), or "unknown".
    [[nodiscard]] static std::string DeviceModel();
    [[nodiscard]] static int ProcessorCount();
    /// Physical memory in megabytes; 0 when the platform does not say.
    [[nodiscard]] static long long MemoryMegabytes();
};

}  // namespace engine
