list(APPEND QV_GAME_SOURCES
  bots/BotConnection.cpp
  bots/BotSpawner.cpp
  bots/ServerBot.cpp
  bots/ServerBotActions.cpp
)
