#include "game/ui/UIPartyInvite.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"

#include "game/lobby/LobbyPlayer.hpp"
#include "game/ui/SceneInstance.hpp"

namespace game {

void UIPartyInvite::Awake() { SceneInstance<UIPartyInvite>::Set(*this); }

UIPartyInvite* UIPartyInvite::Instance(const engine::World& world) { return SceneInstance<UIPartyInvite>::Get(world); }

void UIPartyInvite::Show(engine::World& world, std::uint32_t inviter, const std::string& inviterName) {
    UIPartyInvite* popup = Instance(world);
    if (!popup) popup = &world.CreateObject("UIPartyInvite").Add<UIPartyInvite>();
    popup->Show(inviter, inviterName);
}

void UIPartyInvite::Show(std::uint32_t inviter, const std::string& inviterName) {
    inviterNetId = inviter;
    text = inviterName + InviteSuffix;
    hideAt = GetWorld().GetTime().unscaledTime + ShowSeconds;
    engine::log::Info("ui", "[Party] {}", text);
}

bool UIPartyInvite::IsShown() const { return inviterNetId != 0 && GetWorld().GetTime().unscaledTime < hideAt; }

void UIPartyInvite::Answer(bool accept) {
    if (!IsShown()) return;
    const std::uint32_t inviter = inviterNetId;
    inviterNetId = 0;
    text.clear();
    const net::NetworkIdentity* local = net::NetworkContext::Of(GetWorld()).Client().LocalPlayer();
    if (LobbyPlayer* self = local ? local->GetObject().Get<LobbyPlayer>() : nullptr)
        self->CmdAnswerPartyInvite(inviter, accept);
}

}  // namespace game
