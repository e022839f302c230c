/*
 * Drives a game client from text commands and turns what its network state and screens would show
 * into JSON events. RunSession creates a Session, has it build the login and match objects and log
 * in, then alternates Observe with a timed world step until a quit command, the stop callback or
 * the deadline. Observe first runs newly appended command lines, then compares the world with
 * values remembered from earlier frames and reports differences. Chat lines, emotes, disconnects
 * and login screen calls are reported straight from callbacks instead. Begin must run before
 * Observe, which relies on the objects built there.
 */
#include "app/scripted_client/ScriptedSession.hpp"

#include "engine/console/DevConsole.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/log/Log.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"

#include "game/audio/MatchAtmosphere.hpp"
#include "game/chat/LocalPlayerChat.hpp"
#include "game/lobby/GameMode.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/network/ILoginView.hpp"
#include "game/network/LoginCache.hpp"
#include "game/network/LoginManager.hpp"
#include "game/player/NetworkEquipment.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/player/PlayerInventory.hpp"
#include "game/player/PlayerMove.hpp"
#include "game/ui/ScreenFader.hpp"
#include "game/ui/UIGameOver.hpp"
#include "game/ui/UILobby.hpp"
#include "game/ui/UIManager.hpp"
#include "game/ui/UIMatchCountdown.hpp"
#include "game/ui/UIMessage.hpp"
#include "game/ui/UIPartyInvite.hpp"

#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

namespace scripted {
namespace {

// The pause between two frames, not the length of a step: RunSession steps the world by the time
// that really passed, so a frame also includes the work done in it.
constexpr auto FrameLength = std::chrono::milliseconds(20);
constexpr const char* Tag = "client";

using Report = std::function<void(engine::json::Value)>;

/// The login screen of the scripted client: the typed name and password, and every panel
/// switch and message reported as an event.
class ReportingLoginView final : public engine::Component, public game::ILoginView {
public:
    explicit ReportingLoginView(Report report) : report(std::move(report)) {}

    [[nodiscard]] std::string NameText() const override { return name; }
    [[nodiscard]] std::string PasswordText() const override { return password; }
    void SetCredentials(const std::string& newName, const std::string& newPassword) override {
        name = newName;
        password = newPassword;
    }
    void ResetFields() override { SetCredentials(std::string(), std::string()); }
    // The event carries whatever the login cache holds at the moment of this call, so its fields
    // are as fresh as the cache and no fresher.
    void ShowConnecting() override {
        const game::LoginCache& cache = game::LoginCache::Of(GetWorld());
        report({{"event", "login"},
                {"userId", cache.cachedLogin.userId},
                {"playerName", cache.cachedLogin.playerName},
                {"wonMatches", cache.cachedLogin.wonMatches},
                {"gold", cache.cachedLogin.gold}});
    }
    void ShowMessage(const std::string& text) override { report({{"event", "message"}, {"text", text}}); }
    // Hiding a message produces no event, so a reader of the report learns when a text appeared
    // but not when it went away.
    void HideMessage() override {}
    void ShowLogin() override { report({{"event", "showLogin"}}); }
    void ShowLobby() override { report({{"event", "showLobby"}}); }

    [[nodiscard]] bool HasPassword() const { return !password.empty(); }

private:
    std::string name;
    std::string password;
    Report report;
};

/// New whole lines of a growing file.
class CommandFile {
public:
    explicit CommandFile(std::string path) : path(std::move(path)) {}

    // Reopens the file on each call and continues at the remembered offset. With "ready 1 0", a
    // newline and then "wa" in the file, the first call returns the nine-character line and moves
    // the offset to 10; "wa" waits there until its newline is written. A file that can't be opened
    // yields no lines and is tried again on the next call.
    std::vector<std::string> ReadNew() {
        std::vector<std::string> lines;
        if (path.empty()) return lines;
        std::ifstream file(path);
        file.seekg(static_cast<std::streamoff>(offset));
        std::string line;
        while (std::getline(file, line)) {
            // getline reaches the end of the file only when no newline closed the line. Leaving
            // before the offset moves makes the next call read the line again from its start.
            if (file.eof()) break;  // a line still being written
            // The extra one counts the newline that getline removed. Blank lines move the offset
            // too, although they are not returned.
            offset += line.size() + 1;
            if (!line.empty()) lines.push_back(line);
        }
        return lines;
    }

private:
    std::string path;
    // Byte position just after the last complete line read.
    std::size_t offset = 0;
};

// Keeps references to the world and the options, so both must outlive it. Its callbacks capture
// this and are subscribed under this as their key, which is how the destructor finds and removes
// them.
class Session {
public:
    Session(engine::World& world, SessionOptions& options)
        : world(world),
          options(options),
          commands(options.commandsPath) {}

