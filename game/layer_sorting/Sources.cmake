list(APPEND QV_GAME_SOURCES
  layer_sorting/CoverFader.cpp
  layer_sorting/EquipmentLayering.cpp
  layer_sorting/YSortRoot.cpp
)
