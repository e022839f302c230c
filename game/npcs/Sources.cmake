list(APPEND QV_GAME_SOURCES
  npcs/Merchant.cpp
  npcs/ShopCellInput.cpp
  npcs/TavernMerchant.cpp
)
