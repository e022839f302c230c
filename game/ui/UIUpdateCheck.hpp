#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Task.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {
class Object;
class World;
}  // namespace engine

namespace game {

/// The phone builds' version check: at start-up, and on a return to the foreground more than 30 s
/// of real time after the last check, it reads the latest published version; when that is newer
/// than the installed one, an overlay that cannot be dismissed asks the player to update (the
/// package download on Android, the app store on iOS). Desktop builds never check.
class UIUpdateCheck final : public engine::Component {
public:
    static constexpr double RecheckSeconds = 30.0;
    static constexpr int RequestTimeoutSeconds = 10;
    static constexpr int SortingOrder = 500;
    static constexpr std::string_view AndroidVersionPath = "/downloads/android_latest.txt";
    static constexpr std::string_view IosVersionPath = "/downloads/ios_latest.txt";
    static constexpr std::string_view ApkPath = "/downloads/Quorvane.apk";
    /// The app's own store page; while empty the platform's app store opens instead.
    static constexpr std::string_view AppStoreUrl = "";

    /// Start-up hook: on Android and iOS only, once.
    static void Boot(engine::World& world);
    [[nodiscard]] static UIUpdateCheck* Instance(const engine::World& world);
    /// Whether `remote` is a later version than `local`, compared part by part.
    [[nodiscard]] static bool IsNewer(std::string_view remote, std::string_view local);
    [[nodiscard]] static bool IsIos(const engine::World& world);
    [[nodiscard]] static std::string VersionUrl(engine::World& world);
    /// Where releases are published: the scheme, host and port of the backend's base address,
    /// always over HTTPS outside development builds.
    [[nodiscard]] static std::string DownloadAddress(std::string_view backendUrl, bool isDevelopmentBuild);
    /// A UTC time (seconds since 1970) in ticks: 100-nanosecond intervals since the start of the
    /// year 1.
    [[nodiscard]] static std::int64_t UtcTicks(double utcSeconds);
    /// The version file's address with the World's current UTC time in ticks, so no cache answers.
    [[nodiscard]] static std::string RequestUrl(engine::World& world);

    void Start() override;
    void OnApplicationPause(bool isPaused) override;

    [[nodiscard]] bool IsShown() const { return shown; }
    /// The overlay's canvas; none until it is shown.
    [[nodiscard]] engine::Object* Overlay() const { return overlay.Get(); }
    /// What the overlay's button does.
    void OnDownload();

private:
    engine::Task Check();
    /// A resume is judged one frame later, once the clocks hold the time spent in the background.
    engine::Task CheckAfterResume();
    void BuildOverlay(const std::string& latest);

    bool shown = false;
    bool isChecking = false;
    float lastCheck = 0.0f;  // real seconds since start when the last check began
    engine::Handle<engine::Object> overlay;
};

}  // namespace game
