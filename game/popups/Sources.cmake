list(APPEND QV_GAME_SOURCES
  popups/BasePopup.cpp
  popups/LevelPopup.cpp
)