    void Begin() {
        world.Build("LoginManager",
                    [this](engine::Object& object) {
                        view = &object.Add<ReportingLoginView>(options.report);
                        // The manager receives its view inside the build callback, so it already
                        // has one when Begin first steps the world.
                        object.Add<game::LoginManager>().uiLogin = view;
                    });
        // ReportLobby and ReportToast later look these two components up through their Instance
        // functions.
        world.Build("LobbyScreen", [](engine::Object& object) {
            object.Add<game::UILobby>();
            object.Add<game::UIMessage>();
        });
        BuildMatchScreens();
        // ReportConnection reports only connections that come up, so this callback is the source
        // of the event for losing one.
        Client().onDisconnected.Subscribe(this, [this] { options.report({{"event", "disconnected"}}); });
        // The view starts empty, as a login screen does; the name and password are typed now.
        world.Step(0.0);
        view->SetCredentials(options.name, options.password);
        Login().LoginAsClient();
    }

    // Callbacks left behind would run with a dangling this. Chats and the account belong to
    // players who may have gone already, so each handle is checked before it is used.
    ~Session() {
        Client().onDisconnected.Unsubscribe(this);
        for (auto& [netId, watched] : chats) {
            if (game::LocalPlayerChat* chat = watched.chat.Get()) UnwatchChat(*chat);
        }
        if (game::PlayerAccount* current = account.Get()) current->onAccountInitialized.Unsubscribe(this);
    }

    /// One frame's look at the commands and at what changed; false once asked to quit.
    bool Observe() {
        // Commands run before the reports, so a change they make at once shows up in the same
        // frame. A quit drops the lines after it and skips this frame's reports.
        for (const std::string& line : commands.ReadNew()) {
            if (!Run(line)) return false;
        }
        EndWalk();
        ReportConnection();
        // Must come before ReportAccount: a new player resets the account state here, and
        // ReportAccount then works on the new account instead of the previous one.
        ReportSpawn();
        ReportAccount();
        ReportLobby();
        ReportToast();
        ReportInvite();
        ReportItems();
        ReportMatch();
        WatchChats();
        return true;
    }

private:
    net::NetworkClient& Client() { return net::NetworkContext::Of(world).Client(); }
    // Dereferences the search result unchecked, so it may be called only after Begin has built the
    // login manager.
    game::LoginManager& Login() { return *world.FindFirst<game::LoginManager>(); }

    // Null while no local player exists, for example before the first spawn, or when the player's
    // object has no LobbyPlayer.
    game::LobbyPlayer* Own() {
        net::NetworkIdentity* local = Client().LocalPlayer();
        return local ? local->GetObject().Get<game::LobbyPlayer>() : nullptr;
    }

    // Compares the exact display name and returns the first match, so of two players with the same
    // name only the first one listed can be addressed.
    game::LobbyPlayer* Named(const std::string& name) {
        for (game::LobbyPlayer* player : game::LobbyPlayer::AllPlayers(world)) {
            if (player->DisplayName() == name) return player;
        }
        return nullptr;
    }

