list(APPEND QV_GAME_SOURCES
  audio/AmbienceArt.cpp
  audio/ArenaAmbience.cpp
  audio/AudioOutput.cpp
  audio/BuiltinSounds.cpp
  audio/EndingMusic.cpp
  audio/EventSounds.cpp
  audio/Footsteps.cpp
  audio/GameAudio.cpp
  audio/GameSettings.cpp
  audio/MatchAtmosphere.cpp
  audio/MonsterSounds.cpp
  audio/SoundCache.cpp
  audio/SoundHelper.cpp
  audio/SoundSynth.cpp
  audio/TavernAmbience.cpp
  audio/TavernSongs.cpp
)
