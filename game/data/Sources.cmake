list(APPEND QV_GAME_SOURCES
  data/GameAssets.cpp
  data/ItemArt.cpp
  data/ItemCatalogue.cpp
  data/ItemDatabase.cpp
)
