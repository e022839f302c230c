/*
 * Prepares a world without building anything in it: settings are changed at once, the rest is
 * stored in the world to run or be looked up later. The start-up hooks fall into two stages around
 * the first scene, one for what the scene's objects need while they are built and one for what
 * needs the scene to stand. Templates are registered by name, and the lobby scene, which also
 * builds the arenas, is registered as a function that gets the run's options.
 */
#include "game/scenes/Bootstrap.hpp"

#include "engine/core/World.hpp"

#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkManager.hpp"

#include "game/audio/EventSounds.hpp"
#include "game/audio/GameAudio.hpp"
#include "game/audio/MatchAtmosphere.hpp"
#include "game/audio/MonsterSounds.hpp"
#include "game/audio/TavernAmbience.hpp"
#include "game/combat/ProjectileTemplates.hpp"
#include "game/debug/DebugConsoleManager.hpp"
#include "game/drop_loot/LootKitSprites.hpp"
#include "game/drop_loot/LootTemplates.hpp"
#include "game/input/TouchControls.hpp"
#include "game/lobby/NoticeBoard.hpp"
#include "game/match/MatchTemplates.hpp"
#include "game/monsters/MonsterTemplates.hpp"
#include "game/network/BackendConfig.hpp"
#include "game/network/NetworkSettings.hpp"
#include "game/network/ReadWriters.hpp"
#include "game/placeables/PlaceableTemplates.hpp"
#include "game/player/PlayerTemplate.hpp"
#include "game/popups/LevelPopup.hpp"
#include "game/scenes/LobbySceneBuilder.hpp"
#include "game/ui/AndroidCutout.hpp"
#include "game/ui/KeyboardAvoider.hpp"
#include "game/ui/LoadingScreen.hpp"
#include "game/ui/LobbyLayout.hpp"
#include "game/ui/MobileSetup.hpp"
#include "game/ui/OnboardingHints.hpp"
#include "game/ui/PerfOverlay.hpp"
#include "game/ui/RangeRing.hpp"
#include "game/ui/ScreenFader.hpp"
#include "game/ui/UICombatIndicators.hpp"
#include "game/ui/UIFriendsWindow.hpp"
#include "game/ui/UISkillBar.hpp"
#include "game/ui/UIInventoryDrawer.hpp"
#include "game/ui/UIMusicSelector.hpp"
#include "game/ui/UIUpdateCheck.hpp"
#include "game/visuals/CloudShadowLayer.hpp"

namespace game {
namespace {

// An option that is not given leaves its setting as it is: with only serverAddress set, the
// backend address, fingerprint and key file keep their values. The port and the transport are not
// handled here; the lobby scene takes them straight from the options.
void ApplyOverrides(engine::World& world, const GameOptions& options) {
    if (options.backendUrl) BackendConfig::Of(world).SetBaseUrl(*options.backendUrl);
    NetworkSettings& settings = NetworkSettings::Of(world);
    if (options.serverAddress) settings.serverAddress = *options.serverAddress;
    if (options.serverKeyFingerprint) settings.serverKeyFingerprint = *options.serverKeyFingerprint;
    if (options.keyFilePath) settings.keyFilePath = *options.keyFilePath;
}

}  // namespace

void Bootstrap(engine::World& world, const GameOptions& options) {
    // Runs before the first scene is built, since the lobby scene copies serverAddress into the
    // network manager; a later change would not reach that copy.
    ApplyOverrides(world, options);
    // The scene already holds networked objects, so the readers and writers are entered before it.
    // The hook uses the world it is handed and captures nothing.
    world.AddStartupHook(engine::StartupStage::BeforeFirstScene,
                         [](engine::World& target) { InitReadWriters(net::NetworkContext::Of(target).wireTypes); });
    world.AddStartupHook(engine::StartupStage::BeforeFirstScene, &ScreenFader::ResetStatics);
    // The arenas' own chests are built with the first scene and take their sprites then.
    world.AddStartupHook(engine::StartupStage::BeforeFirstScene, &LootKitSprites::Boot);
    world.AddStartupHook(engine::StartupStage::BeforeFirstScene, &AndroidCutout::Apply);
    world.AddStartupHook(engine::StartupStage::AfterFirstScene, &GameAudio::Boot);
    world.AddStartupHook(engine::StartupStage::AfterFirstScene, &EventSounds::Boot);
    world.AddStartupHook(engine::StartupStage::AfterFirstScene, &MonsterSounds::Boot);
    // Needs the finished scene: the ambience looks for the fireplace by the object name the lobby
    // builder gives it.
    world.AddStartupHook(engine::StartupStage::AfterFirstScene, &TavernAmbience::Boot);
    world.AddStartupHook(engine::StartupStage::AfterFirstScene, &LoadingScreen::Boot);
    world.AddStartupHook(engine::StartupStage::AfterFirstScene, &OnboardingHints::Boot);
    world.AddStartupHook(engine::StartupStage::AfterFirstScene, &TouchControls::Boot);
    world.AddStartupHook(engine::StartupStage::AfterFirstScene, &MobileSetup::Boot);
    world.AddStartupHook(engine::StartupStage::AfterFirstScene, &KeyboardAvoider::Boot);
    world.AddStartupHook(engine::StartupStage::AfterFirstScene, &MatchAtmosphere::Boot);
    world.AddStartupHook(engine::StartupStage::AfterFirstScene, &RangeRing::Boot);
    world.AddStartupHook(engine::StartupStage::AfterFirstScene, &UIInventoryDrawer::Boot);
    world.AddStartupHook(engine::StartupStage::AfterFirstScene, &UICombatIndicators::Boot);
    world.AddStartupHook(engine::StartupStage::AfterFirstScene, &UISkillBar::Boot);
    world.AddStartupHook(engine::StartupStage::AfterFirstScene, &PerfOverlay::Boot);
    world.AddStartupHook(engine::StartupStage::AfterFirstScene, &UIMusicSelector::Boot);
    world.AddStartupHook(engine::StartupStage::AfterFirstScene, &UIFriendsWindow::Boot);
    world.AddStartupHook(engine::StartupStage::AfterFirstScene, &NoticeBoard::Boot);
    world.AddStartupHook(engine::StartupStage::AfterFirstScene, &LobbyLayout::Boot);
    world.AddStartupHook(engine::StartupStage::AfterFirstScene, &UIUpdateCheck::Boot);  // phones only
    // Last of the hooks after the first scene.
    world.AddStartupHook(engine::StartupStage::AfterFirstScene, &DebugConsoleManager::DisableInRelease);
    // The network manager refers to the player by this same name, so the name and the registration
    // belong together.
    net::RegisterNetworkTemplate(world, PlayerTemplate::Name, &PlayerTemplate::Build);
    // The game manager holds platforms, monsters and chests only as names, so their templates have
    // to be registered before it makes objects from them.
    ProjectileTemplates::Register(world);
    LootTemplates::Register(world);
    MatchTemplates::Register(world);
    MonsterTemplates::Register(world);
    PlaceableTemplates::Register(world);
    LevelPopup::Register(world);
    CloudShadowLayer::Register(world);
    // The function runs after Bootstrap has returned, so it holds its own copy of the options; a
    // reference could point to an object that is gone by then.
    world.RegisterScene(LobbySceneBuilder::SceneName,
                        [options](engine::World& target) { LobbySceneBuilder::Build(target, options); });
}

}  // namespace game
