list(APPEND QV_GAME_SOURCES
  match/ArenaCamp.cpp
  match/ArenaCampVisual.cpp
  match/ArenaZoneMap.cpp
  match/GameManager.cpp
  match/Match.cpp
  match/MatchManager.cpp
  match/MatchManagerEnd.cpp
  match/MatchTemplates.cpp
  match/MatchmakingManager.cpp
  match/MeteorFx.cpp
  match/RewardManager.cpp
  match/StartPlatform.cpp
  match/UnicornFx.cpp
  match/VolcanoFx.cpp
  match/WorldBorder.cpp
  match/Zone.cpp
)
