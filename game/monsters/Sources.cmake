list(APPEND QV_GAME_SOURCES
  monsters/Monster.cpp
)
