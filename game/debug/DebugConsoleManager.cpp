/*
 * Connects the developer console to the debug commands of the local player. Start registers the
 * two console commands, whose handlers check the number and call the matching command on the
 * player's PlayerDebugCommands. The effect itself happens there, so the log lines here speak of a
 * request.
 */
#include "game/debug/DebugConsoleManager.hpp"

#include "engine/console/DevConsole.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"

#include "game/debug/PlayerDebugCommands.hpp"

#include <variant>

namespace game {
namespace {

constexpr const char* Tag = "debug";

using engine::console::ConsoleArguments;
using engine::console::ParameterType;

// The local player's debug commands, or none with the error line that says what was missing.
PlayerDebugCommands* LocalDebugCommands(engine::World& world, const char* missingCommandsText) {
    const net::NetworkIdentity* local = net::NetworkContext::Of(world).Client().LocalPlayer();
    if (!local) {
        engine::log::Error(Tag, "[Debug] Local player not found.");
        return nullptr;
    }
    auto* commands = local->GetObject().Get<PlayerDebugCommands>();
    // The text is passed as an argument rather than as the format, so braces in it would not be
    // interpreted.
    if (!commands) engine::log::Error(Tag, "{0}", missingCommandsText);
    return commands;
}

}  // namespace

void DebugConsoleManager::Start() {
    // A console on the same object is preferred to any other in the World. Without one, no command
    // is registered.
    engine::console::DevConsole* console = GetObject().Get<engine::console::DevConsole>();
    if (!console) console = engine::console::DevConsole::Find(GetWorld());
    if (!console) return;
    console->RegisterCommand({"gold", GoldDescription, {{"amount", ParameterType::Integer}},
                              [this](const ConsoleArguments& arguments) {
                                  // std::get throws if the argument holds another type, so it must
                                  // match the ParameterType::Integer declared above. Typing "gold
                                  // 500" ends in AddGold(500).
                                  AddGold(std::get<std::int32_t>(arguments.front()));
                              }});
    console->RegisterCommand({"level", LevelDescription, {{"level", ParameterType::Integer}},
                              [this](const ConsoleArguments& arguments) {
                                  SetLevel(std::get<std::int32_t>(arguments.front()));
                              }});
}

void DebugConsoleManager::DisableInRelease(engine::World& world) {
    // Either flag alone is enough to keep the consoles.
    if (engine::AppInfo::IsDevelopmentEnvironment || engine::AppInfo::IsDevelopmentBuild) return;
    for (engine::console::DevConsole* console : world.FindAll<engine::console::DevConsole>(true))
        world.Destroy(console->GetObject());
}

void DebugConsoleManager::AddGold(std::int32_t amount) {
    // Refuses 0 and negative amounts before the player is looked up, so the user gets the reason
    // at once. The command checks the amount again, but drops it without a message.
    if (amount <= 0) {
        engine::log::Error(Tag, "[Debug] Gold amount must be greater than 0.");
        return;
    }
    auto* commands = LocalDebugCommands(GetWorld(), "[Debug] PlayerDebugCommands not found on local player.");
    if (!commands) return;
    commands->CmdDebugAddGold(amount);
    engine::log::Info(Tag, "[Debug] Requested +{0} gold.", amount);
}

void DebugConsoleManager::SetLevel(std::int32_t level) {
    if (level <= 0) {
        engine::log::Error(Tag, "[Debug] Level must be greater than 0.");
        return;
    }
    auto* commands = LocalDebugCommands(GetWorld(), "[Debug] PlayerDebugCommands not found.");
    if (!commands) return;
    commands->CmdDebugSetLevel(level);
    engine::log::Info(Tag, "[Debug] Requested level {0}.", level);
}

}  // namespace game
