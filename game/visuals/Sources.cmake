list(APPEND QV_GAME_SOURCES
  visuals/BloodMoonOverlay.cpp
  visuals/FogOverlay.cpp
)
