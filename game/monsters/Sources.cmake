list(APPEND QV_GAME_SOURCES
  monsters/BatAI.cpp
  monsters/CyclopsAI.cpp
  monsters/Monster.cpp
  monsters/MonsterAI.cpp
  monsters/MonsterAIRanged.cpp
  monsters/MonsterBrain.cpp
  monsters/MonsterDrop.cpp
  monsters/MonsterRandomArea.cpp
  monsters/MonsterSteering.cpp
  monsters/MonsterTemplates.cpp
  monsters/SlimeAI.cpp
  monsters/StompWarning.cpp
)
