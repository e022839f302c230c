list(APPEND QV_GAME_SOURCES
  placeables/Healer.cpp
  placeables/Placeable.cpp
  placeables/PlaceableTemplates.cpp
  placeables/Turret.cpp
)
