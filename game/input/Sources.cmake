list(APPEND QV_GAME_SOURCES
  input/GameInput.cpp
  input/QuickPotion.cpp
  input/TouchButton.cpp
  input/TouchControls.cpp
)