    // Returns false for quit alone. The branches are ordered: logout, state and console work
    // without a player, the test of own stops the rest, and the branches after it may therefore
    // dereference own.
    bool Run(const std::string& line) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        game::LobbyPlayer* own = Own();
        if (command == "quit") return false;
        if (command == "logout") {
            Login().OnLogoutButtonClicked();
        } else if (command == "state") {
            options.report({{"event", "state"},
                            {"connected", Client().IsConnected()},
                            {"reconnecting", Login().IsReconnecting()},
                            {"heartbeat", Login().IsHeartbeatRunning()},
                            {"hasPassword", !game::LoginCache::Of(world).sessionPass.empty()}});
        } else if (command == "console") {
            // Cuts the original line instead of reading words, so the spacing inside the console
            // command survives. A bare "console" passes an empty string.
            const std::size_t space = line.find(' ');
            RunConsoleLine(space == std::string::npos ? std::string() : line.substr(space + 1));
        } else if (!own) {
            engine::log::Warn(Tag, "command without a player command={}", command);
        } else if (command == "ready") {
            // Numbers missing from the line stay 0, so "ready 1" means ready in mode 0 and a bare
            // "ready" means not ready.
            int ready = 0;
            int mode = 0;
            words >> ready >> mode;
            own->CmdSetReady(ready != 0, static_cast<game::GameMode>(mode));
        } else if (command == "mode") {
            int mode = 0;
            words >> mode;
            own->CmdSetGameMode(static_cast<game::GameMode>(mode));
        } else if (command == "invite") {
            std::string name;
            words >> name;
            // A name that matches nobody sends no invitation and reports nothing.
            if (game::LobbyPlayer* target = Named(name)) own->CmdInviteToParty(target->NetId());
        } else if (command == "accept" || command == "decline") {
            if (auto* popup = game::UIPartyInvite::Instance(world))
                command == "accept" ? popup->Accept() : popup->Decline();
        } else if (command == "leave") {
            own->CmdLeaveParty();
        } else if (command == "walk") {
            float x = 0.0f;
            float y = 0.0f;
            double seconds = 0.0;
            words >> x >> y >> seconds;
            BeginWalk(x, y, seconds);
        } else if (command == "where") {
            std::string name;
            words >> name;
            ReportWhere(name);
        } else if (command == "return") {
            ReturnToLobby(*own);
        } else if (command == "say" || command == "emote" || command == "typing") {
            RunChatCommand(command, line);
        } else {
            // Unknown commands end up here as well; RunItemCommand matches none of them and they
            // have no effect.
            RunItemCommand(command, words, own->GetObject());
        }
        return true;
    }

    // "walk X Y SECONDS": holds the movement keys of the signs of X and Y (D or A, W or S), as a
    // player would, for that long of game time.
    void BeginWalk(float x, float y, double seconds) {
        using engine::input::KeyCode;
        auto& input = world.Service<engine::input::Input>();
        // Releases the keys of a walk still under way, so that none stays pressed beside the new
        // ones. The interrupted walk gets no "walked" event, because only EndWalk reports one.
        EndWalkNow();
        // Only the signs count: "walk -0.5 3 2" holds A and W for two seconds, just as "walk -1 1
        // 2" would. A zero presses no key for its axis.
        if (x != 0.0f) walkKeys.push_back(x > 0.0f ? KeyCode::D : KeyCode::A);
        if (y != 0.0f) walkKeys.push_back(y > 0.0f ? KeyCode::W : KeyCode::S);
        for (const KeyCode key : walkKeys) input.PressKey(key);
        // Game time moves only in world steps. A two-second walk begun at time 10 ends in the
        // first Observe that finds the time at 12 or later.
        walkUntil = world.GetTime().time + seconds;
    }

    void EndWalk() {
        // No held keys means no walk, which keeps "walked" from repeating on every later frame. It
        // also means that "walk 0 0 5" never reports an end.
        if (walkKeys.empty() || world.GetTime().time < walkUntil) return;
        EndWalkNow();
        options.report({{"event", "walked"}});
    }

    void EndWalkNow() {
        auto& input = world.Service<engine::input::Input>();
        for (const engine::input::KeyCode key : walkKeys) input.ReleaseKey(key);
        // Clearing the list marks the walk as over and keeps these keys from being released again
        // by a later call.
        walkKeys.clear();
    }

    /// Where this client sees a player, and which way it faces.
    void ReportWhere(const std::string& name) {
        const game::LobbyPlayer* player = Named(name);
        // An unknown name and a player without a PlayerMove both lead to the same answer, with
        // found set to false.
        const auto* move = player ? player->GetObject().Get<game::PlayerMove>() : nullptr;
        if (!move) {
            options.report({{"event", "where"}, {"name", name}, {"found", false}});
            return;
        }
        const engine::Vec3 position = player->GetObject().Position();
        options.report({{"event", "where"},
                        {"name", name},
                        {"found", true},
                        {"x", position.x},
                        {"y", position.y},
                        {"facingRight", move->facingRight.Get()}});
    }

