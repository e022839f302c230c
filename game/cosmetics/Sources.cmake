list(APPEND QV_GAME_SOURCES
  cosmetics/CharacterAppearance.cpp
  cosmetics/CharacterSheets.cpp
  cosmetics/Cosmetics.cpp
  cosmetics/TrailFX.cpp
)
