#pragma once

#include "engine/core/Event.hpp"
#include "engine/core/Handle.hpp"

#include "net/core/NetworkBehaviour.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {
class World;
}

namespace game {

class PlayerAccount;
class UIPlayerChatBubble;
class UISpeechBubble;

/// Carries chat lines, emotes and the typing flag between the players, on every player object.
/// The owner's client sends; the server cleans, rate-limits and masks a line and relays it to every
/// client, which shows it in the chat overlay and the speaker's bubble unless the speaker is
/// blocked there. The server also sends system lines to one player or to everybody.
class LocalPlayerChat final : public net::NetworkBehaviour {
public:
    static constexpr std::size_t MaxChatLength = 40;
    static constexpr float RateWindowSeconds = 4.0f;
    /// Attempts within one window from which lines are refused.
    static constexpr int RefusedFromAttempt = 4;
    static constexpr float EmoteCooldownSeconds = 1.2f;
    static constexpr const char* SlowDownText = "Slow down a little.";

    LocalPlayerChat();

    /// The player has the chat input open.
    net::SyncVar<bool> isTyping{this, false, &LocalPlayerChat::OnTypingChanged};

    // Server only: the rate window and the emote cooldown, on the server's game clock.
    float chatWindowStart = -10.0f;
    int chatInWindow = 0;
    float nextEmoteTime = 0.0f;

    /// The chat component of the World's own player, or none.
    [[nodiscard]] static LocalPlayerChat* LocalInstance(const engine::World& world);

    void Awake() override;
    void OnStartClient() override;
    void OnStartLocalPlayer() override;
    void OnStopClient() override;

    // Commands (owning client to server)
    void CmdSendChatMessage(std::string msg);
    void CmdEmote(std::uint8_t index);
    void CmdSetTyping(bool typing);

    // Client calls (server to every client)
    void RpcReceiveMessage(std::string senderName, std::string msg);
    void RpcEmote(std::uint8_t index);
    /// One system line to one connection, shown in gold.
    void TargetSystemMessage(net::NetworkConnection* target, std::string text);

    // What this client showed of the player: a line (speaker, text), an emote, a system line.
    engine::Event<std::string, std::string> OnLineShown;
    engine::Event<std::uint8_t> OnEmoteShown;
    engine::Event<std::string> OnSystemLineShown;

    /// Server: a system line to every connection that has a player object.
    static void BroadcastSystem(engine::World& world, const std::string& text);

    /// Hides this player's typing indicator and chat bubble.
    void HideSpeechBubble();

    /// The line as the server relays it: trimmed, inner white space runs made one blank, cut to
    /// 40 UTF-16 units; empty when nothing is left to say.
    [[nodiscard]] static std::string CleanLine(std::string_view msg);
    /// Counts one attempt in the rate window at `now`; true when the line may pass.
    bool AdmitLine(float now);
    /// True (and the cooldown restarted) when the emote index is known and the cooldown is over.
    bool AdmitEmote(std::uint8_t index, float now);
    /// The overlay's form of a player's line: the name escaped, the line shown literally.
    [[nodiscard]] static std::string OverlayLine(std::string_view senderName, std::string_view msg);
    /// The overlay's form of a system line, in gold.
    [[nodiscard]] static std::string SystemLine(std::string_view text);

private:
    void OnTypingChanged(bool oldValue, bool newValue);
    void UpdateSpeechBubble();
    [[nodiscard]] bool IsBlockedHere(const std::string& name) const;
    [[nodiscard]] float Now() const;

    engine::Handle<PlayerAccount> playerAccount;
    engine::Handle<UIPlayerChatBubble> chatBubbleUI;
    engine::Handle<UISpeechBubble> speechBubble;
};

}  // namespace game
