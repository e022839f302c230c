list(APPEND QV_GAME_SOURCES
  scenes/ArenaArt.cpp
  scenes/ArenaCatalogue.cpp
  scenes/ArenaLayout.cpp
  scenes/ArenaSceneBuilder.cpp
  scenes/Bootstrap.cpp
  scenes/LobbySceneBuilder.cpp
  scenes/LobbyScreens.cpp
)
