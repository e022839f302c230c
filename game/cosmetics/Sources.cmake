list(APPEND QV_GAME_SOURCES
  cosmetics/Cosmetics.cpp
)
