list(APPEND QV_GAME_SOURCES
  chat/ChatModeration.cpp
  chat/EmoteBubble.cpp
  chat/Emotes.cpp
  chat/LocalPlayerChat.cpp
  chat/UIPlayerChatBubble.cpp
  chat/UISpeechBubble.cpp
)
