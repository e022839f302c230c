/*
 * Builds networked cloud shadows and drifts them across the scene. Register sets up one template
 * per shadow picture; OnStartServer then rolls the synchronised values, and Start and Update turn
 * them into movement and fading on each process. Position and alpha both follow from the local
 * timer, so nothing but the rolled values has to be sent for the motion.
 */
#include "game/visuals/CloudShadowLayer.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"
#include "net/core/NetworkManager.hpp"

#include "game/audio/AmbienceArt.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/visuals/WeatherManager.hpp"

#include <string>

namespace game {
namespace {

// Kept as a service of the world, so its clouds share one found camera and one time for the next
// search.
struct CameraSearch {
    engine::Handle<engine::Object> camera;
    double nextSearch = 0.0;
};

}  // namespace

void CloudShadowLayer::Register(engine::World& world) {
    for (std::size_t variant = 0; variant < TemplateNames.size(); ++variant) {
        // The variant is captured by value, so each template keeps its own picture index after the
        // loop has moved on.
        net::RegisterNetworkTemplate(world, std::string(TemplateNames[variant]), [variant](engine::Object& cloud) {
            engine::World& owner = cloud.GetWorld();
            cloud.Add<net::NetworkIdentity>();
            cloud.Add<CloudShadowLayer>();
            engine::Object& shadow = owner.CreateObject("Shadow", &cloud);
            auto& renderer = shadow.Add<engine::SpriteRenderer>();
            renderer.SetSortingLayerName("World");
            renderer.sortingOrder = SortingOrder;
            if (!LootKit::Headless(owner)) renderer.sprite = AmbienceArt::CloudShadows()[variant];
        });
    }
}

float CloudShadowLayer::AlphaAt(float timer, float lifetime, float fadeIn, float fadeOut) {
    // With a lifetime of 10 and fades of 2, alpha is 0.1 at 1 second, 0.2 in the middle and 0.1
    // again at 9. Past the lifetime the result turns negative and the clamp makes it 0. A fade-in
    // of 0 skips its branch, so it isn't divided by.
    float alpha = MaxAlpha;
    if (timer < fadeIn) {
        alpha = timer / fadeIn * MaxAlpha;
    } else if (timer > lifetime - fadeOut) {
        alpha = (lifetime - timer) / fadeOut * MaxAlpha;
    }
    return engine::math::Clamp01(alpha);
}

void CloudShadowLayer::OnStartServer() {
    engine::Random& random = WeatherManager::Random(GetWorld());
    currentSpeed = random.Range(minSpeed, maxSpeed);
    const engine::Vec2 d = baseMoveDirection + random.InsideUnitCircle() * 0.3f;
    const float length = d.Length();
    // Normalising leaves currentSpeed as the sole measure of speed; a sum too short to normalise
    // becomes a cloud that stands still.
    moveDirection = length > 0.00001f ? d * (1.0f / length) : engine::Vec2{};
    lifetime = random.Range(minLifetime, maxLifetime);
    flipX = random.Value() > 0.5f;
}

void CloudShadowLayer::Start() {
    FindCamera();
    startPos = GetObject().Position();
    engine::SpriteRenderer* renderer = GetObject().GetInChildren<engine::SpriteRenderer>(true);
    sr = renderer;
    if (renderer) {
        renderer->isFlippedX = flipX.Get();
        // Starts clear, so the shadow can't flash at full strength before Update sets its first
        // alpha.
        renderer->color.a = 0.0f;
    }
}

void CloudShadowLayer::FindCamera() {
    // A process without a picture (the dedicated server) moves its copy without parallax. The
    // others share one search of the scene at most every half second.
    engine::World& world = GetWorld();
    if (LootKit::Headless(world)) return;
    CameraSearch& search = world.Service<CameraSearch>();
    const double now = world.GetTime().time;
    if (!search.camera.Get() && now >= search.nextSearch) {
        search.nextSearch = now + CameraSearchSeconds;
        if (engine::Camera* camera = engine::Camera::Main(world)) search.camera = &camera->GetObject();
    }
    // Copied even when no search ran, so this cloud picks up a camera that another one found.
    cam = search.camera;
}

void CloudShadowLayer::Update() {
    const float dt = GetWorld().GetTime().deltaTime;
    timer += dt;
    if (!cam.Get()) FindCamera();
    const engine::Object* eye = cam.Get();
    // Taken from the camera's absolute position: a camera at x 10 shifts the cloud by 1.5 at the
    // default factor.
    const engine::Vec2 parallax = eye ? eye->Position().XY() * parallaxFactor : engine::Vec2{};
    // Measured from the start rather than added up by frame, so frame rate doesn't bend the path:
    // speed 0.5 after 4 seconds is 2 units.
    const engine::Vec2 drift = moveDirection.Get() * (currentSpeed.Get() * timer);
    GetObject().SetPosition({startPos.x + drift.x + parallax.x, startPos.y + drift.y + parallax.y, startPos.z});
    if (engine::SpriteRenderer* renderer = sr.Get()) {
        renderer->color = engine::Color::White.WithAlpha(AlphaAt(timer, lifetime.Get(), fadeInDuration, fadeOutDuration));
    }
    // Alpha has reached 0 by this time, so the removal isn't seen. The flag keeps later updates
    // from asking again.
    if (IsServerActive() && !isDestroying && timer >= lifetime.Get()) {
        isDestroying = true;
        Network().Server().Destroy(GetObject());
    }
}

}  // namespace game
