#pragma once

#include <string>

namespace engine {

enum class Platform { Desktop, Android, IOS };

/// How the process was started and what it runs on. Settable in tests.
struct AppInfo {
    bool isBatchMode = false;
    bool isNoGraphics = false;
    Platform platform = Platform::Desktop;
    std::string version = "0.1.0";

    /// The headless test that every presentation part asks first.
    [[nodiscard]] bool IsHeadless() const { return isBatchMode || isNoGraphics; }
    [[nodiscard]] bool IsMobile() const { return platform != Platform::Desktop; }

#ifdef QUORVANE_DEV_BUILD_ON
    static constexpr bool IsDevelopmentBuild = true;
#else
    static constexpr bool IsDevelopmentBuild = false;
#endif
#ifdef QUORVANE_DEV_ENVIRONMENT_ON
    static constexpr bool IsDevelopmentEnvironment = true;
#else
    static constexpr bool IsDevelopmentEnvironment = false;
#endif
};

}  // namespace engine
