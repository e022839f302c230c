list(APPEND QV_GAME_SOURCES
  debug/DebugConsoleManager.cpp
  debug/PlayerDebugCommands.cpp
)
