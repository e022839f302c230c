/*
 * Runs a merchant's place in the world's shared list, the clicks on him and the sign over his
 * head. Enabling and disabling keep the list, which All and AnySells then read. Awake makes the
 * sign once, hidden, and LateUpdate drives it: CurrentSignState picks the state, SignLiftPixels
 * the height, and hovering, which the pointer handlers record, wins over the other rules.
 */
#include "game/npcs/Merchant.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/ui/Text.hpp"

#include "game/drop_loot/LootKit.hpp"
#include "game/input/GameInput.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/Player.hpp"
#include "game/ui/OnboardingHints.hpp"
#include "game/ui/UIMerchant.hpp"

#include <algorithm>
#include <cmath>

namespace game {

std::vector<Merchant*> Merchant::All(engine::World& world) {
    std::vector<Merchant*> merchants;
    for (const auto& handle : world.Service<Registry>().all) {
        if (Merchant* merchant = handle.Get()) merchants.push_back(merchant);
    }
    return merchants;
}

bool Merchant::AnySells(engine::World& world, int itemId) {
    return std::ranges::any_of(All(world), [itemId](const Merchant* merchant) {
        // A merchant without stock, or an empty slot in it, counts as not selling.
        return merchant->inventoryData &&
               std::ranges::any_of(merchant->inventoryData->Items,
                                   [itemId](const ItemPtr& item) { return item && item->ItemID == itemId; });
    });
}

void Merchant::Awake() {
    // Without graphics no sign is made, so hint stays empty and LateUpdate returns at once.
    if (LootKit::Headless(GetWorld())) return;
    body = GetObject().GetInChildren<engine::SpriteRenderer>(true);
    engine::Object& sign = GetWorld().CreateObject(HintName, &GetObject());
    auto& renderer = sign.Add<engine::SpriteRenderer>();
    renderer.sprite = LootKit::Get(GetWorld(), "shop_hint");
    renderer.SetSortingLayerName("Effects");
    renderer.sortingOrder = 20;
    renderer.SetEnabled(false);
    hint = &renderer;
    for (engine::ui::Text* text : GetObject().GetAllInChildren<engine::ui::Text>(true))
        text->GetObject().SetActive(false);
}

void Merchant::OnEnable() { GetWorld().Service<Registry>().all.emplace_back(this); }

void Merchant::OnDisable() {
    // Also drops handles whose merchant has gone, so the list doesn't gather dead entries.
    std::erase_if(GetWorld().Service<Registry>().all,
                  [this](const engine::Handle<Merchant>& merchant) { return !merchant || merchant.Get() == this; });
}

void Merchant::OpenShop() {
    if (UIMerchant* shop = UIMerchant::Instance(GetWorld())) shop->Open(inventoryData);
}

void Merchant::OnPointerEnter(engine::ui::PointerEventData& /*eventData*/) { hovered = true; }

void Merchant::OnPointerExit(engine::ui::PointerEventData& /*eventData*/) { hovered = false; }

// On touch devices the tap path opens the shop; a mouse press there does nothing.
void Merchant::OnPointerDown(engine::ui::PointerEventData& /*eventData*/) {
    if (!GameInput::TouchMode(GetWorld())) OpenShop();
}

Merchant::SignState Merchant::CurrentSignState() const {
    if (hovered) return SignState::Calm;
    Player* local = Player::LocalPlayer(GetWorld());
    if (!local) return SignState::Hidden;
    const auto* lobbyPlayer = local->GetObject().Get<LobbyPlayer>();
    // A match id of 0 or more puts the player in a match, where the lobby sign is out of place;
    // this comes before the onboarding test, so it doesn't bounce there either.
    if (lobbyPlayer && lobbyPlayer->currentMatchId.Get() >= 0) return SignState::Hidden;
    if (OnboardingHints::FredPending(GetWorld())) return SignState::Bounce;
    const engine::Vec3 at = GetObject().Position();
    const engine::Vec3 playerAt = local->GetObject().Position();
    const float distance = engine::Vec2::Distance({at.x, at.y}, {playerAt.x, playerAt.y});
    return distance <= hintRange ? SignState::Calm : SignState::Hidden;
}

// Bounce uses the absolute sine and stays within 0 to 5 pixels, while Calm sways to both sides of
// rest. At time 0.3 Bounce gives 5 * |sin 1.5| = 4.99, so 5 pixels, and Calm 1.5 * sin 1.2 = 1.40,
// so 1.
int Merchant::SignLiftPixels(SignState state, double time) {
    const float t = static_cast<float>(time);
    const float lift = state == SignState::Bounce ? 5.0f * std::fabs(std::sin(5.0f * t)) : 1.5f * std::sin(4.0f * t);
    return static_cast<int>(engine::math::Round(lift));
}

void Merchant::LateUpdate() {
    engine::SpriteRenderer* sign = hint.Get();
    if (!sign) return;
    const SignState state = CurrentSignState();
    sign->SetEnabled(state != SignState::Hidden);
    if (state == SignState::Hidden) return;
    const double time = GetWorld().GetTime().time;
    const engine::Vec3 at = GetObject().Position();
    const engine::SpriteRenderer* figure = body.Get();
    const float top = figure ? figure->Bounds().Max().y : at.y + 1.0f;
    // 32 pixels make one world unit, so 5 pixels lift the sign by about 0.156.
    const float lift = static_cast<float>(SignLiftPixels(state, time)) / 32.0f;
    sign->GetObject().SetPosition(LootKit::Snap(engine::Vec3{at.x, top + SignLift + lift, 0.0f}));
    // Swings between 0.7 and 1.0 and scales blue alone, which tints the hovered sign yellow in
    // waves.
    const float pulse = 0.85f + 0.15f * std::sin(8.0f * static_cast<float>(time));
    sign->color = hovered ? engine::Color{1.0f, 1.0f, pulse, 1.0f} : engine::Color::White;
}

}  // namespace game
