list(APPEND QV_GAME_SOURCES
  combat/Health.cpp
  combat/TeamIdentity.cpp
)
