#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Vector.hpp"
#include "engine/render/SortingGroup.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include <memory>
#include <string_view>
#include <vector>

namespace engine {
class Object;
class Texture;
class World;
namespace audio {
class AudioClip;
class AudioSource;
}  // namespace audio
}  // namespace engine

namespace game {

class ArenaCamp;

/// The client's picture and sound of the camp on the same object: a tent and an animated fire
/// with a warm glow, the dashed shelter ring for near players of the camp's match and the fire's
/// crackle; or a shrine stone with a cool glow, rising sparks and a floating click hint. All of it
/// hangs under a root object "ArenaCampVisual" of its own, built on the camp's first late frame on
/// a client and destroyed with the camp. Nothing headless; nothing here changes the camp.
class ArenaCampVisual final : public engine::Component {
public:
    static constexpr const char* RootName = "ArenaCampVisual";
    static constexpr const char* TentPath = "Camp/camp_tent";
    static constexpr const char* FirePath = "Camp/camp_fire";
    static constexpr const char* ShrinePath = "Camp/camp_shrine";
    static constexpr int FireFrameWidth = 16;
    static constexpr int ShrineFrameWidth = 18;
    static constexpr int BurningFrames = 4;
    static constexpr int BurntOutFrame = 4;
    /// The shelter radius in pixels: 2.4 x 32 to the nearest integer.
    static constexpr int RingRadiusPixels = 77;
    static constexpr engine::Vec2 TentOffset{-0.35f, 0.1f};
    static constexpr float Scale = 2.0f;
    static constexpr float RingShowDistance = 6.4f;
    static constexpr float RingAlpha = 0.45f;
    static constexpr float RingFadePerSecond = 1.5f;
    static constexpr float HintAlpha = 0.85f;
    static constexpr float HintFadePerSecond = 5.0f;
    static constexpr float HintRange = 1.7f;
    static constexpr float CrackleHearing = 9.0f;
    static constexpr float CrackleVolume = 0.45f;
    static constexpr int GlowOrder = -32000;
    static constexpr int RingOrder = -31999;
    static constexpr int HintOrder = 20;

    /// Sheets, ring and clip, built once per World and shared by every camp.
    struct Shared {
        engine::SpritePtr tentSprite;
        std::shared_ptr<std::vector<engine::SpritePtr>> fireFrames;
        std::shared_ptr<std::vector<engine::SpritePtr>> shrineFrames;
        engine::SpritePtr ringSprite;
        std::shared_ptr<const engine::audio::AudioClip> fireClip;
    };

    /// Loads and cuts the three sheets unless the tent is there already.
    static void LoadSprites(engine::World& world);
    /// The texture at that asset path, or none.
    [[nodiscard]] static std::shared_ptr<engine::Texture> Load(engine::World& world, std::string_view path);
    /// Frames of `frameWidth` pixels, left to right, pivot at the bottom centre; none without a texture.
    [[nodiscard]] static std::shared_ptr<std::vector<engine::SpritePtr>> Strip(
        const std::shared_ptr<engine::Texture>& texture, int frameWidth);
    /// The one-pixel dashed circle of the shelter radius: 30 dashes of 6 degrees.
    [[nodiscard]] static engine::SpritePtr RingSprite(engine::World& world);
    [[nodiscard]] static Shared& SharedOf(engine::World& world);
    /// The burning fire's frame at engine time `t`: 8 a second, shifted by the match id.
    [[nodiscard]] static int FireFrame(float t, int matchId);

    ArenaCampVisual();
    ~ArenaCampVisual() override;

    void LateUpdate() override;
    void OnDestroy() override;

    /// Builds the visual once; nothing on a headless process.
    void InitVisual();

    [[nodiscard]] engine::Object* VisualRoot() const { return visualRoot.Get(); }
    [[nodiscard]] engine::SpriteRenderer* Main() const { return main.Get(); }
    [[nodiscard]] engine::SpriteRenderer* Glow() const { return glow.Get(); }
    [[nodiscard]] engine::SpriteRenderer* Ring() const { return ring.Get(); }
    [[nodiscard]] engine::SpriteRenderer* Hint() const { return hint.Get(); }
    [[nodiscard]] engine::audio::AudioSource* Crackle() const { return crackle.get(); }
    [[nodiscard]] engine::SortingGroup* MainGroup() const { return mainGroup.Get(); }
    [[nodiscard]] engine::SortingGroup* TentGroup() const { return tentGroup.Get(); }
    [[nodiscard]] float RingAlphaNow() const { return ringAlpha; }
    [[nodiscard]] float HintAlphaNow() const { return hintAlpha; }

private:
    engine::SortingGroup& NewSorted(const char* name, engine::Vec2 offset, const engine::SpritePtr& sprite,
                                    engine::SpriteRenderer*& renderer);
    engine::SpriteRenderer& NewFlat(const char* name, engine::Vec2 offset, const engine::SpritePtr& sprite, int order);
    void BuildShrine();
    void BuildShelter();
    void StartCrackle();
    void UpdateShelterVisual(float t, engine::Vec2 localPos, bool sameMatch);
    void UpdateShrineVisual(float t, engine::Vec2 localPos, bool sameMatch, engine::Object* localPlayer);
    void SortByHeight(engine::SortingGroup* group) const;
    [[nodiscard]] ArenaCamp& Camp() const;

    engine::Handle<engine::Object> visualRoot;
    engine::Handle<engine::SpriteRenderer> main;
    engine::Handle<engine::SortingGroup> mainGroup;
    engine::Handle<engine::SortingGroup> tentGroup;
    engine::Handle<engine::SpriteRenderer> glow;
    engine::Handle<engine::SpriteRenderer> ring;
    engine::Handle<engine::SpriteRenderer> hint;
    std::unique_ptr<engine::audio::AudioSource> crackle;
    float hintAlpha = 0.0f;
    float ringAlpha = 0.0f;
    float sparkTimer = 0.0f;
    bool visualReady = false;
};

}  // namespace game
