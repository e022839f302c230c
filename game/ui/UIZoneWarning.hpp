#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Color.hpp"
#include "engine/render/Sprite.hpp"

#include "game/match/WorldBorder.hpp"

#include <optional>
#include <string>

namespace engine {
class Object;
class World;
namespace ui {
class Image;
class Text;
}  // namespace ui
}  // namespace engine

namespace game {

/// While the local player stands outside its zone: a pulsing red rim and a banner. It also
/// announces the zone's phases as red toasts.
class UIZoneWarning final : public engine::Component {
public:
    static constexpr int VignetteWidth = 80;
    static constexpr int VignetteHeight = 45;
    static constexpr float BannerSoundVolume = 0.55f;
    static constexpr float ShrinkSoundVolume = 0.45f;

    /// What has been announced of one zone.
    struct Announcements {
        int warnedPhase = -1;
        int shrinkPhase = -1;
        bool announcedClosed = false;
    };
    struct Announcement {
        std::string message;
        bool playsAlert = false;
    };

    engine::Handle<engine::ui::Image> vignette;
    engine::Handle<engine::Object> banner;
    engine::Handle<engine::ui::Text> bannerText;
    engine::Color vignetteColor{0.84705883f, 0.14117648f, 0.10980392f, 1.0f};
    float minAlpha = 0.35f;
    float maxAlpha = 0.7f;
    float pulseSpeed = 4.0f;
    float fadeSpeed = 3.0f;

    /// A new 80 × 45 white rim whose alpha steps 0, 63, 127, 191, 255 toward the edges.
    [[nodiscard]] static engine::SpritePtr CreateVignetteTexture();
    /// The announcement a zone's timeline calls for now, recorded in `state`; none most frames.
    [[nodiscard]] static std::optional<Announcement> NextAnnouncement(Announcements& state,
                                                                      const WorldBorder::Timeline& timeline);
    /// A red toast, when there is a toast.
    static void Announce(engine::World& world, const std::string& message);
    void ResetAnnouncements();

    [[nodiscard]] float Alpha() const { return alpha; }

    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    void Apply(bool isOutside);
    void AnnounceFor(const WorldBorder& zone);

    engine::Handle<WorldBorder> border;
    int borderMatchId = -1;
    float alpha = 0.0f;
    Announcements announcements;
};

}  // namespace game
