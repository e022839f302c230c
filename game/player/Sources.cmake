list(APPEND QV_GAME_SOURCES
  player/LocalPlayerInitializer.cpp
  player/NetworkEquipment.cpp
  player/Player.cpp
  player/PlayerAccount.cpp
  player/PlayerAnimations.cpp
  player/PlayerDeathHandler.cpp
  player/PlayerDeathVisual.cpp
  player/PlayerInventory.cpp
  player/PlayerInventoryBackend.cpp
  player/PlayerInventoryLinks.cpp
  player/PlayerMove.cpp
  player/PlayerMoveAttack.cpp
  player/PlayerMoveDodgeFx.cpp
  player/PlayerStats.cpp
  player/PlayerTemplate.cpp
)
