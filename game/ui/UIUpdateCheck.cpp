/*
 * Asks the server for the latest version and, when it is newer than the installed one, covers the
 * game with an update prompt. Boot creates the single instance, Start runs the first check, and a
 * return from pause may run another. Each check fetches a small text, compares it through IsNewer
 * and builds the overlay at most once. The flags shown and isChecking and the time lastCheck are
 * shared by these coroutines and keep them from getting in each other's way.
 */
#include "game/ui/UIUpdateCheck.hpp"

#include "engine/core/AppInfo.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/AppStore.hpp"
#include "engine/input/Input.hpp"
#include "engine/log/Log.hpp"
#include "engine/strings/WhiteSpace.hpp"
#include "engine/text/RichText.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasScaler.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "engine/web/WorldWeb.hpp"

#include "game/network/BackendConfig.hpp"
#include "game/ui/KitAssets.hpp"
#include "game/ui/KitStyle.hpp"
#include "game/ui/SceneInstance.hpp"
#include "game/ui/WindowKit.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fmt/format.h>
#include <vector>

namespace game {
namespace {

using engine::text::HorizontalAlignment;

constexpr engine::Color DimColor{0.03f, 0.02f, 0.02f, 0.8f};
constexpr engine::Color PanelFallback{0.12f, 0.09f, 0.07f, 0.97f};
constexpr engine::Color ButtonFallback{0.25f, 0.55f, 0.3f, 1.0f};
constexpr engine::Vec2 PanelSize{220.0f, 112.0f};
constexpr engine::Vec2 ButtonSize{110.0f, 24.0f};
constexpr float TextWidth = 200.0f;
/// Seconds from the start of the year 1 to 1970.
constexpr std::int64_t EpochOffsetSeconds = 62'135'596'800;
// One tick is 100 nanoseconds; with the offset above this gives the tick count used by .NET's
// DateTime.
constexpr std::int64_t TicksPerSecond = 10'000'000;

std::string DownloadAddressOf(engine::World& world) {
    return UIUpdateCheck::DownloadAddress(BackendConfig::Of(world).BaseUrl(), engine::AppInfo::IsDevelopmentBuild);
}

/// The text between the dots, empty parts kept.
std::vector<std::string_view> VersionParts(std::string_view version) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t dot = version.find('.'); dot != std::string_view::npos; dot = version.find('.', start)) {
        parts.push_back(version.substr(start, dot - start));
        start = dot + 1;
    }
    // The rest after the last dot is a part too, so there is at least one: "1.2." gives "1", "2"
    // and an empty part, and an empty text gives one empty part.
    parts.push_back(version.substr(start));
    return parts;
}

/// A whole decimal number with blanks around it and at most one sign; a missing part, anything
/// else, or a number beyond 32 bits counts as 0.
std::int32_t PartNumber(const std::vector<std::string_view>& parts, std::size_t index) {
    if (index >= parts.size()) return 0;
    const std::string trimmed = engine::strings::Trim(parts[index]);
    // A view into trimmed, which has to stay alive until the parsing is done.
    std::string_view digits = trimmed;
    // std::from_chars accepts a minus but no plus, so a single plus is taken off first: "+7" reads
    // as 7.
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.starts_with('+') || digits.starts_with("--") || digits.starts_with("-+")) return 0;
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The parse must use up the whole part: "3b" counts as 0, not as 3. Overflow comes back as an
    // error and counts as 0 too.
    return error == std::errc() && end == digits.data() + digits.size() ? value : 0;
}

}  // namespace

// Does nothing when the world already has an instance, off mobile, or when running headless, so it
// can be called again without making a second checker.
void UIUpdateCheck::Boot(engine::World& world) {
    if (Instance(world) || !world.app.IsMobile() || world.app.IsHeadless()) return;
    engine::Object& object = world.CreateObject("UpdateCheck");
    world.SetPersistent(object);
    SceneInstance<UIUpdateCheck>::Set(object.Add<UIUpdateCheck>());
}

UIUpdateCheck* UIUpdateCheck::Instance(const engine::World& world) { return SceneInstance<UIUpdateCheck>::Get(world); }

