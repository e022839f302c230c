list(APPEND QV_GAME_SOURCES
  data/ItemCatalogue.cpp
  data/ItemDatabase.cpp
)
