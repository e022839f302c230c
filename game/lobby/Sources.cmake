list(APPEND QV_GAME_SOURCES
  lobby/LegalLinks.cpp
  lobby/LobbyManager.cpp
  lobby/LobbyManagerMatchStart.cpp
  lobby/LobbyPlayer.cpp
  lobby/LobbyPlayerCosmetics.cpp
  lobby/LobbyPlayerMatch.cpp
  lobby/LobbyPlayerParty.cpp
  lobby/LobbySpawn.cpp
  lobby/NoticeBoard.cpp
  lobby/UILogin.cpp
  lobby/UIPlayerListRow.cpp
  lobby/UIReadyButton.cpp
)
