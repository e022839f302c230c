/*
 * Turns keyboard, mouse and touch state into the player's intents, using one State per World. The
 * touch controls and QueueDodge write to that State; the queries read it and choose their source
 * by TouchMode. In touch mode AimPoint can fall back on AutoAimTarget, which scans a briefly
 * cached monster list and the active players. DodgePressed and IsDoubleTap change the State as
 * they answer, so a second call for the same press or tap can give a different result.
 */
#include "game/input/GameInput.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/PointerEventData.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"

#include "game/combat/Health.hpp"
#include "game/combat/TeamIdentity.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/monsters/Monster.hpp"
#include "game/player/Player.hpp"
#include "game/ui/UIChat.hpp"
#include "game/ui/UIManager.hpp"
#include "game/ui/UIMessage.hpp"

namespace game {
namespace {

constexpr float TouchAimDistance = 3.0f;
// Compared with a squared length, so a drag of up to 0.01 counts as no drag.
constexpr float MinAimDragSquared = 1e-4f;
constexpr float MinFallbackSquared = 1e-4f;
constexpr float MinNormalisedLength = 1e-5f;
constexpr float BodyAimHeight = 0.3f;

// Very short vectors give zero instead of being divided by a length near 0.
engine::Vec2 NormalisedOrZero(engine::Vec2 v) {
    const float length = v.Length();
    return length > MinNormalisedLength ? v / length : engine::Vec2{};
}

float PlaneDistance(engine::Vec2 origin, const engine::Object& object) {
    return (object.Position().XY() - origin).Length();
}

// A missing TeamIdentity or a negative id means no team, so two players who both hold -1 are not
// teammates.
bool IsTeammate(const engine::Object& other, const LobbyPlayer& self) {
    const auto* mine = self.GetObject().Get<TeamIdentity>();
    const auto* theirs = other.Get<TeamIdentity>();
    return mine && theirs && mine->teamId.Get() >= 0 && mine->teamId.Get() == theirs->teamId.Get();
}

}  // namespace

GameInput::State& GameInput::StateOf(engine::World& world) { return world.Service<State>(); }

bool GameInput::TouchMode(engine::World& world) { return world.app.IsMobile() || StateOf(world).forceTouch; }

void GameInput::SetForceTouch(engine::World& world, bool on, bool announce) {
    StateOf(world).forceTouch = on;
    // Set together with the flag: touch mode no longer reads the mouse for attack and aim, so the
    // mouse has to work the on-screen controls instead.
    world.Service<engine::input::Input>().SetMouseEmulatesTouch(on);
    if (!announce) return;
    if (UIMessage* toast = UIMessage::Instance(world)) {
        toast->ShowMessage(on ? "Touch controls ON" : "Touch controls OFF", UIMessage::MessageType::Info);
    }
}

void GameInput::ToggleForceTouch(engine::World& world) { SetForceTouch(world, !StateOf(world).forceTouch, true); }

bool GameInput::IsDoubleTap(engine::World& world, const engine::Object* target, const engine::ui::PointerEventData* event) {
    State& state = StateOf(world);
    const double now = world.GetTime().unscaledTime;
    // hasTapped tells "no earlier tap" from an earlier tap on a null target; without it the first
    // tap on null would match the empty handle.
    const bool isSameTarget = state.hasTapped && state.lastTapTarget.Get() == target;
    const bool isDouble = (event && event->clickCount > 1) || (isSameTarget && now - state.lastTapTime < DoubleTapSeconds);
    // A double tap clears the memory. Taps on one target at 1.0 s and 1.4 s make a pair, and one
    // at 1.6 s only starts the next.
    state.hasTapped = !isDouble;
    state.lastTapTarget = isDouble ? nullptr : target;
    state.lastTapTime = now;
    return isDouble;
}

void GameInput::QueueDodge(engine::World& world) { StateOf(world).dodgeQueued = true; }

engine::Vec2 GameInput::Move(engine::World& world) {
    const auto& input = world.Service<engine::input::Input>();
    engine::Vec2 move{input.GetAxisRaw(engine::input::Axis::Horizontal),
                      input.GetAxisRaw(engine::input::Axis::Vertical)};
    const engine::Vec2 joystick = StateOf(world).joystick;
    if (TouchMode(world) && joystick.SqrLength() > move.SqrLength()) move = joystick;
    // Only longer vectors are scaled: keys giving (1, 1) become about (0.71, 0.71), while a
    // half-deflected stick keeps its length of 0.5.
    return move.Length() <= 1.0f ? move : NormalisedOrZero(move);
}

bool GameInput::DodgePressed(engine::World& world) {
    State& state = StateOf(world);
    const auto& input = world.Service<engine::input::Input>();
    const bool isKey = !TouchMode(world) && (input.GetKeyDown(engine::input::KeyCode::Space) ||
                                             input.GetKeyDown(engine::input::KeyCode::LeftShift));
    const bool isQueued = state.dodgeQueued;
    // Cleared on every call, even when a key already counts, so a queued dodge fires once and does
    // not linger behind a key press.
    state.dodgeQueued = false;
    return isKey || isQueued;
}

bool GameInput::AttackHeld(engine::World& world) {
    if (TouchMode(world)) return StateOf(world).attackHeld;
    const auto& input = world.Service<engine::input::Input>();
    if (!input.GetMouseButton(engine::input::MouseButton::Left)) return false;
    const auto* events = world.FindService<engine::ui::EventSystem>();
    return !events || !events->IsPointerOverUI();
}

float GameInput::WeaponScroll(engine::World& world) {
    if (TouchMode(world)) return 0.0f;
    return world.Service<engine::input::Input>().GetAxisRaw(engine::input::Axis::MouseScrollWheel);
}

engine::Vec2 GameInput::AimPoint(engine::World& world, engine::Vec2 origin, const LobbyPlayer* self,
                                 engine::Vec2 fallbackDir) {
    if (!TouchMode(world)) {
        const engine::Camera* camera = engine::Camera::Main(world);
        if (!camera) return origin + fallbackDir;
        const engine::Vec2 mouse = world.Service<engine::input::Input>().MousePosition();
        return camera->ScreenToWorldPoint({mouse.x, mouse.y, 0.0f}).XY();
    }
    const engine::Vec2 drag = StateOf(world).aimDrag;
    // The drag comes first, so a finger pulled off the button overrides auto-aim. Its length is
    // dropped: any accepted drag aims 3 units out.
    if (drag.SqrLength() > MinAimDragSquared) return origin + NormalisedOrZero(drag) * TouchAimDistance;
    if (const engine::Object* target = AutoAimTarget(world, origin, self)) {
        // Aims a little above the target's position: one at (4, 1) gives (4, 1.3).
        return target->Position().XY() + engine::Vec2{0.0f, BodyAimHeight};
    }
    const engine::Vec2 direction = fallbackDir.SqrLength() < MinFallbackSquared ? engine::Vec2{1.0f, 0.0f} : fallbackDir;
    return origin + NormalisedOrZero(direction) * TouchAimDistance;
}

void GameInput::RefreshMonsterCache(engine::World& world, State& state) {
    const double now = world.GetTime().time;
    // A list up to 0.3 s old is reused, so a new monster may be missed for that long. The starting
    // time of -10 makes the first call fill it.
    if (now - state.monsterCacheTime <= MonsterCacheSeconds) return;
    state.monsterCache.clear();
    for (Monster* monster : world.FindAll<Monster>()) state.monsterCache.emplace_back(monster);
    state.monsterCacheTime = now;
}

engine::Object* GameInput::AutoAimTarget(engine::World& world, engine::Vec2 origin, const LobbyPlayer* self) {
    if (!self || !self->IsInMatch()) return nullptr;
    State& state = StateOf(world);
    RefreshMonsterCache(world, state);
    const int matchId = self->currentMatchId.Get();
    // Starting at the range makes the distance test the range test too; a target at exactly 7 is
    // left out.
    float best = AutoAimRange;
    engine::Object* target = nullptr;
    for (const engine::Handle<Monster>& handle : state.monsterCache) {
        Monster* monster = handle.Get();
        // The list may be older than a monster's removal, so each handle is checked again at use.
        if (!monster || monster->IsDestroyed() || monster->GetObject().IsDestroyed()) continue;
        if (monster->matchId.Get() != matchId || monster->IsRising()) continue;
        const Health* health = monster->Health();
        if (!health || !health->IsAlive()) continue;
        const float distance = PlaneDistance(origin, monster->GetObject());
        if (distance < best) {
            best = distance;
            target = &monster->GetObject();
        }
    }
    for (Player* player : Player::ActivePlayers(world)) {
        engine::Object& object = player->GetObject();
        if (player->IsDestroyed() || object.IsDestroyed() || &object == &self->GetObject()) continue;
        const Health* health = player->Health();
        const auto* record = object.Get<LobbyPlayer>();
        if (!health || !health->IsAlive() || !record || record->currentMatchId.Get() != matchId) continue;
        if (IsTeammate(object, *self)) continue;
        // A player 5 units away counts as 6, losing to a monster at 5.5 but beating one at 6.5.
        // The same factor shortens the reach against players to about 5.83 units.
        const float weighted = PlaneDistance(origin, object) * PlayerDistancePenalty;
        if (weighted < best) {
            best = weighted;
            target = &object;
        }
    }
    return target;
}

LobbyPlayer* GameInput::LocalLobbyPlayer(engine::World& world) {
    if (auto* context = world.FindService<net::NetworkContext>()) {
        // Once the client has a local player its answer is final, even when that object has no
        // LobbyPlayer; Player::LocalPlayer is asked only otherwise.
        if (const net::NetworkIdentity* local = context->Client().LocalPlayer()) return local->GetObject().Get<LobbyPlayer>();
    }
    const Player* local = Player::LocalPlayer(world);
    return local ? local->GetObject().Get<LobbyPlayer>() : nullptr;
}

bool GameInput::IsChatTyping(engine::World& world) {
    if (const UIChat* chat = UIChat::Instance(world)) return chat->IsTyping();
    const UIManager* hub = UIManager::Instance(world);
    // The hub's callback may be unset, so it is tested before being called.
    return hub && hub->isChatTyping && hub->isChatTyping();
}

}  // namespace game
