list(APPEND QV_GAME_SOURCES
  pets/PetCompanion.cpp
  pets/PetSprites.cpp
)
