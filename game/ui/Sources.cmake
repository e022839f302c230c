list(APPEND QV_GAME_SOURCES
  ui/ChatPanelClick.cpp
  ui/HudBuilder.cpp
  ui/KitArt.cpp
  ui/KitAssets.cpp
  ui/KitStyle.cpp
  ui/LocalCameraBinder.cpp
  ui/UILobby.cpp
  ui/UIChat.cpp
  ui/UIManager.cpp
  ui/UIMessage.cpp
  ui/UIPartyInvite.cpp
  ui/UIPlayerMenu.cpp
  ui/UIPlayerName.cpp
  ui/UIPlayerVisibility.cpp
  ui/UIRarityFrame.cpp
  ui/UIRoots.cpp
)
