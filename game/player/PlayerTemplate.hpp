#pragma once

namespace engine {
class Object;
}

namespace game {

/// The player object template, built in code: the components every player object carries.
class PlayerTemplate {
public:
    static constexpr const char* Name = "Player";
    static constexpr float BodyRadius = 0.3f;
    /// The child that is flipped for facing; the art is drawn facing left.
    static constexpr const char* VisualRootName = "Visual";
    /// The trigger child that meets speed zones.
    static constexpr const char* SpeedSensorName = "SpeedSensor";
    /// The worn gear's pictures under the visual root (the weapon is the held weapon's).
    static constexpr const char* ArmorName = "Armor";
    static constexpr const char* ShieldName = "Shield";
    static constexpr const char* HelmetName = "Helmet";
    static constexpr const char* BootsLeftName = "BootsLeft";
    static constexpr const char* BootsRightName = "BootsRight";
    /// States of the body and leg animators.
    static constexpr const char* IdleState = "Idle";
    static constexpr const char* WalkState = "Walk";
    static constexpr float IdleSeconds = 0.8f;
    static constexpr float WalkSeconds = 0.4f;

    static void Build(engine::Object& player);

private:
    static void BuildVisual(engine::Object& player);
};

}  // namespace game
