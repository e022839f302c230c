list(APPEND QV_GAME_SOURCES
  drop_loot/LootKit.cpp
)
