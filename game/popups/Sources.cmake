list(APPEND QV_GAME_SOURCES
  popups/LevelPopup.cpp
)
