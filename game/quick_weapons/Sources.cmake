list(APPEND QV_GAME_SOURCES
  quick_weapons/QuickWeaponBarBuilder.cpp
  quick_weapons/QuickWeaponController.cpp
  quick_weapons/QuickWeaponData.cpp
  quick_weapons/UIQuickWeaponBar.cpp
  quick_weapons/UIQuickWeaponSlot.cpp
)
