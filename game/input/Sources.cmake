list(APPEND QV_GAME_SOURCES
  input/GameInput.cpp
)
