list(APPEND QV_GAME_SOURCES
  visuals/BloodMoonOverlay.cpp
  visuals/BountyFX.cpp
  visuals/CloudShadowLayer.cpp
  visuals/FogOverlay.cpp
  visuals/LegendaryWeaponFX.cpp
  visuals/LightFlicker.cpp
  visuals/OverlaySprites.cpp
  visuals/SpriteFlipbook.cpp
  visuals/TavernProps.cpp
  visuals/WeatherManager.cpp
)
