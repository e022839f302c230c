list(APPEND QV_GAME_SOURCES
  scenes/Bootstrap.cpp
  scenes/LobbySceneBuilder.cpp
  scenes/LobbyScreens.cpp
)
