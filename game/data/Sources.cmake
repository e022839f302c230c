list(APPEND QV_GAME_SOURCES
  data/ItemArt.cpp
  data/ItemCatalogue.cpp
  data/ItemDatabase.cpp
)
