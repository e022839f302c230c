list(APPEND QV_GAME_SOURCES
  audio/AudioOutput.cpp
  audio/BuiltinSounds.cpp
  audio/Footsteps.cpp
  audio/GameAudio.cpp
  audio/GameSettings.cpp
  audio/SoundCache.cpp
  audio/SoundHelper.cpp
  audio/SoundSynth.cpp
)
