list(APPEND QV_GAME_SOURCES
  chat/ChatModeration.cpp
)
