list(APPEND QV_GAME_SOURCES
  match/ArenaCamp.cpp
  match/ArenaZoneMap.cpp
  match/GameManager.cpp
  match/Match.cpp
  match/MatchManager.cpp
  match/MatchManagerEnd.cpp
  match/MatchTemplates.cpp
  match/MatchmakingManager.cpp
  match/RewardManager.cpp
  match/StartPlatform.cpp
  match/WorldBorder.cpp
  match/Zone.cpp
)
