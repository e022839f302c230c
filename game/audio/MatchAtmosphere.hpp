#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Color.hpp"
#include "engine/math/Vector.hpp"
#include "engine/render/Sprite.hpp"

#include "game/audio/SoundCache.hpp"

#include <array>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {
class Object;
class SpriteRenderer;
class World;
namespace audio {
class AudioSource;
}
namespace ui {
class Image;
}
}  // namespace engine

namespace game {

class LobbyPlayer;
class WorldBorder;

/// The client's match mood: the match track and the final-zone track while the local player is in a
/// match, the victory or defeat tune when the match ends for the player, a heartbeat with a red
/// vignette at low health, and confetti with a bobbing crown over a winner. One per client World, on
/// the object "MatchAtmosphere" that survives scene loads; a headless World has none.
class MatchAtmosphere final : public engine::Component {
public:
    enum class Ending { None, Victory, Defeat };

    struct Confetto {
        engine::Handle<engine::SpriteRenderer> sr;
        engine::Vec2 pos;
        engine::Vec2 vel;
        float age = 0.0f;
        float life = 0.0f;
        float spin = 0.0f;
    };

    struct CrownFx {
        engine::Handle<engine::Object> target;
        engine::Handle<engine::SpriteRenderer> sr;
        float age = 0.0f;
    };

    static constexpr float MusicVolume = 0.18f;
    static constexpr float FadeSpeed = 0.3f;
    static constexpr float EndingFadeSpeed = 1.5f;
    static constexpr float FinalMusicFactor = 1.1f;
    static constexpr float EndingVolume = 1.6f;
    static constexpr double EndingDelay = 0.4;
    static constexpr int VignetteSortingOrder = 80;
    static constexpr int ConfettiCount = 70;
    static constexpr float CrownSeconds = 6.0f;
    static constexpr std::string_view NormalTrack = "Music/match_music";
    static constexpr std::string_view FinalTrack = "Music/match_final";
    static constexpr std::size_t HeartbeatSamples = 9922;
    static constexpr engine::Color VignetteColor{0.55f, 0.0f, 0.05f, 0.0f};
    static const std::array<engine::Color32, 6> ConfettiColors;

    /// Start-up hook: makes the component once on a persistent object; nothing when headless.
    static void Boot(engine::World& world);
    [[nodiscard]] static MatchAtmosphere* Instance(const engine::World& world);
    /// Starts the victory or defeat ending; nothing without the atmosphere.
    static void PlayEnding(engine::World& world, bool victory);
    /// Starts the celebration at the winner; nothing without the atmosphere.
    static void Celebrate(engine::World& world, engine::Object& winner);

    /// The heartbeat clip "heartbeat": two falling thumps in 0.45 s.
    [[nodiscard]] static SoundCache::ClipPtr MakeHeartbeat();
    /// The 11 × 8 crown, pivot at its bottom centre.
    [[nodiscard]] static engine::SpritePtr MakeCrown();
    /// Master × 0.18 × music while the music switch is on, else 0.
    [[nodiscard]] static float MusicLevel(engine::World& world);

    MatchAtmosphere();
    ~MatchAtmosphere() override;
    void Awake() override;
    void Update() override;

    /// The ending started in this match (the last one started once back in the lobby).
    [[nodiscard]] Ending Playing() const { return ending; }
    [[nodiscard]] bool IsEndingActive() const { return endingActive; }
    [[nodiscard]] engine::audio::AudioSource& NormalMusic() { return *normalMusic; }
    [[nodiscard]] engine::audio::AudioSource& FinalMusic() { return *finalMusic; }
    [[nodiscard]] engine::audio::AudioSource& EndingSource() { return *endingSource; }
    [[nodiscard]] engine::ui::Image* Vignette() const;
    [[nodiscard]] float VignetteAlpha() const { return vignetteAlpha; }
    [[nodiscard]] float BeatTimer() const { return beatTimer; }
    [[nodiscard]] const std::vector<Confetto>& Confetti() const { return confetti; }
    [[nodiscard]] const std::vector<CrownFx>& Crowns() const { return crowns; }
    /// The first winner whose crown still shows, or none.
    [[nodiscard]] engine::Object* Celebrated() const;

private:
    void UpdateMusic(const LobbyPlayer* local, float level);
    void Fade(engine::audio::AudioSource& source, std::string_view clipPath, float target, float speed);
    void UpdateLowHealth(const LobbyPlayer* local);
    void UpdateCelebrations();
    void UpdateConfetti(float dt);
    void UpdateCrowns(float dt);
    void StartEnding(bool victory);
    void StartCelebration(engine::Object& winner);
    void BuildVignette();
    [[nodiscard]] bool FinalPhaseBegun(int matchId);
    [[nodiscard]] engine::SpriteRenderer& NewEffect(std::string_view name, engine::SpritePtr sprite, int order);

    std::unique_ptr<engine::audio::AudioSource> normalMusic;
    std::unique_ptr<engine::audio::AudioSource> finalMusic;
    std::unique_ptr<engine::audio::AudioSource> endingSource;
    bool endingActive = false;
    bool endingIsVictory = false;
    Ending ending = Ending::None;
    engine::Handle<WorldBorder> border;
    int borderMatchId = std::numeric_limits<int>::min();
    SoundCache::ClipPtr heartbeat;
    float beatTimer = 0.0f;
    engine::Handle<engine::ui::Image> vignette;
    float vignetteAlpha = 0.0f;
    std::vector<Confetto> confetti;
    std::vector<CrownFx> crowns;
    engine::SpritePtr pixel;
    engine::SpritePtr crown;
};

}  // namespace game
