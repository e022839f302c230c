/*
 * Builds each request address by joining one stored base address and a fixed path at the moment of
 * the call. Nothing is cached, so a SetBaseUrl between two calls changes what the second one
 * returns, while strings handed out earlier keep the old base. The paths bring their own leading
 * slash, which is why the base must not end in one.
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace engine {
class World;
}

namespace game {

/// The backend's addresses: the base address of the build (or a development override) followed
/// by each endpoint's fixed path. One per World.
class BackendConfig {
public:
    using Headers = std::vector<std::pair<std::string, std::string>>;

    BackendConfig();
    explicit BackendConfig(std::string baseUrl);

    [[nodiscard]] static BackendConfig& Of(engine::World& world);

    // Returns a reference to the stored text, so a caller that needs the value across a SetBaseUrl
    // must copy it.
    [[nodiscard]] const std::string& BaseUrl() const { return baseUrl; }
    /// A trailing slash is dropped.
    void SetBaseUrl(std::string url);

    [[nodiscard]] std::string ForceLogout() const { return baseUrl + "/auth/force-logout"; }
    // Appends the id in decimal as one more path segment: user 42 gives the ForceLogout address
    // followed by "/42".
    [[nodiscard]] std::string ForceLogoutFor(int userId) const { return ForceLogout() + "/" + std::to_string(userId); }
    [[nodiscard]] std::string Login() const { return baseUrl + "/auth/login"; }
    [[nodiscard]] std::string Heartbeat() const { return baseUrl + "/auth/heartbeat"; }
    // Requested from two sides: the game server's authenticator to find out who a token belongs
    // to, and the client's login manager to refresh the account display.
    [[nodiscard]] std::string Stats() const { return baseUrl + "/stats/me"; }
    [[nodiscard]] std::string ChangeGold() const { return baseUrl + "/stats/change-gold"; }
    [[nodiscard]] std::string AddWin() const { return baseUrl + "/stats/add-win"; }
    [[nodiscard]] std::string DebugAddGold() const { return baseUrl + "/stats/debug-add-gold"; }
    [[nodiscard]] std::string Inventory() const { return baseUrl + "/inv"; }
    [[nodiscard]] std::string SaveInventory() const { return baseUrl + "/inv/save"; }
    [[nodiscard]] std::string Equipment() const { return baseUrl + "/equipment"; }
    [[nodiscard]] std::string SaveEquipment() const { return baseUrl + "/equipment/save"; }
    [[nodiscard]] std::string Cosmetics() const { return baseUrl + "/stats/cosmetics"; }
    [[nodiscard]] std::string CosmeticsUnlock() const { return baseUrl + "/stats/cosmetics/unlock"; }
    [[nodiscard]] std::string CosmeticsClaimItems() const { return baseUrl + "/stats/cosmetics/claim-items"; }
    [[nodiscard]] std::string ChangePassword() const { return baseUrl + "/auth/change-password"; }
    [[nodiscard]] std::string DeleteAccount() const { return baseUrl + "/auth/delete-account"; }
    [[nodiscard]] std::string Leaderboard() const { return baseUrl + "/stats/leaderboard"; }
    [[nodiscard]] std::string Report() const { return baseUrl + "/stats/report"; }
    [[nodiscard]] std::string Friends() const { return baseUrl + "/stats/friends"; }
    [[nodiscard]] std::string FriendsRequest() const { return baseUrl + "/stats/friends/request"; }
    [[nodiscard]] std::string FriendsAccept() const { return baseUrl + "/stats/friends/accept"; }
    [[nodiscard]] std::string FriendsRemove() const { return baseUrl + "/stats/friends/remove"; }

    /// "Authorization" ("Bearer " and the token, also when it is empty) and "X-Session-Id".
    [[nodiscard]] static Headers SessionHeaders(const std::string& token, const std::string& sessionId);

private:
    // Kept without a trailing slash: a base of "host/" would turn the login address into
    // "host//auth/login".
    std::string baseUrl;
};

}  // namespace game