    /// "console LINE": the line as typed into the developer console, whose replies go to the log.
    void RunConsoleLine(const std::string& typed) {
        engine::console::DevConsole* console = engine::console::DevConsole::Find(world);
        // False both when the world has no console and when the console did not accept the line.
        const bool ran = console && console->Execute(typed);
        options.report({{"event", "console"}, {"line", typed}, {"ran", ran}});
    }

    /// "return": the end screen's lobby button, or the bare command when no end screen is shown.
    void ReturnToLobby(game::LobbyPlayer& own) {
        if (gameOver && gameOver->IsShowing()) {
            gameOver->LeaveToLobby();
        } else {
            own.CmdReturnToLobby();
        }
    }

    /// The screens a match drives, without drawing: menus, fader, alive counter, end screen.
    void BuildMatchScreens() {
        // The handles saved in this callback are what ReportMatch and ReturnToLobby read later.
        world.Build("MatchScreens", [this](engine::Object& object) {
            engine::Object& fade = world.CreateObject("Fade", &object);
            auto& fader = object.Add<game::ScreenFader>();
            fader.fadeImage = fade.Add<engine::ui::Image>();
            matchMenu = world.CreateObject("MatchMenu", &object);
            // Starts inactive because ReportMatch takes an active menu as one of the signs of
            // being in a match.
            matchMenu->SetActive(false);
            auto& hud = object.Add<game::UIManager>();
            hud.matchMenu = matchMenu;
            // The alive counter is never drawn here; ReportMatch reads its text as the value a
            // player would see.
            aliveText = world.CreateObject("AliveCount", &object).Add<engine::ui::Text>();
            hud.matchAlivePlayersText = aliveText;
            engine::Object& endScreen = world.CreateObject("GameOver", &object);
            gameOver = endScreen.Add<game::UIGameOver>();
            gameOver->panel = world.CreateObject("Panel", &endScreen);
            gameOver->panel->SetActive(false);
            object.Add<game::MatchAtmosphere>();
        });
    }

    /// What the match calls changed: the switch between lobby and arena, the countdown, the alive
    /// counter and the end screen's result.
    void ReportMatch() {
        const game::LobbyPlayer* own = Own();
        // Both the player's own state and the shown menu must agree. While the player is in a
        // match but the menu is still inactive, no transition is reported yet.
        const bool inMatch = own && own->IsInMatch() && matchMenu && matchMenu->IsActiveSelf();
        if (inMatch != wasInMatch) {
            wasInMatch = inMatch;
            options.report({{"event", "transition"},
                            {"inMatch", inMatch},
                            {"matchId", own ? own->currentMatchId.Get() : -1}});
        }
        const double goTime = game::UIMatchCountdown::GoTime(world);
        // The remembered value starts as NoCountdown, so nothing is reported until a countdown is
        // set. A return to NoCountdown is a change as well and is reported with that value.
        if (goTime != lastGoTime) {
            lastGoTime = goTime;
            options.report({{"event", "countdown"}, {"goTime", goTime}});
        }
        const std::string alive = aliveText ? aliveText->text : std::string();
        // An emptied counter is remembered but not reported, so the same text counts as new when
        // it comes back.
        if (alive != lastAlive) {
            lastAlive = alive;
            if (!alive.empty()) options.report({{"event", "alive"}, {"text", alive}});
        }
        const bool resultShown = gameOver && gameOver->HasResult();
        // Reports only the step from no result to a result. The flag follows the end screen back
        // to false, which lets the next match report its own.
        if (resultShown && !wasResultShown) {
            // The killer is optional; without one, killedBy is sent as an empty string so that the
            // field is always present.
            const game::MatchResult& result = gameOver->Result();
            options.report({{"event", "result"},
                            {"won", result.won},
                            {"goldReward", result.goldReward},
                            {"placement", result.placement},
                            {"totalPlayers", result.totalPlayers},
                            {"kills", result.kills},
                            {"killedBy", result.killedBy.value_or("")}});
        }
        wasResultShown = resultShown;
    }

