list(APPEND QV_GAME_SOURCES
  bots/BotConnection.cpp
  bots/BotSpawner.cpp
)
