/*
 * Measures frames, logs slow ones with a likely cause, and offers a panel of switches for trying
 * out what costs time. Frame takes a sample, compares it with the previous one, adds it to running
 * sums and writes a line for a hitch; once enough time has passed, WriteSummary logs the sums and
 * clears them. The state is a service of the World that the frame path, the log functions and the
 * panel share. A button press goes through Press, which runs the action, logs a changed setting
 * and refreshes the labels.
 */
#include "game/ui/PerfDebug.hpp"

#include "engine/core/DeviceSettings.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/SystemInfo.hpp"
#include "engine/core/ThreadClock.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/math/Format.hpp"
#include "engine/prefs/Preferences.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/text/FontLibrary.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/ContentSizeFitter.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/LayoutElement.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/VerticalLayoutGroup.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"

#include "game/audio/GameSettings.hpp"
#include "game/audio/MatchAtmosphere.hpp"
#include "game/audio/ArenaAmbience.hpp"
#include "game/audio/TavernAmbience.hpp"
#include "game/input/GameInput.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/ui/KitAssets.hpp"
#include "game/ui/KitStyle.hpp"
#include "game/ui/UIMessage.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <fstream>
#include <utility>

namespace game {
namespace {

namespace ui = engine::ui;

// Slow frames this soon after a pause are not counted as hitches, since the pause itself can cause
// them.
constexpr float PauseGraceSeconds = 1.0f;
constexpr int ManyMessages = 20;
constexpr std::int64_t ManyBytes = 256 * 1024;
// A processor counts as the cause when it took at least this share of the frame: 60 ms of a 100 ms
// frame.
constexpr float CauseShare = 0.6f;
// Each timed frame moves the running averages by a twentieth of its difference: an average of 10
// ms followed by a 30 ms frame becomes 11 ms.
constexpr float Smoothing = 0.05f;
constexpr engine::Vec2 ButtonSize{108.0f, 16.0f};
constexpr engine::Color ButtonFallback{0.2f, 0.2f, 0.25f, 1.0f};

// Totals since the last summary. Frames with timings are counted apart, so that frames without
// them do not pull the CPU and GPU averages down.
struct Sums {
    float time = 0.0f;
    float cpu = 0.0f;
    float gpu = 0.0f;
    int frames = 0;
    int hitches = 0;
    int timingFrames = 0;
    float worst = 0.0f;
    std::int64_t alloc = 0;
};

// Everything measured or switched in one World. StateOf creates it on first use, while the getters
// that take a const World look for it and return a default when there is none.
struct PerfDebugState {
    PerfDebug::Probe probe;
    bool started = false;
    std::vector<std::string> lines;
    Sums sums;
    int hitchCount = 0;
    std::string lastHitch;
    float avgCpu = 0.0f;
    float avgGpu = 0.0f;
    int collections = 0;
    int lastSpawned = 0;
    std::uint64_t lastMessages = 0;
    // Far enough in the past that the first second of a World is not taken for the time after a
    // pause.
    double lastPauseTime = -10.0;
    std::string lastAnnounce;
    double lastAnnounceTime = -999.0;
    bool hasAnnounced = false;
    // The screen size when measuring began. Resolution steps scale from it and not from the
    // current size, so repeated steps do not add up.
    int baseWidth = 0;
    int baseHeight = 0;
    int resStep = 0;
    bool fps30 = false;
    bool particlesOff = false;
    bool ambienceOff = false;
    bool minimapOff = false;
    // A negative value means that no processor time has been read yet.
    double lastCpuSeconds = -1.0;
    engine::Handle<engine::Object> panel;
    // Each caption is kept with its button, so that RefreshLabels can rewrite it from the current
    // state.
    std::vector<std::pair<engine::Handle<ui::Text>, PerfDebug::Button>> buttons;
};

PerfDebugState& StateOf(engine::World& world) { return world.Service<PerfDebugState>(); }

// With the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int RoundHalfEven(double value) { return static_cast<int>(std::nearbyint(value)); }

// The main thread's processor time between two measured frames; the first frame has none.
float MainThreadMs(PerfDebugState& state) {
    const double now = engine::ThreadClock::CpuSeconds();
    const double before = state.lastCpuSeconds;
    state.lastCpuSeconds = now;
    // Readings of 1.250 s and 1.262 s give 12 ms. A clock without a value gives 0, which
    // PlatformSample takes as no timing.
    return before < 0.0 || now <= 0.0 ? 0.0f : static_cast<float>((now - before) * 1000.0);
}

PerfDebug::Sample PlatformSample(engine::World& world) {
    PerfDebug::Sample sample;
    const float cpu = MainThreadMs(StateOf(world));
    sample.hasTimings = cpu > 0.0f;
    sample.cpuMs = cpu;
    // Without a network or a renderer their fields keep the defaults of the Sample.
    if (auto* context = world.FindService<net::NetworkContext>()) {
        sample.spawnedObjects = static_cast<int>(context->Client().Spawned().size());
        sample.messagesReceived = context->Client().MessagesReceived();
    }
    if (const auto* renderer = world.FindService<engine::Renderer>()) {
        const engine::DrawContext::DrawCounts counts = renderer->LastFrameCounts();
        sample.drawCalls = counts.drawCalls;
        sample.stateChanges = counts.stateChanges;
    }
    return sample;
}

PerfDebug::Sample TakeSample(engine::World& world) {
    PerfDebugState& state = StateOf(world);
    // A probe replaces the whole sample, not single fields.
    return state.probe ? state.probe(world) : PlatformSample(world);
}

std::tm LocalTime(const engine::World& world) {
    const auto seconds = static_cast<std::time_t>(world.GetTime().UtcNowSeconds());
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

std::string Clock(const engine::World& world) {
    const std::tm local = LocalTime(world);
    return engine::Format::TimeOfDay(local.tm_hour, local.tm_min, local.tm_sec);
}

// A count of zero is printed as a dash.
std::string CounterText(int value) { return value > 0 ? std::to_string(value) : std::string("-"); }

std::string OnOff(bool off) { return off ? "off" : "on"; }

std::string OnOffLabel(bool off) { return off ? "OFF" : "ON"; }

void AddLine(PerfDebugState& state, std::string line) {
    state.lines.push_back(std::move(line));
    // The second line is erased, not the first, so the header stays on top: at the limit, header,
    // a, b plus c becomes header, b, c.
    if (static_cast<int>(state.lines.size()) > PerfDebug::MaxLines) state.lines.erase(state.lines.begin() + 1);
}

std::string Header(engine::World& world, const PerfDebugState& state) {
    const auto* renderer = world.FindService<engine::Renderer>();
    // A World without a renderer is still measured and named "none" in the header.
    const std::string backend = renderer ? renderer->BackendName() : std::string("none");
    return "=== Quorvane " + world.app.version + " | " + engine::SystemInfo::DeviceModel() + " | SDL (" + backend +
           ") | " + std::to_string(engine::SystemInfo::ProcessorCount()) + " cores | RAM " +
           std::to_string(engine::SystemInfo::MemoryMegabytes()) + " MB | " + std::to_string(state.baseWidth) + "x" +
           std::to_string(state.baseHeight) + " | quality default | target " +
           std::to_string(world.Service<engine::DeviceSettings>().targetFrameRate) + " FPS | frame timing " +
           (engine::ThreadClock::CpuSeconds() > 0.0 ? "on" : "off") + " ===";
}

void BeginMeasuring(engine::World& world, PerfDebugState& state) {
    state.started = true;
    // The first sample sets the baselines, so that the first frame reports changes and not
    // everything that existed before. With the platform's sample it also starts the processor time
    // interval.
    const PerfDebug::Sample first = TakeSample(world);
    state.collections = first.collections;
    state.lastSpawned = first.spawnedObjects;
    state.lastMessages = first.messagesReceived;
    const engine::input::Input& input = world.Service<engine::input::Input>();
    state.baseWidth = static_cast<int>(input.ScreenWidth());
    state.baseHeight = static_cast<int>(input.ScreenHeight());
    // The header needs the base size, so it is written after the size has been read.
    AddLine(state, Header(world, state));
}

std::string AnnouncePart(const engine::World& world, const PerfDebugState& state) {
    if (!state.hasAnnounced) return {};
    const double age = world.GetTime().unscaledTime - state.lastAnnounceTime;
    // An announcement is mentioned in a hitch line only while it is recent enough to be related to
    // it.
    if (age >= PerfDebug::AnnounceSeconds) return {};
    return " | announce " + std::to_string(static_cast<int>(age)) + "s ago: \"" + state.lastAnnounce + "\"";
}

void WriteSummary(engine::World& world, PerfDebugState& state) {
    const Sums& sums = state.sums;
    // The lower bound prevents a division by zero when a summary is asked for before any time has
    // been summed.
    const float fps = static_cast<float>(sums.frames) / std::max(sums.time, 0.001f);
    const float cpu = sums.timingFrames > 0 ? sums.cpu / static_cast<float>(sums.timingFrames) : 0.0f;
    const float gpu = sums.timingFrames > 0 ? sums.gpu / static_cast<float>(sums.timingFrames) : 0.0f;
    // The bytes per frame are divided as whole numbers first: 10000 bytes over 3 frames are 3333
    // bytes, about 3.25 KB.
    const double kilobytesPerFrame =
        static_cast<double>(sums.alloc / std::max<std::int64_t>(1, sums.frames)) / 1024.0;
    const std::tm local = LocalTime(world);
    // Taken for the present object count. The platform's sample also restarts the processor time
    // interval here.
    const PerfDebug::Sample now = TakeSample(world);
    AddLine(state, "--- " + engine::Format::HoursMinutes(local.tm_hour, local.tm_min) + " " + PerfDebug::Place(world) +
                       ": " + engine::Format::Whole(fps) + " FPS, " + std::to_string(sums.hitches) + " hitches, worst " +
                       std::to_string(RoundHalfEven(sums.worst)) + "ms, CPU " + engine::Format::OneDecimal(cpu) +
                       "ms GPU " + engine::Format::OneDecimal(gpu) + "ms, alloc " +
                       engine::Format::OneDecimal(kilobytesPerFrame) + "KB/frame, objects " +
                       std::to_string(now.spawnedObjects) + " | " + PerfDebug::SwitchesText(world));
    // The next summary covers only the frames after this one; the hitch total and the smoothed
    // averages live outside the sums and go on.
    state.sums = {};
}

void ApplyResolution(engine::World& world, const PerfDebugState& state) {
    const float factor = PerfDebug::ResFactors[static_cast<std::size_t>(state.resStep)];
    if (auto* renderer = world.FindService<engine::Renderer>()) {
        // Both sides use the same factor, so the shape of the window is kept apart from rounding.
        renderer->ResizeWindow(RoundHalfEven(static_cast<double>(state.baseWidth) * factor),
                               RoundHalfEven(static_cast<double>(state.baseHeight) * factor));
    }
}

template <class T>
void SetEnabledEverywhere(engine::World& world, bool on) {
    for (T* component : world.FindAll<T>(true)) component->SetEnabled(on);
}

void RefreshLabels(engine::World& world) {
    for (auto& [text, button] : StateOf(world).buttons) {
        // A caption that no longer exists is skipped.
        if (ui::Text* label = text.Get()) label->text = PerfDebug::Label(world, button);
    }
}

void AddButton(engine::World& world, engine::Object& panel, PerfDebug::Button button) {
    engine::Object& object = world.CreateObject("Btn", &panel);
    auto& image = object.Add<ui::Image>();
    KitStyle::ApplyPicture(image, KitAssets::Sprite(world, "ui_btn_dark_normal"), ButtonFallback);
    auto& element = object.Add<ui::LayoutElement>();
    element.preferredWidth = ButtonSize.x;
    element.preferredHeight = ButtonSize.y;
    auto& clickable = object.Add<ui::Button>();
    // The World is held by reference and must outlive the button; the button value is copied.
    clickable.onClick.AddListener([&world, button] { PerfDebug::Press(world, button); });
    engine::Object& caption = world.CreateObject("Text", &object);
    ui::RectOf(caption).Stretch();
    auto& text = caption.Add<ui::Text>();
    if (const auto* font = KitAssets::Font(world, engine::text::FontLibrary::Regular8)) text.font = font;
    text.fontSize = 8;
    text.horizontalAlignment = engine::text::HorizontalAlignment::Center;
    text.verticalAlignment = engine::text::VerticalAlignment::Middle;
    // The caption lets pointer rays through to the button's picture below it.
    text.raycastTarget = false;
    StateOf(world).buttons.emplace_back(text, button);
}

engine::Object& BuildPanel(engine::World& world, engine::Object& parent) {
    engine::Object& panel = world.CreateObject("PerfDebugPanel", &parent);
    auto& rect = ui::RectOf(panel);
    rect.SetAnchors({0.0f, 1.0f}, {0.0f, 1.0f});
    rect.SetPivot({0.0f, 1.0f});
    rect.SetAnchoredPosition({0.0f, -24.0f});
    auto& background = panel.Add<ui::Image>();
    background.color = engine::Color{0.0f, 0.0f, 0.0f, 0.8f};
    auto& layout = panel.Add<ui::VerticalLayoutGroup>();
    layout.padding = {3, 3, 3, 3};
    layout.spacing = 2.0f;
    layout.childControlWidth = true;
    // The layout takes each button's size from its LayoutElement, and the fitters wrap the panel
    // around the result: 108 plus 3 on each side makes it 114 wide.
    layout.childControlHeight = true;
    layout.childForceExpandWidth = false;
    layout.childForceExpandHeight = false;
    auto& fitter = panel.Add<ui::ContentSizeFitter>();
    fitter.horizontalFit = ui::ContentSizeFitter::FitMode::PreferredSize;
    fitter.verticalFit = ui::ContentSizeFitter::FitMode::PreferredSize;
    for (PerfDebug::Button button : PerfDebug::Buttons) AddButton(world, panel, button);
    return panel;
}

}  // namespace

// An empty probe brings back the platform's own sample.
void PerfDebug::SetProbe(engine::World& world, Probe probe) { StateOf(world).probe = std::move(probe); }

void PerfDebug::NoteAnnounce(engine::World& world, const std::string& message) {
    PerfDebugState& state = StateOf(world);
    // The text and its time are kept so that a hitch shortly afterwards can name the announcement.
    state.lastAnnounce = message;
    state.lastAnnounceTime = world.GetTime().unscaledTime;
    state.hasAnnounced = true;
}

PerfDebug::Announcement PerfDebug::LastAnnounce(const engine::World& world) {
    const PerfDebugState* state = world.FindService<PerfDebugState>();
    // Without an announcement the result is a default Announcement.
    if (!state || !state->hasAnnounced) return {};
    return {state->lastAnnounce, state->lastAnnounceTime};
}

// Frame compares this time with the present one to excuse slow frames after the pause.
void PerfDebug::OnPause(engine::World& world) { StateOf(world).lastPauseTime = world.GetTime().unscaledTime; }

void PerfDebug::Frame(engine::World& world, float dt) {
    PerfDebugState& state = StateOf(world);
    // The baselines must exist before this frame's sample is compared with them.
    if (!state.started) BeginMeasuring(world, state);
    const Sample sample = TakeSample(world);
    const float cpu = sample.hasTimings ? sample.cpuMs : 0.0f;
    const float gpu = sample.hasTimings ? sample.gpuMs : 0.0f;
    if (sample.hasTimings) {
        state.sums.cpu += cpu;
        state.sums.gpu += gpu;
        state.sums.timingFrames += 1;
        // Frames without timings leave the averages as they are instead of pulling them towards
        // zero.
        state.avgCpu += (cpu - state.avgCpu) * Smoothing;
        state.avgGpu += (gpu - state.avgGpu) * Smoothing;
    }
    // The sample carries running totals, so each is compared with the last one and then stored for
    // the next frame.
    const int collections = sample.collections - state.collections;
    state.collections = sample.collections;
    // Negative when more objects disappeared than appeared. The log prints the sign, and
    // GuessCause reacts to positive values alone.
    const int newObjects = sample.spawnedObjects - state.lastSpawned;
    state.lastSpawned = sample.spawnedObjects;
    const int messages = static_cast<int>(sample.messagesReceived - state.lastMessages);
    state.lastMessages = sample.messagesReceived;

    state.sums.frames += 1;
    state.sums.time += dt;
    state.sums.alloc += sample.allocatedBytes;
    const float ms = dt * 1000.0f;
    // Frames after a pause still enter the time and the worst value; they are just not counted as
    // hitches.
    state.sums.worst = std::max(state.sums.worst, ms);
    const bool isAfterPause = world.GetTime().unscaledTime - state.lastPauseTime < PauseGraceSeconds;
    if (ms >= HitchMs && !isAfterPause) {
        // This total runs until ClearLog, while the one in the sums starts again with each
        // summary.
        state.hitchCount += 1;
        state.sums.hitches += 1;
        const char* cause = GuessCause(ms, collections, cpu, gpu, newObjects, messages, sample.allocatedBytes);
        const std::string whole = std::to_string(RoundHalfEven(ms));
        state.lastHitch = whole + "ms " + cause;
        AddLine(state, Clock(world) + " " + Place(world) + " " + whole + "ms -> " + cause + " | CPU " +
                           engine::Format::Whole(cpu) + " GPU " + engine::Format::Whole(gpu) + " | GC " +
                           std::to_string(collections) + " alloc " + std::to_string(sample.allocatedBytes / 1024) +
                           "KB | net " + std::to_string(messages) + " msg, " + engine::Format::Signed(newObjects) +
                           " obj | draw " + CounterText(sample.drawCalls) + " setpass " +
                           CounterText(sample.stateChanges) + AnnouncePart(world, state));
    }
    // Checked after the hitch, so a slow frame that completes the interval is logged before the
    // summary that includes it.
    if (state.sums.time >= SummarySeconds) WriteSummary(world, state);
}

int PerfDebug::HitchCount(const engine::World& world) {
    const PerfDebugState* state = world.FindService<PerfDebugState>();
    // Asking before anything was measured gives 0 and creates no state.
    return state ? state->hitchCount : 0;
}

std::string PerfDebug::LastHitch(const engine::World& world) {
    const PerfDebugState* state = world.FindService<PerfDebugState>();
    return state ? state->lastHitch : std::string();
}

float PerfDebug::AvgCpu(const engine::World& world) {
    const PerfDebugState* state = world.FindService<PerfDebugState>();
    return state ? state->avgCpu : 0.0f;
}

float PerfDebug::AvgGpu(const engine::World& world) {
    const PerfDebugState* state = world.FindService<PerfDebugState>();
    return state ? state->avgGpu : 0.0f;
}

// The reference leads to the live log, so lines added or erased later show through it.
const std::vector<std::string>& PerfDebug::Lines(engine::World& world) { return StateOf(world).lines; }

const char* PerfDebug::GuessCause(float ms, int collections, float cpuMs, float gpuMs, int newObjects, int messages,
                                  std::int64_t allocatedBytes) {
    // The first matching test wins, so the order is the priority. A 100 ms frame with 70 ms of CPU
    // time and 3 new objects is put down to SPAWN, because the plain CPU test comes last.
    const float share = CauseShare * ms;
    if (collections > 0) return "GC";
    // The GPU must also have taken longer than the CPU. The test for more than zero keeps missing
    // timings from matching when the frame time is 0.
    if (gpuMs >= share && gpuMs > 0.0f && gpuMs > cpuMs) return "GPU";
    if (newObjects > 0) return "SPAWN";
    if (messages >= ManyMessages) return "NETWORK";
    if (allocatedBytes > ManyBytes) return "ALLOC";
    if (cpuMs >= share && cpuMs > 0.0f) return "CPU";
    return "UNKNOWN";
}

const char* PerfDebug::Place(engine::World& world) {
    const LobbyPlayer* record = GameInput::LocalLobbyPlayer(world);
    // Having no local player record counts as not being logged in yet.
    if (!record) return "LOGIN";
    return record->IsInMatch() ? "MATCH" : "LOBBY";
}

std::string PerfDebug::SwitchesText(engine::World& world) {
    const PerfDebugState& state = StateOf(world);
    const float factor = ResFactors[static_cast<std::size_t>(state.resStep)];
    // A factor of 0.5 is printed as 50%.
    return "res " + std::to_string(RoundHalfEven(factor * 100.0f)) + "% fps" + (state.fps30 ? "30" : "60") + " fx " +
           OnOff(state.particlesOff) + " amb " + OnOff(state.ambienceOff) + " map " + OnOff(state.minimapOff);
}

bool PerfDebug::ParticlesOff(const engine::World& world) {
    const PerfDebugState* state = world.FindService<PerfDebugState>();
    // Without any state the particles count as switched on.
    return state && state->particlesOff;
}

void PerfDebug::SetParticlesOff(engine::World& world, bool off) { StateOf(world).particlesOff = off; }

std::string PerfDebug::CopyLog(engine::World& world) {
    PerfDebugState& state = StateOf(world);
    // A log copied before the first frame still gets its header.
    if (!state.started) BeginMeasuring(world, state);
    // Closes the running interval early, so the copy holds the latest figures and the next summary
    // starts from zero.
    WriteSummary(world, state);
    std::string text;
    for (const std::string& line : state.lines) text += line + "\n";
    world.Service<engine::input::Input>().SetClipboard(text);
    // The log file lies in the same folder as the preferences.
    const auto file = GameSettings::Store(world).File().parent_path() / LogFileName;
    std::error_code error;
    // With the error code a folder that cannot be made raises no exception.
    std::filesystem::create_directories(file.parent_path(), error);
    // The previous log is replaced. If the file cannot be opened it is skipped, and the text is
    // still on the clipboard and in the return value.
    if (std::ofstream out(file, std::ios::binary | std::ios::trunc); out) out << text;
    if (UIMessage* toast = UIMessage::Instance(world)) {
        toast->ShowMessage("Log copied (" + std::to_string(state.lines.size()) + " lines).",
                           UIMessage::MessageType::Success);
    }
    return text;
}

void PerfDebug::ClearLog(engine::World& world) {
    PerfDebugState& state = StateOf(world);
    // The header is kept, as later lines are read against the device it describes. The sums of the
    // running interval are kept too.
    if (state.lines.size() > 1) state.lines.resize(1);
    state.hitchCount = 0;
    state.lastHitch.clear();
}

void PerfDebug::StepResolution(engine::World& world) {
    PerfDebugState& state = StateOf(world);
    // After the last factor the step wraps round to the first.
    state.resStep = (state.resStep + 1) % static_cast<int>(ResFactors.size());
    ApplyResolution(world, state);
}

void PerfDebug::ToggleFpsLimit(engine::World& world) {
    PerfDebugState& state = StateOf(world);
    state.fps30 = !state.fps30;
    // The limit alternates between 30 and 60 frames per second through the device settings that
    // the header also reads.
    world.Service<engine::DeviceSettings>().targetFrameRate = state.fps30 ? 30 : 60;
}

void PerfDebug::ToggleParticles(engine::World& world) {
    PerfDebugState& state = StateOf(world);
    state.particlesOff = !state.particlesOff;
}

void PerfDebug::ToggleAmbience(engine::World& world) {
    PerfDebugState& state = StateOf(world);
    state.ambienceOff = !state.ambienceOff;
    // This reaches the components found at the moment of the switch, so the flag alone does not
    // turn off ones created later.
    SetEnabledEverywhere<MatchAtmosphere>(world, !state.ambienceOff);
    SetEnabledEverywhere<ArenaAmbience>(world, !state.ambienceOff);
    SetEnabledEverywhere<TavernAmbience>(world, !state.ambienceOff);
}

void PerfDebug::ToggleMinimap(engine::World& world) {
    PerfDebugState& state = StateOf(world);
    state.minimapOff = !state.minimapOff;
}

std::string PerfDebug::Label(engine::World& world, Button button) {
    const PerfDebugState& state = StateOf(world);
    switch (button) {
        case Button::CopyLog: return "COPY LOG";
        case Button::ClearLog: return "CLEAR LOG";
        case Button::Resolution:
            // The factor is rounded before it is printed, so a float such as 0.7499999 still reads
            // as 75%.
            return "RESOLUTION " +
                   std::to_string(RoundHalfEven(ResFactors[static_cast<std::size_t>(state.resStep)] * 100.0f)) + "%";
        case Button::FpsLimit: return std::string("FPS LIMIT ") + (state.fps30 ? "30" : "60");
        case Button::Particles: return "PARTICLES " + OnOffLabel(state.particlesOff);
        case Button::Ambience: return "AMBIENCE " + OnOffLabel(state.ambienceOff);
        case Button::Minimap: return "MINIMAP " + OnOffLabel(state.minimapOff);
        case Button::Close: return "CLOSE";
    }
    return {};
}

void PerfDebug::TogglePanel(engine::World& world, engine::Object& parent) {
    PerfDebugState& state = StateOf(world);
    // The panel is built once and then shown or hidden. If it no longer exists, a new one is made
    // under the given parent, which is otherwise not used.
    if (engine::Object* panel = state.panel.Get()) {
        panel->SetActive(!panel->IsActiveSelf());
    } else {
        state.panel = BuildPanel(world, parent);
    }
    // The settings may have changed while the panel was hidden, so the captions are renewed on
    // each toggle.
    RefreshLabels(world);
}

void PerfDebug::HidePanel(engine::World& world) {
    if (engine::Object* panel = Panel(world)) panel->SetActive(false);
}

engine::Object* PerfDebug::Panel(engine::World& world) { return StateOf(world).panel.Get(); }

void PerfDebug::Press(engine::World& world, Button button) {
    switch (button) {
        case Button::CopyLog: CopyLog(world); break;
        case Button::ClearLog: ClearLog(world); break;
        case Button::Resolution: StepResolution(world); break;
        case Button::FpsLimit: ToggleFpsLimit(world); break;
        case Button::Particles: ToggleParticles(world); break;
        case Button::Ambience: ToggleAmbience(world); break;
        case Button::Minimap: ToggleMinimap(world); break;
        case Button::Close: HidePanel(world); break;
    }
    // A changed setting gets its own log line, so the figures after it can be read with the right
    // setting. Copying, clearing and closing change no setting.
    if (button != Button::CopyLog && button != Button::ClearLog && button != Button::Close) {
        // Written after the action, so the label names the new state.
        AddLine(StateOf(world), "### " + Clock(world) + " " + Label(world, button));
    }
    RefreshLabels(world);
}

}  // namespace game