    // Chat: "say TEXT" (the rest of the line as typed), "emote INDEX", "typing 1" or "typing 0".
    void RunChatCommand(const std::string& command, const std::string& line) {
        game::LocalPlayerChat* chat = game::LocalPlayerChat::LocalInstance(world);
        if (!chat) {
            engine::log::Warn(Tag, "chat command without a chat component command={}", command);
            return;
        }
        // Skips exactly one separator, so further spaces belong to the text: "say", two spaces and
        // "hi" sends " hi". A bare "say" sends an empty text.
        const std::string rest = line.size() > command.size() ? line.substr(command.size() + 1) : std::string();
        if (command == "say") {
            chat->CmdSendChatMessage(rest);
        } else if (command == "emote") {
            int index = 0;
            std::istringstream(rest) >> index;
            chat->CmdEmote(static_cast<std::uint8_t>(index));
        } else {
            // Only a rest of exactly "1" turns the flag on; anything else, a missing value
            // included, turns it off.
            chat->CmdSetTyping(rest == "1");
        }
    }

    /// Every player's chat as this client shows it: lines, system lines and emotes as they come,
    /// and the typing flag on change. Players are watched from the frame they appear.
    void WatchChats() {
        // Entries of vanished chats go first, so a later chat with the same net id counts as new
        // and gets its own subscriptions.
        std::erase_if(chats, [](const auto& entry) { return !entry.second.chat; });
        for (game::LocalPlayerChat* chat : world.FindAll<game::LocalPlayerChat>()) {
            // Inserts only when the net id is unknown and leaves an existing entry as it was. The
            // typing flag at first sight becomes the baseline and is not reported as a change.
            auto [entry, isNew] = chats.try_emplace(chat->NetId(), WatchedChat{chat, chat->isTyping.Get()});
            if (isNew) {
                WatchChat(*chat);
            } else if (entry->second.isTyping != chat->isTyping.Get()) {
                entry->second.isTyping = chat->isTyping.Get();
                options.report({{"event", "typing"}, {"name", SpeakerName(*chat)}, {"typing", entry->second.isTyping}});
            }
        }
    }

    void WatchChat(game::LocalPlayerChat& chat) {
        game::LocalPlayerChat* watched = &chat;
        chat.OnLineShown.Subscribe(this, [this](const std::string& speaker, const std::string& text) {
            options.report({{"event", "chat"}, {"name", speaker}, {"text", text}});
        });
        chat.OnSystemLineShown.Subscribe(this, [this](const std::string& text) {
            options.report({{"event", "system"}, {"text", text}});
        });
        // The emote callback receives just an index, so the chat is captured to look up the
        // speaker. The pointer stays usable because the subscription belongs to that same chat.
        chat.OnEmoteShown.Subscribe(this, [this, watched](std::uint8_t index) {
            options.report({{"event", "emote"}, {"name", SpeakerName(*watched)}, {"index", index}});
        });
    }

    // Must remove each subscription WatchChat makes; one added there needs its counterpart here.
    void UnwatchChat(game::LocalPlayerChat& chat) {
        chat.OnLineShown.Unsubscribe(this);
        chat.OnSystemLineShown.Unsubscribe(this);
        chat.OnEmoteShown.Unsubscribe(this);
    }

    // The name comes from the account on the same object and is empty when there is none.
    static std::string SpeakerName(const game::LocalPlayerChat& chat) {
        const auto* speaker = chat.GetObject().Get<game::PlayerAccount>();
        return speaker ? speaker->playerName.Get() : std::string();
    }

    // Bag and equipment: "swap A B", "equip ITEM", "unequip TYPE".
    static void RunItemCommand(const std::string& command, std::istringstream& words, engine::Object& player) {
        auto* bag = player.Get<game::PlayerInventory>();
        auto* equipment = player.Get<game::NetworkEquipment>();
        int first = 0;
        int second = 0;
        // Reads both numbers whatever the command; equip and unequip use the first alone. Missing
        // numbers stay 0.
        words >> first >> second;
        if (command == "swap" && bag) bag->CmdSwapItems(first, second);
        if (command == "equip" && equipment) equipment->CmdEquip(first);
        if (command == "unequip" && equipment) equipment->CmdUnequip(static_cast<game::EquipmentType>(first));
    }