// Compares part by part as numbers, and the first difference decides: "1.10" is newer than "1.9",
// though it sorts lower as text. The shorter version is filled up with zeros, so "1.2" and "1.2.0"
// are equal. A reply that is not a version, such as "abc", counts as 0 and is not newer than
// "1.0".
bool UIUpdateCheck::IsNewer(std::string_view remote, std::string_view local) {
    if (remote.empty()) return false;
    const std::vector<std::string_view> remoteParts = VersionParts(remote);
    const std::vector<std::string_view> localParts = VersionParts(local);
    const std::size_t count = std::max(remoteParts.size(), localParts.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t theirs = PartNumber(remoteParts, i);
        const std::int32_t ours = PartNumber(localParts, i);
        if (theirs != ours) return theirs > ours;
    }
    return false;
}

bool UIUpdateCheck::IsIos(const engine::World& world) { return world.app.platform == engine::Platform::IOS; }

// Reduces the backend's address to scheme and host, keeping a port and dropping the path. A
// release build gets https whatever the input says; a development build keeps the given scheme, so
// a plain http server works there. Input without a scheme gets https in both.
std::string UIUpdateCheck::DownloadAddress(std::string_view backendUrl, bool isDevelopmentBuild) {
    const std::size_t schemeEnd = backendUrl.find("://");
    const std::size_t hostStart = schemeEnd == std::string_view::npos ? 0 : schemeEnd + 3;
    // When no slash follows the host, find returns npos; the length is then far too large, and
    // substr cuts it to what is left.
    const std::string_view host = backendUrl.substr(hostStart, backendUrl.find('/', hostStart) - hostStart);
    const bool keepsScheme = isDevelopmentBuild && schemeEnd != std::string_view::npos;
    return fmt::format("{}://{}", keepsScheme ? backendUrl.substr(0, schemeEnd) : std::string_view("https"), host);
}

std::string UIUpdateCheck::VersionUrl(engine::World& world) {
    return DownloadAddressOf(world) + std::string(IsIos(world) ? IosVersionPath : AndroidVersionPath);
}

// Whole seconds and fraction are converted apart, because a present-day tick count is beyond the
// 53 bits a double holds exactly. For 1.5 the whole part is 1 and the fraction 5,000,000 ticks,
// giving 621,355,968,015,000,000. The floor keeps the fraction non-negative for times before 1970
// as well.
std::int64_t UIUpdateCheck::UtcTicks(double utcSeconds) {
    const double wholeSeconds = std::floor(utcSeconds);
    const auto fraction = static_cast<std::int64_t>((utcSeconds - wholeSeconds) * static_cast<double>(TicksPerSecond));
    return (static_cast<std::int64_t>(wholeSeconds) + EpochOffsetSeconds) * TicksPerSecond + fraction;
}

// The tick count makes the address differ from one request to the next, which helps to keep a
// cache from answering with an old version.
std::string UIUpdateCheck::RequestUrl(engine::World& world) {
    return fmt::format("{}?t={}", VersionUrl(world), UtcTicks(world.GetTime().UtcNowSeconds()));
}

void UIUpdateCheck::Start() { StartCoroutine(Check()); }

void UIUpdateCheck::OnApplicationPause(bool isPaused) {
    // Reacts to the return from pause only, and no longer once the prompt is up.
    if (!isPaused && !shown) StartCoroutine(CheckAfterResume());
}

engine::Task UIUpdateCheck::CheckAfterResume() {
    co_await engine::NextFrame();
    // Tested after the waited frame, since a check may have started or finished in the meantime.
    if (shown || isChecking) co_return;
    // Measured from the start of the last check, failed ones included, so quick switches between
    // apps do not each send a request.
    if (GetWorld().GetTime().realtimeSinceStartup - lastCheck > RecheckSeconds) co_await Check();
}

engine::Task UIUpdateCheck::Check() {
    engine::World& world = GetWorld();
    // Set before the wait so that a resume during the request starts no second one.
    isChecking = true;
    lastCheck = static_cast<float>(world.GetTime().realtimeSinceStartup);
    const engine::web::WebRequestPtr request =
        engine::web::WebClientOf(world).Get(RequestUrl(world), {}, RequestTimeoutSeconds);
    co_await engine::web::Await(request);
    // Cleared ahead of the success test, so a failed request does not block later checks.
    isChecking = false;
    if (!request->IsSuccess()) {
        engine::log::Warn("update", "[UpdateCheck] Version nicht abrufbar: {}", request->Error());
        co_return;
    }
    // Trimming removes a line break at the end of the reply, which would otherwise reach the
    // message as well.
    const std::string latest = engine::strings::Trim(request->Body());
    // The flag is read again because the wait gave other code time to run.
    if (shown || !IsNewer(latest, world.app.version)) co_return;
    engine::log::Info("update", "[UpdateCheck] Neue Version {} (installiert: {})", latest, world.app.version);
    // From here on neither a resume nor another check gets as far as building a second overlay.
    shown = true;
    BuildOverlay(latest);
}

