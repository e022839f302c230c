# The build settings (backend address, server address, server key fingerprint) are compiled in
# from the CMake cache through a generated source.
configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.cpp.in ${CMAKE_CURRENT_BINARY_DIR}/network/BuildSettings.cpp @ONLY)
list(APPEND QV_GAME_SOURCES
  ${CMAKE_CURRENT_BINARY_DIR}/network/BuildSettings.cpp
  network/BackendConfig.cpp
  network/ClientSession.cpp
  network/CustomNetworkManager.cpp
  network/DebugSettings.cpp
  network/GameEncryption.cpp
  network/JwtAuthenticator.cpp
  network/LoginCache.cpp
  network/LoginManager.cpp
  network/NetworkSettings.cpp
  network/ReadWriters.cpp
  network/SaveThenLogout.cpp
)
