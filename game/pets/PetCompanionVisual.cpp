// The client's drawing of a pet: body, shadow, labels, hearts and the fire trail, and the client
// side of the calls. Nothing here runs headless or changes what the server decides.
#include "game/pets/PetCompanion.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/math/Color.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/SortingGroup.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/Messages.hpp"
#include "net/core/NetworkIdentity.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/combat/CombatFX.hpp"
#include "game/combat/Health.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/input/GameInput.hpp"
#include "game/layer_sorting/YSortRoot.hpp"
#include "game/match/ArenaCampVisual.hpp"
#include "game/pets/PetSprites.hpp"
#include "game/player/Player.hpp"
#include "game/ui/UIMessage.hpp"

#include <cmath>
#include <limits>

namespace game {
namespace {

constexpr engine::Color32 FleeDust{232, 220, 192, 255};
constexpr engine::Color32 FleeMark{255, 210, 58, 255};
constexpr engine::Color32 FireOrange{255, 154, 60, 255};
constexpr engine::Color32 FireYellow{255, 224, 106, 255};
constexpr engine::Color32 FoundGold{242, 196, 90, 255};
constexpr engine::Vec2 Up{0.0f, 1.0f};
constexpr engine::Color ShadowTint{0.0f, 0.0f, 0.0f, 0.3f};

constexpr int ShadowOrder = 0;
constexpr int BodyOrder = 2;
constexpr int HeartOrder = 6;
constexpr int AbilityOrder = 19;
constexpr int HintOrder = 20;

// Distances beyond which smoothing is given up: a pet further than this from its owner, or than
// HomeJump from its home, is put in place at once instead of sliding across the map.
constexpr float OwnerJump = 9.0f;
constexpr float HomeJump = 12.0f;
constexpr float FollowSmoothing = 0.28f;
constexpr float RunHomeSmoothing = 0.22f;
constexpr float WanderSmoothing = 0.9f;
constexpr float TopSpeed = 14.0f;
constexpr float FarFromHome = 1.7f;
// Just above WanderRadius (1.1), so a target freshly drawn around the home never fails the test in
// MoveDrawn, while a home that has moved away makes the old target stale.
constexpr float WanderSlack = 1.11f;
constexpr float WanderMin = 1.8f;
constexpr float WanderMax = 3.6f;
// Between StillSpeed and this speed a wild pet keeps its last facing, so slowing down near a goal
// does not make it flicker between directions.
constexpr float MovingSpeed = 0.35f;
constexpr float StillSpeed = 0.05f;
constexpr float FacingDeadZone = 0.002f;
constexpr float RunRate = 9.0f;
constexpr float IdleRate = 6.0f;
constexpr float HoverReach = 0.5f;
constexpr float BodyRaise = 0.25f;
constexpr float HintAlphaShown = 0.85f;
constexpr float AbilityAlphaShown = 0.9f;
constexpr float LabelFade = 5.0f;
constexpr float LabelRaise = 0.6f;
constexpr float AbilityLabelStep = 0.4f;
constexpr float HeartSeconds = 0.9f;
constexpr float HeartSpacing = 0.22f;
constexpr float HeartDelay = 0.07f;
constexpr float FireballSeconds = 0.22f;

// Takes a length in pixels, rounds it to whole pixels and returns world units at 32 pixels each,
// so small motions step by pixel: 1.8 becomes 2 and gives 0.0625.
float Pixels(float value) { return std::nearbyint(value) / 32.0f; }

// Switches the renderer off at 0.01 or less, so a faded-out label is not drawn at all. The tint is
// overwritten with white, so this does not suit a coloured sprite.
void Fade(engine::SpriteRenderer& renderer, float alpha) {
    renderer.SetEnabled(alpha > 0.01f);
    renderer.color = engine::Color::White.WithAlpha(alpha);
}

engine::SpritePtr AbilityLabelOf(engine::World& world, const char* sheet) {
    const auto texture = ArenaCampVisual::Load(world, std::string("Pets/ability_") + sheet);
    if (!texture) return nullptr;
    return engine::SpriteFromTexture(texture, std::string("ability_") + sheet, PetSprites::PixelsPerUnit, {0.5f, 0.0f});
}

}  // namespace

// ---- Building ----

void PetCompanion::BuildVisual() {
    engine::World& world = GetWorld();
    // An existing body makes a second call do nothing. In a headless World body stays empty, and
    // that emptiness is what the other drawing methods and the calls below test before they show
    // anything.
    if (body || LootKit::Headless(world)) return;
    engine::Object& self = GetObject();
    self.Add<engine::SortingGroup>().SetSortingLayerName("World");
    self.Add<YSortRoot>();
    engine::SpriteRenderer& ground = NewRenderer("Shadow", PetSprites::Shadow(world), ShadowOrder);
    ground.color = ShadowTint;
    shadow = ground;
    // The body starts without a sprite; AnimateBody gives it one once InitVisual has fetched the
    // frames.
    engine::SpriteRenderer& drawn = NewRenderer("Body", nullptr, BodyOrder);
    bodyRenderer = drawn;
    body = drawn.GetObject();
    // Created without a parent, so the labels do not move with the pet; UpdateLabels has to place
    // them in world coordinates each frame. It must exist before the two NewLabel calls, which
    // hang their objects under it.
    labelRoot = world.CreateObject("PetLabels");
    hint = NewLabel("Hint", LootKit::Get(world, "loot_hint"), HintOrder);
    abilityPlate = NewLabel("Ability", nullptr, AbilityOrder);
}

engine::SpriteRenderer& PetCompanion::NewRenderer(const char* objName, const engine::SpritePtr& sprite, int order) {
    engine::Object& child = GetWorld().CreateObject(objName, &GetObject());
    auto& renderer = child.Add<engine::SpriteRenderer>();
    renderer.SetSortingLayerName("Player");
    renderer.sortingOrder = order;
    renderer.sprite = sprite;
    return renderer;
}

engine::SpriteRenderer& PetCompanion::NewLabel(const char* objName, const engine::SpritePtr& sprite, int order) {
    engine::Object& child = GetWorld().CreateObject(objName, labelRoot.Get());
    auto& renderer = child.Add<engine::SpriteRenderer>();
    renderer.SetSortingLayerName("Effects");
    renderer.sortingOrder = order;
    renderer.sprite = sprite;
    // Labels start hidden, matching the initial alphas of 0; Fade enables them as the alpha rises.
    renderer.SetEnabled(false);
    return renderer;
}

void PetCompanion::OnStartClient() { InitVisual(); }

void PetCompanion::InitVisual() {
    // Reached from OnStartClient and from each LateUpdate, whichever first finds a body; the flag
    // lets the rest run once. Later calls must not repeat it, as it resets the ground position.
    if (visualReady || !body) return;
    visualReady = true;
    engine::World& world = GetWorld();
    // The kind arrives as a plain byte, so one outside the table is drawn with the first row's
    // sheet rather than indexing past the end.
    frames = PetSprites::Get(world, Kinds[kind.Get() < KindCount ? kind.Get() : 0].sheet);
    wanderTarget = homePos.Get();
    // A random shift of up to ten seconds in the animation clock keeps pets that appear together
    // from stepping and bobbing in unison.
    animOffset = world.random.Value01Exclusive() * 10.0f;
    const engine::Object* owner = FindOwner();
    // A pet that is already owned when it appears here starts at its owner, so it does not have to
    // run there from where the object was created.
    groundPos = owner ? owner->Position().XY() : GetObject().Position().XY();
}

engine::Object* PetCompanion::FindOwner() const {
    if (IsWild()) return nullptr;
    const auto& spawned = net::NetworkContext::Of(GetWorld()).Client().Spawned();
    const auto found = spawned.find(ownerNetId.Get());
    // An owner this client does not hold gives the same answer as no owner, so MoveDrawn then lets
    // the pet roam about its home.
    if (found == spawned.end()) return nullptr;
    net::NetworkIdentity* identity = found->second.Get();
    return identity && !identity->IsDestroyed() ? &identity->GetObject() : nullptr;
}

engine::Vec2 PetCompanion::BodyPosition() const {
    const engine::Object* drawn = body.Get();
    return drawn ? drawn->Position().XY() : groundPos;
}

// ---- Each late frame ----

void PetCompanion::LateUpdate() {
    if (!body || !IsClientActive()) return;
    InitVisual();
    engine::World& world = GetWorld();
    const float dt = world.GetTime().deltaTime;
    const auto t = static_cast<float>(world.GetTime().time);
    // Movement comes first because it updates velocity and the ground position, which the
    // animation and labels read. The labels follow the animation because they sit above the body,
    // including its bob.
    const bool hasOwner = MoveDrawn(dt, FindOwner());
    AnimateBody(t, velocity.Length(), hasOwner);
    UpdateLabels(t, !hasOwner);
    UpdateHearts(t);
}

bool PetCompanion::MoveDrawn(float dt, engine::Object* owner) {
    engine::World& world = GetWorld();
    engine::Vec2 goal{};
    float smoothing = FollowSmoothing;
    const engine::Vec2 home = homePos.Get();
    if (owner) {
        const engine::Vec2 at = owner->Position().XY();
        // The heading changes only when the owner moves sideways by more than the dead zone in one
        // frame, so standing still or walking straight up keeps the last side. An owner at (5, 2)
        // heading left gets the pet at (5.8, 2.15).
        if (std::abs(at.x - lastOwnerPos.x) > FacingDeadZone) ownerFacing = at.x >= lastOwnerPos.x ? 1.0f : -1.0f;
        lastOwnerPos = at;
        goal = {at.x - FollowBehind * ownerFacing, at.y + FollowRaise};
        if (engine::Vec2::Distance(groundPos, at) > OwnerJump) groundPos = goal;
    } else {
        wanderTimer -= dt;
        // A new target is drawn when the timer runs out, or at once when the synchronised home has
        // moved and left the old target outside its circle.
        if (wanderTimer <= 0.0f || engine::Vec2::Distance(wanderTarget, home) > WanderSlack) {
            wanderTarget = home + world.random.InsideUnitCircle() * WanderRadius;
            wanderTimer = world.random.Range(WanderMin, WanderMax);
        }
        goal = wanderTarget;
        const float fromHome = engine::Vec2::Distance(groundPos, home);
        // Wandering stays within 1.1 of home, so a distance above 1.7 normally means the home has
        // moved; the shorter smoothing then makes the pet run there instead of strolling.
        smoothing = fromHome > FarFromHome ? RunHomeSmoothing : WanderSmoothing;
        if (fromHome > HomeJump) groundPos = home;
    }
    // SmoothDamp also updates velocity, which it needs again next frame and which AnimateBody uses
    // to tell running from standing.
    groundPos = engine::math::SmoothDamp(groundPos, goal, velocity, smoothing, TopSpeed, dt);
    // Only the object's position is snapped. The ground position keeps its fractions, since
    // otherwise slow movement could be rounded away frame after frame.
    GetObject().SetPosition(LootKit::Snap(engine::Vec3{groundPos.x, groundPos.y, 0.0f}));
    return owner != nullptr;
}

void PetCompanion::AnimateBody(float t, float speed, bool hasOwner) {
    if (speed > MovingSpeed) {
        // Directions number the sheet's rows: 0 down, 1 up, 2 left, 3 right. The factor favours
        // the side views on diagonals: a velocity of (3, 4) passes as 3 >= 2.4 and faces right
        // although it is mostly upward.
        if (std::abs(velocity.x) >= 0.6f * std::abs(velocity.y)) dir = velocity.x < 0.0f ? 2 : 3;
        else dir = velocity.y < 0.0f ? 0 : 1;
    } else if (hasOwner) {
        // A pet resting beside its owner looks the way the owner last moved.
        dir = ownerFacing < 0.0f ? 2 : 3;
    } else if (speed < StillSpeed) {
        dir = 0;
    }
    const float phase = t + animOffset;
    engine::SpriteRenderer* drawn = bodyRenderer.Get();
    // The index below assumes four directions of four frames; with any other count the sprite is
    // left as it is.
    if (drawn && frames && frames->size() == 16) {
        const float rate = speed > MovingSpeed ? RunRate : IdleRate;
        // The clock selects one of four steps in the row. Idle at phase 2.5, 6 * 2.5 = 15 gives
        // step 3, and facing right that is frame 4 * 3 + 3 = 15, the last one.
        const int step = static_cast<int>(std::floor(rate * phase)) % 4;
        drawn->sprite = (*frames)[static_cast<std::size_t>(4 * dir + step)];
    }
    // Counted in pixels. Flying kinds swing two either way about their height; walking ones hop by
    // the absolute sine, so they never sink below the ground.
    float bob = 0.0f;
    if (Flies()) bob = 2.0f * std::sin(3.2f * phase);
    else if (speed > MovingSpeed) bob = 2.0f * std::abs(std::sin(11.0f * phase));
    const float offset = Pixels(bob);
    if (engine::Object* drawnBody = body.Get()) drawnBody->SetLocalPosition({0.0f, Height() + offset, 0.0f});
    // The shadow narrows as a flying body rises: two pixels up is 0.0625 units and scales its
    // width to 0.875, two pixels down widens it to 1.125.
    if (engine::SpriteRenderer* ground = shadow.Get())
        ground->GetObject().SetLocalScale({Flies() ? 1.0f - 2.0f * offset : 1.0f, 1.0f, 1.0f});
}

void PetCompanion::UpdateLabels(float t, bool wild) {
    if (!labelRoot) return;
    engine::World& world = GetWorld();
    const Player* local = Player::LocalPlayer(world);
    const Health* life = local ? local->GetObject().Get<Health>() : nullptr;
    // A local player without a Health counts as alive. With no local player this is false and the
    // distance infinite, so the hint stays hidden.
    const bool isAlive = local && (!life || life->IsAlive());
    const float distance = local ? engine::Vec2::Distance(local->GetObject().Position().XY(), groundPos)
                                 : std::numeric_limits<float>::infinity();
    bool isHovered = false;
    if (const engine::Camera* camera = engine::Camera::Main(world)) {
        const engine::Vec2 mouse = world.Service<engine::input::Input>().MousePosition();
        const engine::Vec2 pointer = camera->ScreenToWorldPoint({mouse.x, mouse.y, 0.0f}).XY();
        // The hover circle is centred a little above the body's position and follows it through
        // height and bob.
        isHovered = engine::Vec2::Distance(pointer, BodyPosition() + engine::Vec2{0.0f, BodyRaise}) <= HoverReach;
    }
    // The hint appears only once the pet has no flees left, so a shy pet that can still run shows
    // none even at close range.
    const bool wantsHint = wild && isAlive && distance <= TameRangeClient && fleesLeft.Get() == 0 &&
                           !GameInput::TouchMode(world);
    engine::SpriteRenderer* plate = abilityPlate.Get();
    // The plate's sprite is loaded here on first need rather than in BuildVisual. If the texture
    // is missing the sprite stays null, the plate is never shown, and the load is tried again next
    // frame.
    if (plate && !plate->sprite && kind.Get() < KindCount) plate->sprite = AbilityLabelOf(world, Kinds[kind.Get()].sheet);
    const bool wantsLabel = isHovered && plate && plate->sprite;
    // Alpha moves by 5 per second whatever the frame rate, so the hint reaches 0.85 in about 0.17
    // seconds.
    const float step = LabelFade * world.GetTime().deltaTime;
    hintAlpha = engine::math::MoveTowards(hintAlpha, wantsHint ? HintAlphaShown : 0.0f, step);
    abilityAlpha = engine::math::MoveTowards(abilityAlpha, wantsLabel ? AbilityAlphaShown : 0.0f, step);
    float y = BodyPosition().y + LabelRaise;
    if (plate) {
        Fade(*plate, abilityAlpha);
        plate->GetObject().SetPosition(LootKit::Snap(engine::Vec3{groundPos.x, y, 0.0f}));
        // While the ability plate is visible the hint moves up one step to sit above it; the
        // threshold is the one Fade uses to hide the plate.
        if (abilityAlpha > 0.01f) y += AbilityLabelStep;
    }
    if (engine::SpriteRenderer* clickHint = hint.Get()) {
        Fade(*clickHint, hintAlpha);
        const float bob = Pixels(1.5f * std::sin(4.0f * t));
        clickHint->GetObject().SetPosition(LootKit::Snap(engine::Vec3{groundPos.x, y + bob, 0.0f}));
    }
}

// ---- Hearts ----

void PetCompanion::PlayHearts() {
    engine::World& world = GetWorld();
    const auto now = static_cast<float>(world.GetTime().time);
    // Five hearts spread from -0.44 to 0.44 across, starting 0.07 seconds apart from left to
    // right. The odd ones sit 0.12 higher; -1 % 2 is -1 in C++, so comparing with 0 catches both
    // sides.
    for (int i = -2; i <= 2; ++i) {
        engine::SpriteRenderer& renderer = NewRenderer("Heart", PetSprites::Heart(world), HeartOrder);
        const float lift = Height() + 0.3f + (i % 2 != 0 ? 0.12f : 0.0f);
        const engine::Vec2 base{HeartSpacing * static_cast<float>(i), lift};
        renderer.GetObject().SetLocalPosition({base.x, base.y, 0.0f});
        renderer.SetEnabled(false);
        hearts.push_back({engine::Handle<engine::SpriteRenderer>(&renderer), base,
                          now + HeartDelay * static_cast<float>(i + 2)});
    }
}

void PetCompanion::UpdateHearts(float t) {
    // Walks backwards so that erasing a heart does not shift one still to be visited.
    for (std::size_t index = hearts.size(); index-- > 0;) {
        Heart& heart = hearts[index];
        engine::SpriteRenderer* renderer = heart.renderer.Get();
        // The renderer can vanish independently of this list; its entry is then just dropped.
        if (!renderer || renderer->IsDestroyed()) {
            hearts.erase(hearts.begin() + static_cast<std::ptrdiff_t>(index));
            continue;
        }
        const float p = (t - heart.startTime) / HeartSeconds;
        if (p >= 1.0f) {
            GetWorld().Destroy(renderer->GetObject());
            hearts.erase(hearts.begin() + static_cast<std::ptrdiff_t>(index));
            continue;
        }
        // Progress is negative until the heart's delayed start, and the heart stays hidden until
        // then.
        renderer->SetEnabled(p >= 0.0f);
        if (p < 0.0f) continue;
        const float sway = Pixels(2.0f * std::sin(9.0f * p + static_cast<float>(index)));
        // Works out to about one unit per second in pixel steps: halfway, 14.4 pixels round to 14
        // and lift the heart by 0.4375.
        const float rise = Pixels(HeartSeconds * 32.0f * p);
        renderer->GetObject().SetLocalPosition({heart.basePosition.x + sway, heart.basePosition.y + rise, 0.0f});
        // Fully opaque for the first 60 percent, then fading evenly to nothing: at 0.8 the alpha
        // is 0.5.
        const float alpha = p < 0.6f ? 1.0f : 1.0f - (p - 0.6f) / 0.4f;
        renderer->color = engine::Color::White.WithAlpha(alpha);
    }
}

// ---- Fire trail ----

void PetCompanion::FireballFx(engine::Vec3 from, engine::Vec3 to) { StartCoroutine(FireballRoutine(from, to)); }

// The points are taken by value because the coroutine outlives the call that starts it; references
// could dangle after the first wait.
engine::Task PetCompanion::FireballRoutine(engine::Vec3 from, engine::Vec3 to) {
    engine::World& world = GetWorld();
    const engine::Vec2 start = from.XY();
    const engine::Vec2 end = to.XY();
    float u = 0.0f;
    // One spark per frame along the line, so their number depends on the frame rate: at 60 frames
    // per second, 0.22 seconds leave about 14.
    while (u < FireballSeconds) {
        const engine::Vec2 at = start + (end - start) * std::min(u / FireballSeconds, 1.0f);
        const engine::Color32 colour = world.random.Value01Exclusive() < 0.5f ? FireOrange : FireYellow;
        CombatFX::Sparks(world, at, engine::Vec2{}, 1, colour.ToColor());
        co_await engine::NextFrame();
        // Read after the wait, so it is the length of the frame just begun.
        u += world.GetTime().deltaTime;
    }
    CombatFX::Sparks(world, end, Up, 6, FireOrange.ToColor());
}

// ---- Client side of the calls ----

void PetCompanion::OnOwnerChanged(std::uint32_t /*oldOwner*/, std::uint32_t newOwner) {
    // A pet that becomes wild again shows nothing, and without a body there is nothing to attach
    // hearts to.
    if (newOwner == 0 || !body) return;
    engine::World& world = GetWorld();
    PlayHearts();
    const Player* local = Player::LocalPlayer(world);
    const auto* identity = local ? local->GetObject().Get<net::NetworkIdentity>() : nullptr;
    // Hearts play for any new owner, but only the client whose own player tamed the pet remembers
    // the kind and gets the message; the others hear a quieter sound at the pet's place.
    if (identity && identity->NetId() == newOwner) {
        SetLastLocalPetKind(world, kind.Get());
        GameAudio::Play(world, "pickup_legendary", 0.7f, 0.0f);
        if (UIMessage* toast = UIMessage::Instance(world)) {
            toast->ShowMessage("You tamed " + KindName() + "! " + AbilityText(kind.Get()), UIMessage::MessageType::Success);
        }
        return;
    }
    GameAudio::PlayAt(world, "heal", engine::Vec3{groundPos.x, groundPos.y, 0.0f}, 0.6f, 0.08f);
}

void PetCompanion::RpcFlee(engine::Vec2 from) {
    // When ForwardRpc returns true the call has been passed on and nothing is drawn here;
    // otherwise this is the receiving side and the effects follow. The other two Rpc methods work
    // the same way.
    if (ForwardRpc<&PetCompanion::RpcFlee>(from)) return;
    if (!body) return;
    engine::World& world = GetWorld();
    // Dust and mark use the position sent with the call, as the drawn position differs between
    // clients.
    CombatFX::Puff(world, from, 4, FleeDust.ToColor());
    const float above = Flies() ? 1.2f : 0.8f;
    CombatFX::ShowNumber(world, from + engine::Vec2{0.0f, above}, "!", FleeMark.ToColor(), false);
    GameAudio::PlayAt(world, "dodge", engine::Vec3{from.x, from.y, 0.0f}, 0.35f, 0.15f);
}

void PetCompanion::RpcFireball(engine::Vec3 from, engine::Vec3 to) {
    if (ForwardRpc<&PetCompanion::RpcFireball>(from, to)) return;
    if (!body) return;
    FireballFx(from, to);
    GameAudio::PlayAt(GetWorld(), "swing", from, 0.5f, 0.1f);
}

void PetCompanion::RpcAbilityFx(engine::Vec2 at, std::int32_t type) {
    if (ForwardRpc<&PetCompanion::RpcAbilityFx>(at, type)) return;
    if (!body) return;
    engine::World& world = GetWorld();
    // The ember burn shows sparks only, slightly above the given point; a found item also plays a
    // sound.
    if (type != 0) {
        CombatFX::Sparks(world, at + engine::Vec2{0.0f, 0.4f}, Up, 5, FireOrange.ToColor());
        return;
    }
    CombatFX::Sparks(world, at, Up, 5, FoundGold.ToColor());
    GameAudio::PlayAt(world, "pickup_rare", engine::Vec3{at.x, at.y, 0.0f}, 0.4f, 0.05f);
}

}  // namespace game
