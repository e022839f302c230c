list(APPEND QV_GAME_SOURCES
  match/GameManager.cpp
  match/MatchmakingManager.cpp
)