void UIUpdateCheck::OnDownload() {
    engine::World& world = GetWorld();
    auto& input = world.Service<engine::input::Input>();
    // Every platform other than iOS is sent to the package file on the server. On iOS a configured
    // store address is used if there is one, else the store service is asked to open.
    if (!IsIos(world)) {
        (void)input.OpenUrl(DownloadAddressOf(world) + std::string(ApkPath));
    } else if (AppStoreUrl.empty()) {
        (void)engine::input::AppStore::Open(world);
    } else {
        (void)input.OpenUrl(AppStoreUrl);
    }
}

// Builds a canvas with a dimmed backdrop and a centred panel of title, message and one button. No
// control made here closes it, so the prompt stays up after the button is pressed.
void UIUpdateCheck::BuildOverlay(const std::string& latest) {
    engine::World& world = GetWorld();
    engine::Object& root = world.CreateObject("UpdateCanvas", &GetObject());
    auto& canvas = root.Add<engine::ui::Canvas>();
    canvas.sortingOrder = SortingOrder;
    canvas.isPixelPerfect = true;
    root.Add<engine::ui::CanvasScaler>().matchWidthOrHeight = 1.0f;
    engine::ui::RectOf(root);
    overlay = root;

    engine::Object& dim = WindowKit::NewRect("Dim", root);
    engine::ui::RectOf(dim).Stretch();
    WindowKit::Img(dim, nullptr, DimColor);  // takes the pointer: nothing below can be touched
    engine::Object& panel = WindowKit::NewRect("Panel", root);
    engine::ui::RectOf(panel).Place({0.5f, 0.5f}, {}, PanelSize);
    WindowKit::Img(panel, KitAssets::Sprite(world, "ui_panel"), PanelFallback);

    const bool isIos = IsIos(world);
    // Places a centred line against the panel's top edge, so y is negative and falls further for
    // lower lines: -12 for the title, -38 for the message.
    const auto addText = [&](const char* name, const std::string& content, std::string_view font, int size,
                             engine::Color color, float y, float height) {
        auto& text = WindowKit::Text(panel, name, content, KitAssets::Font(world, font), size, color);
        text.horizontalAlignment = HorizontalAlignment::Center;
        auto& rect = engine::ui::RectOf(text.GetObject());
        rect.Place({0.5f, 1.0f}, {0.0f, y}, {TextWidth, height});
    };
    addText("Title", "UPDATE AVAILABLE", "PixelOperatorHB Raster 16", 16, KitStyle::Gold, -12.0f, 18.0f);
    // The version comes from a file on the server: it is shown as written, never as markup.
    const std::string ask = isIos ? " is ready.\nPlease update in the App Store." : " is ready.\nPlease install it to keep playing.";
    addText("Message", "Version " + engine::text::EscapeRichText(latest) + ask, "PixelOperator8 Raster 8", 8,
            KitStyle::BodyText, -38.0f, 26.0f);

    const WindowKit kit = WindowKit::Load(world, "ui_btn_green", ButtonFallback);
    engine::Object& download = WindowKit::NewRect("Download", panel);
    // Anchored to the bottom edge instead, 12 units up, apart from the texts that hang from the
    // top.
    engine::ui::RectOf(download).Place({0.5f, 0.0f}, {0.0f, 12.0f}, ButtonSize);
    // The listener captures this, so the button must not outlive the component.
    kit.MakeButton(download, true).onClick.AddListener([this] { OnDownload(); });
    auto& label = WindowKit::Text(download, "Label", isIos ? "APP STORE" : "DOWNLOAD",
                                  KitAssets::Font(world, "PixelOperator8-Bold Raster 8"), 8, KitStyle::LightText);
    label.horizontalAlignment = HorizontalAlignment::Center;
    engine::ui::RectOf(label.GetObject()).Place({0.5f, 0.5f}, {0.0f, 1.0f}, ButtonSize);
}

}  // namespace game
