list(APPEND QV_GAME_SOURCES
  combat/BombFx.cpp
  combat/CameraShake.cpp
  combat/CombatFX.cpp
  combat/CombatKit.cpp
  combat/CombatStats.cpp
  combat/Health.cpp
  combat/HealthFeedback.cpp
  combat/PlayerWeaponTemplate.cpp
  combat/ProjectileTemplates.cpp
  combat/TeamIdentity.cpp
  combat/ThrowableWeapon.cpp
  combat/UITeamFlag.cpp
  combat/WeaponHitbox.cpp
)
