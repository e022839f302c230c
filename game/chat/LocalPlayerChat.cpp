/*
 * Moves chat lines, emotes and the typing flag from one player's client through the server to the
 * other clients. Each networked method first calls its Forward function and returns if the call
 * was passed on; the rest of its body is the work of the receiving side. On the server a line
 * passes CleanLine, AdmitLine and the moderation filter before RpcReceiveMessage spreads it. On a
 * client the block list is asked first, then the overlay, the bubble and the events get the line.
 */
#include "game/chat/LocalPlayerChat.hpp"

#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "engine/strings/Utf8.hpp"
#include "engine/strings/WhiteSpace.hpp"
#include "engine/text/RichText.hpp"

#include "net/core/NetworkConnection.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/chat/ChatModeration.hpp"
#include "game/chat/Emotes.hpp"
#include "game/chat/UIPlayerChatBubble.hpp"
#include "game/chat/UISpeechBubble.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/ui/UIChat.hpp"

#include <algorithm>
#include <cctype>

namespace game {
namespace {

// Must stay lower case: FindNoParseClose lowers the searched text but not this tag.
constexpr std::string_view NoParseClose = "</noparse>";

/// The World's own chat component.
struct LocalChatSlot {
    engine::Handle<LocalPlayerChat> chat;
};

/// Where a closing no-parse tag starts, in any ASCII letter case as the rich-text parser reads it.
std::size_t FindNoParseClose(std::string_view text) {
    // The cast matters because std::tolower is undefined for negative values, which the bytes of
    // non-ASCII UTF-8 text can be where char is signed.
    const auto same = [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; };
    const auto found = std::search(text.begin(), text.end(), NoParseClose.begin(), NoParseClose.end(), same);
    return found == text.end() ? std::string::npos : static_cast<std::size_t>(found - text.begin());
}

/// The text without any closing no-parse tag; removing one can join the pieces around it into a
/// new one, so this repeats until none is left.
std::string WithoutNoParseClose(std::string_view msg) {
    std::string text(msg);
    // With "</nop</noparse>arse>" the first pass removes the inner tag and leaves "</noparse>",
    // which the second pass removes too. Each pass shortens the text, so the loop ends.
    for (std::size_t found = FindNoParseClose(text); found != std::string::npos; found = FindNoParseClose(text)) {
        text.erase(found, NoParseClose.size());
    }
    return text;
}

}  // namespace

LocalPlayerChat::LocalPlayerChat() {
    RegisterCommand<&LocalPlayerChat::CmdSendChatMessage>("CmdSendChatMessage");
    RegisterCommand<&LocalPlayerChat::CmdEmote>("CmdEmote");
    RegisterCommand<&LocalPlayerChat::CmdSetTyping>("CmdSetTyping");
    RegisterRpc<&LocalPlayerChat::RpcReceiveMessage>("RpcReceiveMessage");
    RegisterRpc<&LocalPlayerChat::RpcEmote>("RpcEmote");
    RegisterTarget<&LocalPlayerChat::TargetSystemMessage>("TargetSystemMessage");
}

// Gives null until a local player has started in this World, and again after that player's client
// side has stopped.
LocalPlayerChat* LocalPlayerChat::LocalInstance(const engine::World& world) {
    const LocalChatSlot* slot = world.FindService<LocalChatSlot>();
    return slot ? slot->chat.Get() : nullptr;
}

void LocalPlayerChat::Awake() {
    playerAccount = GetObject().Get<PlayerAccount>();
    chatBubbleUI = GetObject().GetInChildren<UIPlayerChatBubble>(true);
    speechBubble = GetObject().GetInChildren<UISpeechBubble>(true);
}

// Applies the typing value present at the start, so the indicator does not have to wait for a
// change.
void LocalPlayerChat::OnStartClient() { UpdateSpeechBubble(); }

void LocalPlayerChat::OnStartLocalPlayer() { GetWorld().Service<LocalChatSlot>().chat = this; }

void LocalPlayerChat::OnStopClient() {
    LocalChatSlot* slot = GetWorld().FindService<LocalChatSlot>();
    // Other players' components stop as well; the comparison keeps them from clearing the local
    // player's slot.
    if (slot && slot->chat.Get() == this) slot->chat = nullptr;
}

float LocalPlayerChat::Now() const { return static_cast<float>(GetWorld().GetTime().time); }

// ---- Server checks ----

std::string LocalPlayerChat::CleanLine(std::string_view msg) {
    // Trimming first means the line cannot begin with a gap, so no leading blank is written below.
    const std::u32string points = engine::strings::DecodeUtf8(engine::strings::Trim(msg));
    std::string line;
    bool isInGap = false;
    for (const char32_t point : points) {
        if (engine::strings::IsWhiteSpace(point)) {
            isInGap = true;
            continue;
        }
        // The blank is written only once another character follows, so a run of any length becomes
        // one: "hi \t  there" turns into "hi there".
        if (isInGap) line += ' ';
        isInGap = false;
        engine::strings::AppendUtf8(line, point);
    }
    // The cut comes after the collapsing, so long runs of white space do not use up the 40 units.
    return engine::strings::TruncateUtf16(line, MaxChatLength);
}

// With attempts at 100, 101, 102 and 103 s, the first opens a window and the next two pass, but
// the fourth is refused. Refused attempts are counted without moving the window's start, so
// waiting is enough: the first attempt later than 104 s opens a new window. The initial start of
// -10 lets the first line at time 0 open one as well.
bool LocalPlayerChat::AdmitLine(float now) {
    if (now - chatWindowStart > RateWindowSeconds) {
        chatWindowStart = now;
        chatInWindow = 1;
        return true;
    }
    ++chatInWindow;
    return chatInWindow < RefusedFromAttempt;
}

// An emote admitted at 10 s blocks others until 11.2 s. A refused attempt leaves the cooldown as
// it is, so repeated tries do not prolong the wait.
bool LocalPlayerChat::AdmitEmote(std::uint8_t index, float now) {
    if (index >= Emotes::Count || now < nextEmoteTime) return false;
    nextEmoteTime = now + EmoteCooldownSeconds;
    return true;
}

// ---- Commands ----

void LocalPlayerChat::CmdSendChatMessage(std::string msg) {
    if (ForwardCommand<&LocalPlayerChat::CmdSendChatMessage>(msg)) return;
    // Cleared before the checks, so a blank or refused line ends the typing state too.
    isTyping = false;
    const std::string line = CleanLine(msg);
    // Blank lines leave here before AdmitLine and so do not count towards the rate limit.
    if (line.empty()) return;
    if (!AdmitLine(Now())) {
        if (net::NetworkConnection* sender = CommandSender()) TargetSystemMessage(sender, SlowDownText);
        return;
    }
    const std::string name = playerAccount ? playerAccount->playerName.Get() : std::string();
    // The name comes from the server's own account component, not from the command. The filter
    // gets the cleaned and cut line, so it judges the text that is about to be relayed.
    RpcReceiveMessage(name, ChatModeration::Filter(line));
}

void LocalPlayerChat::CmdEmote(std::uint8_t index) {
    if (ForwardCommand<&LocalPlayerChat::CmdEmote>(index)) return;
    // Unlike a refused chat line, a refused emote is dropped without telling the sender.
    if (AdmitEmote(index, Now())) RpcEmote(index);
}

void LocalPlayerChat::CmdSetTyping(bool typing) {
    if (ForwardCommand<&LocalPlayerChat::CmdSetTyping>(typing)) return;
    isTyping = typing;
}

// Works through each connection's own player object, as the target call is a member of its chat
// component. A connection without a player gets nothing.
void LocalPlayerChat::BroadcastSystem(engine::World& world, const std::string& text) {
    net::NetworkContext& network = net::NetworkContext::Of(world);
    if (!network.IsServerActive()) {
        engine::log::Warn("net", "[Server] function '{}' called when server was not active",
                          "LocalPlayerChat.BroadcastSystem");
        return;
    }
    for (net::NetworkConnection* connection : network.Server().Connections()) {
        net::NetworkIdentity* player = connection->identity.Get();
        LocalPlayerChat* chat = player ? player->GetObject().Get<LocalPlayerChat>() : nullptr;
        if (chat) chat->TargetSystemMessage(connection, text);
    }
}

// ---- Client calls ----

bool LocalPlayerChat::IsBlockedHere(const std::string& name) const {
    // The local player is exempt, so their own lines still show if their name, or someone else's
    // identical one, is on the block list.
    return !IsLocalPlayer() && ChatModeration::Of(GetWorld()).IsBlocked(name);
}

// The name is escaped, while the message stays as written inside a no-parse section. Closing tags
// are removed from the message because one of them would end that section early and let the rest
// act as markup.
std::string LocalPlayerChat::OverlayLine(std::string_view senderName, std::string_view msg) {
    return "<color=yellow>" + engine::text::EscapeRichText(senderName) + ":</color> <noparse>" +
           WithoutNoParseClose(msg) + "</noparse>";
}

std::string LocalPlayerChat::SystemLine(std::string_view text) {
    return "<color=#f2c45a>" + engine::text::EscapeRichText(text) + "</color>";
}

void LocalPlayerChat::RpcReceiveMessage(std::string senderName, std::string msg) {
    if (ForwardRpc<&LocalPlayerChat::RpcReceiveMessage>(senderName, msg)) return;
    // Comes before everything else, so a blocked speaker's line is neither remembered nor shown,
    // and OnLineShown does not fire.
    if (IsBlockedHere(senderName)) return;
    if (!IsLocalPlayer()) ChatModeration::Of(GetWorld()).Remember(senderName, msg);
    if (UIChat* overlay = UIChat::Instance(GetWorld())) overlay->AddMessage(OverlayLine(senderName, msg));
    // Passes the plain message without overlay markup, because the bubble makes '<' literal in its
    // own way.
    if (chatBubbleUI) chatBubbleUI->Show(msg);
    OnLineShown.Invoke(senderName, msg);
}

void LocalPlayerChat::RpcEmote(std::uint8_t index) {
    if (ForwardRpc<&LocalPlayerChat::RpcEmote>(index)) return;
    // Without an account component there is no name to look up, and the emote is shown.
    if (playerAccount && IsBlockedHere(playerAccount->playerName.Get())) return;
    Emotes::Show(GetObject(), index);
    OnEmoteShown.Invoke(index);
}

void LocalPlayerChat::TargetSystemMessage(net::NetworkConnection* target, std::string text) {
    if (ForwardTarget<&LocalPlayerChat::TargetSystemMessage>(target, text)) return;
    if (UIChat* overlay = UIChat::Instance(GetWorld())) overlay->AddMessage(SystemLine(text));
    OnSystemLineShown.Invoke(text);
}

// ---- Typing indicator and bubble ----

void LocalPlayerChat::OnTypingChanged(bool, bool) { UpdateSpeechBubble(); }

// Reads the flag itself, so a client start and a later change share one path. Both player bubbles
// are optional and may be absent.
void LocalPlayerChat::UpdateSpeechBubble() {
    if (!speechBubble) return;
    if (isTyping.Get()) {
        speechBubble->Show();
    } else {
        speechBubble->Hide();
    }
}

// Leaves isTyping as it is; the next change of the flag can bring the indicator back.
void LocalPlayerChat::HideSpeechBubble() {
    if (speechBubble) speechBubble->Hide();
    if (chatBubbleUI) chatBubbleUI->Hide();
}

}  // namespace game