    /// The bag once it arrived, with the worn ids (weapon, shield, armor, boots, helmet), on change.
    void ReportItems() {
        const net::NetworkIdentity* local = Client().LocalPlayer();
        const auto* bag = local ? local->GetObject().Get<game::PlayerInventory>() : nullptr;
        const auto* equipment = local ? local->GetObject().Get<game::NetworkEquipment>() : nullptr;
        // Leaves lastItems untouched while there is no player or the bag has not arrived. A
        // respawned player with the same bag and equipment therefore causes no new event.
        if (!bag || !equipment || !bag->IsInventoryReady()) return;
        engine::json::Value slots = engine::json::Value::array();
        // Slots keep their order, so swapping two different items counts as a change although the
        // contents stay the same.
        for (const game::InventoryItem& slot : bag->InventoryData().GetList())
            slots.push_back({slot.itemID, slot.quantity});
        const engine::json::Value worn = {equipment->weaponID.Get(), equipment->shieldID.Get(),
                                          equipment->armorID.Get(), equipment->bootsID.Get(),
                                          equipment->helmetID.Get()};
        engine::json::Value items = {{"bag", slots}, {"equipment", worn}};
        // Bag and equipment are compared as one value, so a change in either reports both.
        if (items == lastItems) return;
        lastItems = items;
        options.report({{"event", "items"}, {"bag", slots}, {"equipment", worn}});
    }

    /// Each time the connection comes up and each time the server accepts the token.
    void ReportConnection() {
        net::NetworkClient& client = Client();
        if (client.IsConnected() && !wasConnected) options.report({{"event", "connected"}});
        if (client.isAuthenticated && !wasAuthenticated) options.report({{"event", "authenticated"}});
        // Stored after the comparisons and also when false, so that a connection which drops and
        // returns is reported again.
        wasConnected = client.IsConnected();
        wasAuthenticated = client.isAuthenticated;
    }

    void ReportSpawn() {
        net::NetworkIdentity* local = Client().LocalPlayer();
        // Zero stands for no local player.
        const std::uint32_t netId = local ? local->NetId() : 0;
        if (netId == spawnedNetId) return;
        // Remembered even when it is zero. A player seen leaving and then returning with net id 7
        // goes from 7 to 0 to 7 and is reported as spawned twice.
        spawnedNetId = netId;
        if (netId == 0) return;
        const engine::Vec3 position = local->GetObject().Position();
        options.report({{"event", "spawned"}, {"netId", netId}, {"x", position.x}, {"y", position.y}});
        WatchAccount(local->GetObject().Get<game::PlayerAccount>());
    }

    /// The new player's account is reported once the server has filled it in.
    void WatchAccount(game::PlayerAccount* spawned) {
        account = spawned;
        // Both flags describe one account, so they start over here; otherwise the new player would
        // inherit the old one's notification and its account event would be skipped.
        isAccountNotified = false;
        hasReportedAccount = false;
        if (spawned) spawned->onAccountInitialized.Subscribe(this, [this] { isAccountNotified = true; });
    }

    /// The account once the server has filled it in, then each change of its gold.
    void ReportAccount() {
        const game::PlayerAccount* current = account.Get();
        // Waits for the notification as well as the account's own state, and stops quietly once
        // the account's object is gone.
        if (!current || !isAccountNotified || !current->IsInitialized()) return;
        if (hasReportedAccount) {
            if (current->gold.Get() != reportedGold) {
                reportedGold = current->gold.Get();
                options.report({{"event", "gold"}, {"gold", reportedGold}});
            }
            return;
        }
        hasReportedAccount = true;
        // Sets the baseline for later gold events: an account reported with 100 gold stays silent
        // until the amount differs, then a change to 150 reports 150.
        reportedGold = current->gold.Get();
        options.report({{"event", "account"},
                        {"userId", current->userId.Get()},
                        {"playerName", current->playerName.Get()},
                        {"wonMatches", current->wonMatches.Get()},
                        {"gold", current->gold.Get()}});
    }

