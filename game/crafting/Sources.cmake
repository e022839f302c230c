list(APPEND QV_GAME_SOURCES
  crafting/BoneWardFX.cpp
  crafting/CraftNotifier.cpp
  crafting/Crafting.cpp
)
