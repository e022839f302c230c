list(APPEND QV_GAME_SOURCES
  quick_weapons/QuickWeaponController.cpp
)
