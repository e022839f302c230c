/*
 * Carries out the debug commands for gold and level on the server. Each command first offers
 * itself to ForwardCommand and stops if that took it; otherwise it asks DebugAllowed before it
 * touches the player. A level is set directly, while gold goes through a web request whose reply
 * holds the new total.
 */
#include "game/debug/PlayerDebugCommands.hpp"

#include "engine/core/World.hpp"
#include "engine/json/Json.hpp"
#include "engine/log/Log.hpp"
#include "engine/web/WorldWeb.hpp"

#include "net/core/NetworkConnection.hpp"

#include "game/dto/DebugAddGoldRequest.hpp"
#include "game/dto/DebugAddGoldResponse.hpp"
#include "game/network/BackendConfig.hpp"
#include "game/network/DebugSettings.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/player/PlayerStats.hpp"

#include <optional>

namespace game {
namespace {

constexpr const char* Tag = "debug";

/// Set on a World whose server must refuse the debug commands even in a development build.
struct DebugRefusal {};

}  // namespace

PlayerDebugCommands::PlayerDebugCommands() {
    RegisterCommand<&PlayerDebugCommands::CmdDebugAddGold>("CmdDebugAddGold");
    RegisterCommand<&PlayerDebugCommands::CmdDebugSetLevel>("CmdDebugSetLevel");
}

std::string PlayerDebugCommands::DebugGoldUrl() const { return BackendConfig::Of(GetWorld()).DebugAddGold(); }

bool PlayerDebugCommands::IsDevelopmentEnvironment(const engine::World& world) {
    // Looks with FindService, since Service would create the marker and thereby switch the
    // commands off. The marker has no content; its presence is the refusal.
    return engine::AppInfo::IsDevelopmentEnvironment && !world.FindService<DebugRefusal>();
}

void PlayerDebugCommands::RefuseInWorld(engine::World& world) { world.Service<DebugRefusal>(); }

// False also when ServerGuard fails, in which case the warning below is not written. The argument
// what names the command in that warning.
bool PlayerDebugCommands::DebugAllowed(std::string_view what) const {
    if (!ServerGuard("PlayerDebugCommands.DebugAllowed")) return false;
    if (IsDevelopmentEnvironment(GetWorld())) return true;
    const net::NetworkConnection* sender = CommandSender();
    engine::log::Warn(Tag, "[Debug] {0} abgelehnt (nur im Editor erlaubt). conn=connection({1})", what,
                      sender ? sender->ConnectionId() : 0);
    return false;
}

void PlayerDebugCommands::CmdDebugAddGold(std::int32_t amount) {
    if (ForwardCommand<&PlayerDebugCommands::CmdDebugAddGold>(amount)) return;
    // DebugAllowed stands first, so a refused command is logged even if its amount is invalid too.
    if (!DebugAllowed("gold") || amount <= 0) return;
    const auto* account = GetObject().Get<PlayerAccount>();
    if (!account) {
        engine::log::Error(Tag, "[DebugGold] PlayerAccount not found.");
        return;
    }
    // The user id is read now and passed by value, so the request keeps it while the routine
    // waits.
    StartCoroutine(DebugAddGoldRoutine(account->userId.Get(), amount));
}

void PlayerDebugCommands::CmdDebugSetLevel(std::int32_t newLevel) {
    if (ForwardCommand<&PlayerDebugCommands::CmdDebugSetLevel>(newLevel)) return;
    if (!DebugAllowed("level")) return;
    if (newLevel <= 0) {
        engine::log::Warn(Tag, "[DebugLevel] Invalid level: {0}", newLevel);
        return;
    }
    auto* stats = GetObject().Get<PlayerStats>();
    if (!stats) {
        engine::log::Error(Tag, "[DebugLevel] PlayerStats not found.");
        return;
    }
    stats->SetLevel(newLevel);
    engine::log::Info(Tag, "[DebugLevel] Level set to {0}", newLevel);
}

// Asks the backend to add the gold, waits without blocking, then takes over the result. Each
// failure logs its reason and ends the routine with the player's gold unchanged.
engine::Task PlayerDebugCommands::DebugAddGoldRoutine(std::int32_t userId, std::int32_t amount) {
    const std::string body = engine::json::ToJson(dto::DebugAddGoldRequest{.userId = userId, .amount = amount});
    const std::optional<std::string> key = DebugSettings::DebugKey();
    if (!key || key->empty()) {
        engine::log::Error(Tag, "[DebugGold] QUORVANE_DEBUG_KEY is not set!");
        co_return;
    }
    engine::log::Info(Tag, "[DebugGold] Sending request: userId={0}, amount={1}", userId, amount);
    engine::World& world = GetWorld();
    engine::web::WebRequestPtr request = engine::web::WebClientOf(world).PostJson(
        DebugGoldUrl(), body, {{"X-Debug-Key", *key}}, DebugGoldTimeoutSeconds);
    // The raw pointer stays valid during the wait because request lives in the coroutine's frame.
    const engine::web::WebRequest* pending = request.get();
    co_await engine::WaitUntil([pending] { return pending->IsDone(); });
    if (!request->IsSuccess()) {
        engine::log::Error(Tag, "[DebugGold] HTTP error: {0}", request->Status());
        engine::log::Error(Tag, "{}", request->Error());
        engine::log::Error(Tag, "{}", request->Body());
        co_return;
    }
    const auto reply = engine::json::FromJson<dto::DebugAddGoldResponse>(request->Body());
    if (!reply.HasRecord()) {
        engine::log::Error(Tag, "[DebugGold] Invalid backend response.");
        co_return;
    }
    // The account is looked up again, as it may have gone during the wait. The gold is replaced by
    // the backend's total and not added to: for an amount of 500 and a reply of 1700 it becomes
    // 1700.
    if (auto* account = GetObject().Get<PlayerAccount>()) account->SetGold(reply.record.gold);
    engine::log::Info(Tag, "[DebugGold] Added {0} gold. New gold: {1}", amount, reply.record.gold);
}

}  // namespace game
