#pragma once

#include "engine/core/Component.hpp"

#include <cstdint>
#include <string>

namespace engine {
class World;
}

namespace game {

/// The least of the duo invite popup: who invites, for how long it stays, and its two answers.
/// Drawing comes with the lobby screens.
class UIPartyInvite final : public engine::Component {
public:
    static constexpr double ShowSeconds = 25.0;
    static constexpr const char* InviteSuffix = " invites you to a duo";

    void Awake() override;

    [[nodiscard]] static UIPartyInvite* Instance(const engine::World& world);
    /// Shows the popup for an invite, making it on the first one.
    static void Show(engine::World& world, std::uint32_t inviterNetId, const std::string& inviterName);

    void Show(std::uint32_t inviterNetId, const std::string& inviterName);
    /// The accept and decline buttons: answer through the local player's record and close.
    void Accept() { Answer(true); }
    void Decline() { Answer(false); }

    [[nodiscard]] bool IsShown() const;
    [[nodiscard]] std::uint32_t InviterNetId() const { return inviterNetId; }
    /// The popup's line: the inviter's name followed by " invites you to a duo".
    [[nodiscard]] const std::string& Text() const { return text; }

private:
    void Answer(bool accept);

    std::uint32_t inviterNetId = 0;
    std::string text;
    double hideAt = 0.0;
};

}  // namespace game
