list(APPEND QV_GAME_SOURCES
  monsters/Monster.cpp
  monsters/MonsterAI.cpp
  monsters/MonsterAIRanged.cpp
  monsters/MonsterDrop.cpp
  monsters/MonsterSteering.cpp
  monsters/MonsterTemplates.cpp
)
