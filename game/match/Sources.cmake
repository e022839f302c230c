list(APPEND QV_GAME_SOURCES
  match/MatchmakingManager.cpp
)
