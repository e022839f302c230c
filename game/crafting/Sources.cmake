list(APPEND QV_GAME_SOURCES
  crafting/Crafting.cpp
)
