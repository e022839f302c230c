list(APPEND QV_GAME_SOURCES
  drop_loot/ChestFX.cpp
  drop_loot/Item.cpp
  drop_loot/LootGlow.cpp
  drop_loot/LootKit.cpp
  drop_loot/LootKitSprites.cpp
  drop_loot/LootTemplates.cpp
  drop_loot/MatchLoot.cpp
  drop_loot/NetworkChest.cpp
  drop_loot/NetworkItemDropper.cpp
  drop_loot/PickUpSystem.cpp
)
