#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {
class Object;
class World;
}  // namespace engine

namespace game {

/// The field diagnostic behind the performance overlay: measures every shown frame, writes a line
/// for each hitch (a frame of 50 ms or more) with a guess of its cause and a summary every 60 s of
/// measured time into a log of at most 400 lines, and holds the switches of the debug panel.
/// One state per World; nothing of it exists on a headless process.
class PerfDebug {
public:
    static constexpr float HitchMs = 50.0f;
    static constexpr int MaxLines = 400;
    static constexpr float SummarySeconds = 60.0f;
    static constexpr std::array<float, 3> ResFactors{1.0f, 0.75f, 0.5f};
    /// A hitch this soon after an announcement names it.
    static constexpr double AnnounceSeconds = 15.0;
    static constexpr const char* LogFileName = "hitches.txt";

    struct Announcement {
        std::string message;
        /// Unscaled seconds when it arrived.
        double time = 0.0;
    };

    /// What the platform tells of one frame. A counter it cannot give stays at its default: 0 for
    /// collections and allocations, -1 (shown "-") for draw calls and render-state changes.
    struct Sample {
        /// Main-thread and graphics frame times in ms; only read when `hasTimings`.
        bool hasTimings = false;
        float cpuMs = 0.0f;
        float gpuMs = 0.0f;
        /// Garbage collections so far (we have no collector: always 0).
        int collections = 0;
        std::int64_t allocatedBytes = 0;
        int spawnedObjects = 0;
        int drawCalls = -1;
        int stateChanges = -1;
        /// Network messages received so far.
        std::uint64_t messagesReceived = 0;
    };
    using Probe = std::function<Sample(engine::World&)>;

    /// Replaces where the frame facts come from (tests); an empty probe restores the platform's.
    static void SetProbe(engine::World& world, Probe probe);

    /// Stores the message and the current unscaled time as the last announcement.
    static void NoteAnnounce(engine::World& world, const std::string& message);
    /// The last announcement; empty with time 0 before the first.
    [[nodiscard]] static Announcement LastAnnounce(const engine::World& world);
    /// A pause or focus change: the next second's frames never count as hitches.
    static void OnPause(engine::World& world);
    /// Measures one frame of `dt` unscaled seconds.
    static void Frame(engine::World& world, float dt);

    [[nodiscard]] static int HitchCount(const engine::World& world);
    [[nodiscard]] static std::string LastHitch(const engine::World& world);
    [[nodiscard]] static float AvgCpu(const engine::World& world);
    [[nodiscard]] static float AvgGpu(const engine::World& world);
    [[nodiscard]] static const std::vector<std::string>& Lines(engine::World& world);

    /// The cause a hitch of `ms` is put down to; the first rule that holds wins.
    [[nodiscard]] static const char* GuessCause(float ms, int collections, float cpuMs, float gpuMs, int newObjects,
                                                int messages, std::int64_t allocatedBytes);
    /// "LOGIN" without a local lobby record, "MATCH" in a match, else "LOBBY".
    [[nodiscard]] static const char* Place(engine::World& world);
    /// "res 75% fps30 fx on amb off map on".
    [[nodiscard]] static std::string SwitchesText(engine::World& world);

    /// While set, the combat effects spawn no particles.
    [[nodiscard]] static bool ParticlesOff(const engine::World& world);
    static void SetParticlesOff(engine::World& world, bool off);

    // The debug panel's actions.
    /// Writes a summary, then copies the whole log to the clipboard and to "hitches.txt" in the
    /// user's data folder (a failed write is ignored), and says so in a toast. Returns the text.
    static std::string CopyLog(engine::World& world);
    /// Keeps the header alone; the hitch count and the last hitch start again.
    static void ClearLog(engine::World& world);
    /// The next of 100 %, 75 %, 50 % of the window size measuring started with.
    static void StepResolution(engine::World& world);
    /// Flips between a cap of 30 and 60 frames a second.
    static void ToggleFpsLimit(engine::World& world);
    static void ToggleParticles(engine::World& world);
    /// Switches the match atmosphere, the arena ambience and the tavern ambience off or on again.
    static void ToggleAmbience(engine::World& world);
    static void ToggleMinimap(engine::World& world);

    /// The debug panel's buttons, top to bottom.
    enum class Button { CopyLog, ClearLog, Resolution, FpsLimit, Particles, Ambience, Minimap, Close };
    static constexpr std::array<Button, 8> Buttons{Button::CopyLog,   Button::ClearLog, Button::Resolution,
                                                   Button::FpsLimit,  Button::Particles, Button::Ambience,
                                                   Button::Minimap,   Button::Close};
    /// "COPY LOG", "RESOLUTION 75%", "FPS LIMIT 30", "PARTICLES ON", ...
    [[nodiscard]] static std::string Label(engine::World& world, Button button);

    /// Builds the panel under `parent` on first use, afterwards shows or hides it; then the button
    /// labels are computed again.
    static void TogglePanel(engine::World& world, engine::Object& parent);
    static void HidePanel(engine::World& world);
    [[nodiscard]] static engine::Object* Panel(engine::World& world);
    /// Runs a panel button's action and logs the setting it leaves (not for copy, clear and close);
    /// then the button labels are computed again.
    static void Press(engine::World& world, Button button);
};

}  // namespace game
