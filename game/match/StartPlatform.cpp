/*
 * Lowers a platform and its player in step. The server picks a start instant on the network clock
 * and sends it out; clients wait for it to trigger the animation, and the server waits for it to
 * move the owner. The drawing's height is not driven by those routines but read from the
 * animator's state after each update. When the animation ends, the server tells the game manager.
 */
#include "game/match/StartPlatform.hpp"

#include "engine/anim/Animator.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/match/GameManager.hpp"
#include "game/player/PlayerMove.hpp"

#include <algorithm>

namespace game {
StartPlatform::StartPlatform() { RegisterRpc<&StartPlatform::RpcPlayAnimation>("RpcPlayAnimation"); }

void StartPlatform::Awake() {
    animator = GetObject().Get<engine::Animator>();
    if (animator) {
        animator->animationEvent.Subscribe(this, [this](const engine::AnimationEvent& event) {
            if (event.name == "OnAnimationFinished") OnAnimationFinished();
        });
    }
}

// The drawing sinks with the animation's progress.
void StartPlatform::LateUpdate() {
    if (!animator) return;
    engine::Object* look = GetObject().FindChild(LookName);
    if (!look) return;
    // Any state other than the two below leaves the drawing at its rest height.
    float progress = 0.0f;
    if (animator->IsInState(LoweringState)) progress = std::clamp(animator->NormalizedTime(), 0.0f, 1.0f);
    // Holds the drawing down once the lowering state is left; otherwise it would jump back up.
    if (animator->IsInState(LoweredState)) progress = 1.0f;
    // With 8 pixels at 32 per unit the full drop is 0.25, so halfway through the drawing sits at
    // -0.125.
    look->SetLocalPosition({0.0f, -LoweringDistance() * progress, 0.0f});
}

double StartPlatform::NetworkNow() const {
    net::NetworkContext& context = net::NetworkContext::Of(GetWorld());
    // A host is server and client at once and takes the server's clock, so both of its waits use
    // the same time.
    if (context.IsServerActive()) return context.Server().Time();
    return context.Client().NetworkTime();
}

// Resolves the id through the spawned objects at each call, so an owner who has left or been
// destroyed gives null.
engine::Object* StartPlatform::Owner() const {
    if (ownerPlayer.Get() == 0) return nullptr;
    net::NetworkContext& context = net::NetworkContext::Of(GetWorld());
    const auto& spawned = context.IsServerActive() ? context.Server().Spawned() : context.Client().Spawned();
    const auto found = spawned.find(ownerPlayer.Get());
    if (found == spawned.end()) return nullptr;
    net::NetworkIdentity* identity = found->second.Get();
    return identity && !identity->GetObject().IsDestroyed() ? &identity->GetObject() : nullptr;
}

void StartPlatform::StartRoundAnimation() {
    if (!ServerGuard("StartPlatform.StartRoundAnimation")) return;
    // At clock 50 with the default delay of 3 s, both sides act at 53.
    const double startTime = NetworkNow() + delayBeforeLowering;
    RpcPlayAnimation(startTime);
    StartCoroutine(MovePlayersDownAt(startTime));
}

void StartPlatform::RpcPlayAnimation(double startTime) {
    // True means the call has been passed on, so the body below runs only where it is received.
    if (ForwardRpc<&StartPlatform::RpcPlayAnimation>(startTime)) return;
    if (!IsClientActive()) {
        engine::log::Error("match", "RPC RpcPlayAnimation called on server.");
        return;
    }
    StartCoroutine(PlayAnimationSynced(startTime));
}

engine::Task StartPlatform::MovePlayersDownAt(double startTime) {
    while (NetworkNow() < startTime) co_await engine::NextFrame();
    MovePlayersDown();
}

void StartPlatform::MovePlayersDown() {
    if (!ServerGuard("StartPlatform.MovePlayersDown")) return;
    engine::Object* owner = Owner();
    if (!owner) return;
    // Uses the same distance as the drawing, so the player's feet stay on the platform.
    if (auto* move = owner->Get<PlayerMove>()) move->MoveWithPlatform(LoweringDistance(), LoweringSeconds);
}

// A call that arrives after the start instant plays at once.
engine::Task StartPlatform::PlayAnimationSynced(double startTime) {
    while (NetworkNow() < startTime) co_await engine::NextFrame();
    if (animator) animator->SetTrigger(StartTrigger);
}

void StartPlatform::OnAnimationFinished() {
    if (!IsServerActive()) return;
    if (GameManager* manager = GameManager::Instance(GetWorld())) manager->PlatformFinished(*this);
}

}  // namespace game
