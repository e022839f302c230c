#pragma once

#include "engine/core/Task.hpp"

#include "net/core/NetworkBehaviour.hpp"

#include <cstdint>

namespace engine {
class Animator;
class Object;
}  // namespace engine

namespace game {

/// The platform a player starts a match on. At the start every client plays its lowering at one
/// network instant while the server carries the player down with it.
class StartPlatform final : public net::NetworkBehaviour {
public:
    static constexpr const char* StartTrigger = "Start";
    static constexpr float LoweringPixels = 8.0f;
    static constexpr float LoweringSeconds = 7.0f / 6.0f;
    static constexpr const char* LoweringState = "Lowering";
    static constexpr const char* LoweredState = "Lowered";
    /// The child that draws the platform; it sinks with the lowering.
    static constexpr const char* LookName = "Look";

    StartPlatform();

    float delayBeforeLowering = 3.0f;
    int pixelsPerUnit = 32;

    // Synchronised, in wire order.
    /// The network id of the player standing on it; 0 for none.
    net::SyncVar<std::uint32_t> ownerPlayer{this, 0};
    net::SyncVar<std::int32_t> matchId{this, 0};

    void Awake() override;
    void LateUpdate() override;

    void StartRoundAnimation();
    void RpcPlayAnimation(double startTime);
    void MovePlayersDown();
    /// The end of the lowering animation.
    void OnAnimationFinished();

    [[nodiscard]] float LoweringDistance() const { return LoweringPixels / static_cast<float>(pixelsPerUnit); }
    /// The player standing on it, where he still exists.
    [[nodiscard]] engine::Object* Owner() const;

private:
    [[nodiscard]] double NetworkNow() const;
    engine::Task MovePlayersDownAt(double startTime);
    engine::Task PlayAnimationSynced(double startTime);

    engine::Animator* animator = nullptr;
};

}  // namespace game
