list(APPEND QV_GAME_SOURCES
  pets/PetCompanion.cpp
  pets/PetCompanionVisual.cpp
  pets/PetSprites.cpp
)