    void ReportLobby() {
        game::UILobby* lobby = game::UILobby::Instance(world);
        if (!lobby) return;
        // Refreshes the rows before they are read, so the comparison below works on the current
        // players.
        lobby->UpdatePlayerList();
        engine::json::Value players = engine::json::Value::array();
        for (const game::UILobby::Row& row : lobby->Rows()) {
            players.push_back({{"netId", row.netId},
                               {"name", row.name},
                               {"ready", row.isReady},
                               {"mode", static_cast<int>(row.mode)},
                               {"partner", row.hasPartner}});
        }
        // Compares the whole list, so one changed row or a new order reports all rows again.
        if (players == lastPlayers) return;
        lastPlayers = players;
        options.report({{"event", "lobby"}, {"players", players}});
    }

    void ReportToast() {
        const game::UIMessage* toast = game::UIMessage::Instance(world);
        const std::string text = toast && toast->IsShown() ? toast->ShownText() : std::string();
        // Repeating the same text without a hidden frame between gives one event. Once hidden, the
        // remembered text becomes empty and the same toast is reported anew.
        if (text == lastToast) return;
        lastToast = text;
        if (!text.empty()) options.report({{"event", "toast"}, {"text", text}});
    }

    void ReportInvite() {
        const game::UIPartyInvite* popup = game::UIPartyInvite::Instance(world);
        const std::string text = popup && popup->IsShown() ? popup->Text() : std::string();
        if (text == lastInvite) return;
        lastInvite = text;
        // A text that is not empty can only have come from an existing popup, so the pointer needs
        // no second check.
        if (!text.empty()) options.report({{"event", "invite"}, {"text", text}, {"netId", popup->InviterNetId()}});
    }

    engine::World& world;
    SessionOptions& options;
    ReportingLoginView* view = nullptr;
    CommandFile commands;
    bool wasConnected = false;
    bool wasAuthenticated = false;
    std::uint32_t spawnedNetId = 0;
    // A handle, since the player's object can vanish between frames; Get then returns null.
    engine::Handle<game::PlayerAccount> account;
    bool isAccountNotified = false;
    bool hasReportedAccount = false;
    std::int32_t reportedGold = 0;
    engine::json::Value lastPlayers;
    std::string lastToast;
    std::string lastInvite;
    engine::json::Value lastItems;
    std::vector<engine::input::KeyCode> walkKeys;
    double walkUntil = 0.0;
    engine::Handle<engine::Object> matchMenu;
    engine::Handle<engine::ui::Text> aliveText;
    engine::Handle<game::UIGameOver> gameOver;
    bool wasInMatch = false;
    double lastGoTime = game::UIMatchCountdown::NoCountdown;
    std::string lastAlive;
    bool wasResultShown = false;
    struct WatchedChat {
        engine::Handle<game::LocalPlayerChat> chat;
        bool isTyping = false;
    };
    // Keyed by net id; WatchChats adds and removes the entries, and the destructor unsubscribes
    // from those still alive.
    std::map<std::uint32_t, WatchedChat> chats;
};

}  // namespace

// The options are this function's own copy and the session refers to them; as a local variable,
// the session is destroyed first. The result is 0 whichever way the loop ends.
int RunSession(engine::World& world, SessionOptions options) {
    Session session(world, options);
    session.Begin();
    // Taken after Begin, so the time spent on setting up and logging in does not enter the first
    // step.
    auto previous = std::chrono::steady_clock::now();
    while (!options.shouldStop() && std::chrono::steady_clock::now() < options.deadline) {
        if (!session.Observe()) break;
        std::this_thread::sleep_for(FrameLength);
        const auto now = std::chrono::steady_clock::now();
        // Steps by measured time: a 20 ms pause plus 5 ms of work advances the world by 0.025
        // seconds, which keeps game time in line with the deadline's clock.
        world.Step(std::chrono::duration<double>(now - previous).count());
        previous = now;
    }
    // Sent after a quit, a stop and a passed deadline alike, while the session is still
    // subscribed.
    options.report({{"event", "exit"}});
    return 0;
}

}  // namespace scripted
