/*
 * Decides which teaching picture is on screen and fades it in and out. Update first handles a
 * missing player record, a change between lobby and match, the reset keys, the welcome and the
 * shop. It then runs either the lobby tips or the match checks, and lets StepToast advance the
 * toast. Match hints go through Once, which marks them as seen and queues them, while the welcome,
 * the merchant pointer and the tips go straight to Show. One toast shows at a time, and the seen
 * flags live in the preferences store.
 */
#include "game/ui/OnboardingHints.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/prefs/Preferences.hpp"
#include "engine/ui/CanvasScaler.hpp"
#include "engine/ui/RectTransform.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/audio/GameSettings.hpp"
#include "game/combat/Health.hpp"
#include "game/data/ItemDatabase.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/drop_loot/NetworkChest.hpp"
#include "game/drop_loot/PickUpSystem.hpp"
#include "game/input/GameInput.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/ArenaCamp.hpp"
#include "game/model/EdibleItemSO.hpp"
#include "game/pets/PetCompanion.hpp"
#include "game/player/PlayerStats.hpp"
#include "game/ui/PictureAssets.hpp"
#include "game/ui/SceneInstance.hpp"
#include "game/ui/UIMessage.hpp"
#include "game/ui/UISettingsHelp.hpp"
#include "game/ui/UIShopWindow.hpp"

#include <algorithm>

namespace game {
namespace {

namespace ui = engine::ui;
using engine::input::KeyCode;

constexpr const char* Welcome = "welcome";
constexpr const char* HintFred = "hint_fred";
constexpr float PetNear = 3.0f;
constexpr float ShrineNear = 3.0f;
constexpr float ShelterNear = 3.9f;
// Added to a chest's own opening range, so the hint can come just before the chest is in reach.
constexpr float ChestMargin = 0.3f;
constexpr float HintSoundVolume = 0.35f;

std::string KeyOf(std::string_view key) { return std::string(OnboardingHints::PrefPrefix) + std::string(key); }

float DistanceInPlane(engine::Vec3 a, engine::Vec2 b) { return engine::Vec2{a.x - b.x, a.y - b.y}.Length(); }

// These toasts are ended when the player moves between lobby and match; the welcome and the match
// hints may finish.
bool IsTipOrFred(const std::string& key) { return key.starts_with("tip_") || key == HintFred; }

}  // namespace

void OnboardingHints::Boot(engine::World& world) {
    // The instance test makes a repeated call harmless.
    if (LootKit::Headless(world) || Instance(world)) return;
    engine::Object& object = world.CreateObject("OnboardingHints");
    world.SetPersistent(object);
    object.Add<OnboardingHints>();
}

OnboardingHints* OnboardingHints::Instance(const engine::World& world) {
    return SceneInstance<OnboardingHints>::Get(world);
}

bool OnboardingHints::FredPending(engine::World& world) { return Instance(world) && !Seen(world, FredKey); }

bool OnboardingHints::Seen(engine::World& world, std::string_view key) {
    // A key that was never stored reads as 0, which means not seen.
    return GameSettings::Store(world).GetInt(KeyOf(key), 0) == 1;
}

void OnboardingHints::MarkSeen(engine::World& world, std::string_view key) {
    engine::Preferences& store = GameSettings::Store(world);
    store.SetInt(KeyOf(key), 1);
    store.Save();
}

void OnboardingHints::ResetAll(engine::World& world) {
    engine::Preferences& store = GameSettings::Store(world);
    for (std::string_view key : ResetKeys) store.DeleteKey(KeyOf(key));
    store.Save();
}

void OnboardingHints::Awake() {
    SceneInstance<OnboardingHints>::Set(*this);
    // RunLobbyTips advances the index before it shows a tip, so the first tip is the one after
    // this random start.
    tipIndex = GetWorld().random.RangeExclusive(0, static_cast<int>(LobbyTips.size()));
    Build();
    // The callback holds this object, so OnDestroy has to unsubscribe it.
    PickUpSystem::LocalPickedUp(GetWorld()).Subscribe(this, [this](int itemId) { OnPickedUp(itemId); });
}

void OnboardingHints::OnDestroy() { PickUpSystem::LocalPickedUp(GetWorld()).Unsubscribe(this); }

void OnboardingHints::Build() {
    engine::World& world = GetWorld();
    engine::Object& canvasObject = world.CreateObject("OnboardingCanvas", &GetObject());
    auto& canvas = canvasObject.Add<ui::Canvas>();
    canvas.sortingOrder = SortingOrder;
    canvas.isPixelPerfect = true;
    canvasObject.Add<ui::CanvasScaler>();  // 640 × 360 matching the width, 32 reference pixels per unit
    hintCanvas = canvas;
    engine::Object& toastObject = world.CreateObject("Toast", &canvasObject);
    auto& rect = ui::RectOf(toastObject);
    rect.SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});
    rect.SetPivot({0.5f, 1.0f});
    auto& image = toastObject.Add<ui::Image>();
    image.raycastTarget = false;
    toast = image;
    auto& toastGroup = toastObject.Add<ui::CanvasGroup>();
    toastGroup.alpha = 0.0f;
    toastGroup.blocksRaycasts = false;
    toastGroup.interactable = false;
    group = toastGroup;
    toastObject.SetActive(false);
}

engine::SpritePtr OnboardingHints::Lookup(const std::string& name) {
    if (const auto found = sprites.find(name); found != sprites.end()) return found->second;
    engine::SpritePtr sprite = PictureAssets::Load(GetWorld(), "Onboarding/" + name);
    // An empty result is stored too, so a missing picture is loaded once and not again on each
    // request.
    sprites.emplace(name, sprite);
    return sprite;
}

engine::SpritePtr OnboardingHints::Picture(const std::string& key) {
    if (GameInput::TouchMode(GetWorld())) {
        // A key without a touch picture falls back to the ordinary one.
        if (engine::SpritePtr touch = Lookup(key + "_touch")) return touch;
    }
    return Lookup(key);
}

void OnboardingHints::Show(const std::string& key, float seconds, bool sticky) {
    engine::SpritePtr picture = Picture(key);
    ui::Image* image = toast.Get();
    // Without a picture the current toast is left untouched; StepToast relies on this to notice
    // that a queued hint was dropped.
    if (!picture || !image) return;
    current = key;
    currentTime = 0.0f;
    currentDuration = seconds;
    currentSticky = sticky;
    image->sprite = picture;
    ui::RectOf(image->GetObject()).SetSizeDelta({picture->rect.width, picture->rect.height});
    image->GetObject().SetActive(true);
    // The toast starts invisible, and StepToast raises the opacity from here.
    group->alpha = 0.0f;
    // The sound goes with the match hints and the merchant pointer; the welcome and the lobby tips
    // are silent.
    if (key.starts_with("hint_")) GameAudio::Play(GetWorld(), "ui_open", HintSoundVolume, 0.0f);
}

void OnboardingHints::Once(std::string_view key) {
    if (Seen(GetWorld(), key) || (current && *current == key)) return;
    if (std::find(pending.begin(), pending.end(), key) != pending.end()) return;
    // The flag is set when the hint is queued, not when it is shown. A hint lost with a cleared
    // queue therefore stays away until a reset.
    MarkSeen(GetWorld(), key);
    pending.emplace_back(key);
}

void OnboardingHints::EndCurrent() {
    if (!current) return;
    // Jumps to the start of the fade-out: a 5 s hint at 2.0 s moves to 4.65 s. One already at 4.8
    // s stays there, so repeated calls do not restart the fade.
    currentTime = std::max(currentTime, currentDuration - FadeTime);
    // Without this, StepToast would hold the time at the start of the fade and the toast would
    // stay.
    currentSticky = false;
}

void OnboardingHints::ClearToast() {
    current.reset();
    if (ui::Image* image = toast.Get()) image->GetObject().SetActive(false);
}

float OnboardingHints::ToastOpacity() const {
    const ui::CanvasGroup* toastGroup = group.Get();
    return toastGroup ? toastGroup->alpha : 0.0f;
}

void OnboardingHints::Update() {
    engine::World& world = GetWorld();
    const LobbyPlayer* record = GameInput::LocalLobbyPlayer(world);
    // With no local player record nothing is taught, and both the toast and the queue are dropped.
    if (!record) {
        pending.clear();
        ClearToast();
        return;
    }
    const bool inMatch = record->IsInMatch();
    if (inMatch != wasInMatch) {
        wasInMatch = inMatch;
        if (current && IsTipOrFred(*current)) EndCurrent();
        pending.clear();
    }
    const engine::input::Input& input = world.Service<engine::input::Input>();
    if (input.GetKeyDown(KeyCode::F2) && (input.GetKey(KeyCode::LeftShift) || input.GetKey(KeyCode::RightShift))) {
        ResetAll(world);
        // If this stayed set, the next match check would queue the item hint again without a new
        // pickup.
        pickedSomething = false;
        pending.clear();
        ClearToast();
        if (UIMessage* message = UIMessage::Instance(world)) message->ShowMessage("Hints reset", UIMessage::MessageType::Info);
        return;
    }
    if (!Seen(world, Welcome) && !current) Show(Welcome, StickyDuration, true);
    if (current && *current == Welcome) {
        const UISettingsHelp* help = UISettingsHelp::Instance(world);
        if (input.GetKeyDown(KeyCode::F1) || (help && help->IsOpen())) {
            // The flag must be set before the toast has faded out, or the next frame would show
            // the welcome again.
            MarkSeen(world, Welcome);
            EndCurrent();
        }
    }
    const bool isShopOpen = UIShopWindow::AnyOpen(world);
    if (isShopOpen && !Seen(world, FredKey)) {
        MarkSeen(world, FredKey);
        // The pointer to the merchant has done its work, so it goes at once instead of fading.
        if (current && *current == HintFred) ClearToast();
    }
    if (ui::Canvas* canvas = hintCanvas.Get()) canvas->SetEnabled(!isShopOpen);
    // In the lobby an open shop also stops the tip and toast times. In a match they keep running
    // while the canvas is hidden.
    if (!inMatch && isShopOpen) return;
    const float deltaTime = world.GetTime().deltaTime;
    if (inMatch) {
        RunMatchChecks(*record, deltaTime);
    } else {
        RunLobbyTips(deltaTime);
    }
    StepToast(inMatch, world.GetTime().unscaledDeltaTime);
}

void OnboardingHints::RunLobbyTips(float deltaTime) {
    engine::World& world = GetWorld();
    // The timer stands still while a toast is up. A 9 s tip followed by the 25 s interval gives a
    // new tip about every 34 s at normal time scale.
    if (current || !Seen(world, Welcome)) return;
    if (!Seen(world, FredKey)) {
        // This blocks the rotating tips until the shop has been opened.
        Show(HintFred, StickyDuration, true);
        return;
    }
    tipTimer -= deltaTime;
    if (tipTimer > 0.0f) return;
    tipTimer = TipInterval;
    tipIndex = (tipIndex + 1) % static_cast<int>(LobbyTips.size());
    Show(std::string(LobbyTips[static_cast<std::size_t>(tipIndex)]), TipDuration, false);
}

void OnboardingHints::RunMatchChecks(const LobbyPlayer& record, float deltaTime) {
    checkTimer -= deltaTime;
    // CheckMatch searches the world's objects, so it runs at most once per interval and not in
    // each frame.
    if (checkTimer > 0.0f) return;
    checkTimer = CheckInterval;
    const Health* health = record.Health();
    // CheckMatch dereferences the health component without a test of its own and depends on this
    // guard.
    if (!health || !health->IsAlive()) return;
    CheckMatch(record);
}

void OnboardingHints::CheckMatch(const LobbyPlayer& record) {
    engine::World& world = GetWorld();
    const Health& health = *record.Health();
    const engine::Vec3 position = record.GetObject().Position();
    const float maximum = health.maxHealth.Get();
    // At 40 of 100 health both this hint and the next one are queued, the dodge hint first; at 90
    // of 100 only this one is.
    if (health.CurrentHealth() < maximum) Once("hint_dodge");
    if (maximum > 0.0f && health.CurrentHealth() / maximum < 0.5f) Once("hint_lowhp");
    if (const PlayerStats* stats = record.Stats(); stats && stats->AvailableSkillPoints() > 0) Once("hint_skill");
    // The flag is tested first to spare the search once the hint has been given.
    if (!Seen(world, "hint_chest")) {
        const auto chests = world.FindAll<NetworkChest>();
        const bool isNear = std::any_of(chests.begin(), chests.end(), [&](const NetworkChest* chest) {
            const engine::Vec3 at = chest->GetObject().Position();
            return !chest->IsOpened() && DistanceInPlane(position, {at.x, at.y}) <= chest->OpenRange() + ChestMargin;
        });
        if (isNear) Once("hint_chest");
    }
    if (!Seen(world, "hint_pet")) {
        const auto pets = PetCompanion::All(world);
        const bool isNear = std::any_of(pets.begin(), pets.end(), [&](const PetCompanion* pet) {
            const engine::Vec3 at = pet->GetObject().Position();
            // Only a pet whose owner id is 0 counts.
            return pet->ownerNetId.Get() == 0 && DistanceInPlane(position, {at.x, at.y}) <= PetNear;
        });
        if (isNear) Once("hint_pet");
    }
    if (!Seen(world, "hint_shrine") || !Seen(world, "hint_camp")) {
        bool nearShrine = false;
        bool nearShelter = false;
        for (const ArenaCamp* camp : ArenaCamp::All(world)) {
            // Camps of different matches can share the world, so those with another match id are
            // left out.
            if (!camp->active.Get() || camp->matchId.Get() != record.currentMatchId.Get()) continue;
            const float distance = DistanceInPlane(position, camp->Center());
            if (!camp->IsShelter() && distance <= ShrineNear) nearShrine = true;
            if (camp->IsShelter() && distance <= ShelterNear) nearShelter = true;
        }
        if (nearShrine) Once("hint_shrine");
        if (nearShelter) Once("hint_camp");
    }
    // The flag stays set, but Once ignores the repeated requests.
    if (pickedSomething) Once("hint_item");
}

void OnboardingHints::OnPickedUp(int itemId) {
    pickedSomething = true;
    const ItemDatabase* database = ItemDatabase::Instance(GetWorld());
    if (!database) return;
    const auto item = database->GetItemSilent(itemId);
    // An unknown item gives a null pointer here, and the cast of null is null, so it ends in the
    // same way as an item that cannot be eaten.
    if (!dynamic_cast<const EdibleItemSO*>(item.get())) return;
    Once("hint_item");
    Once("hint_use");
}

void OnboardingHints::StepToast(bool inMatch, float unscaledDeltaTime) {
    ui::Image* image = toast.Get();
    if (!image) return;
    // Set each frame because the distance from the top edge changes between lobby and match, 34
    // against 58.
    ui::RectOf(image->GetObject()).SetAnchoredPosition({0.0f, -(inMatch ? MatchTop : LobbyTop)});
    if (!current) {
        if (pending.empty()) return;
        // A queued hint without a picture is dropped; it stays marked as seen.
        const std::string next = pending.front();
        pending.pop_front();
        Show(next, HintDuration, false);
        // The hint had no picture; the next one in the queue gets its turn in the next frame.
        if (!current) return;
    }
    currentTime += unscaledDeltaTime;
    // A sticky toast of 30 s waits at 29.65 s, where it is still fully opaque, until EndCurrent
    // releases it.
    if (currentSticky) currentTime = std::min(currentTime, currentDuration - FadeTime);
    float opacity = 1.0f;
    if (currentTime < FadeTime) {
        opacity = currentTime / FadeTime;
    } else if (currentTime > currentDuration - FadeTime) {
        // For a 5 s hint the opacity is 0.5 at 0.175 s while it appears and 0.5 again at 4.825 s
        // while it fades.
        opacity = std::clamp((currentDuration - currentTime) / FadeTime, 0.0f, 1.0f);
    }
    group->alpha = opacity;
    if (currentTime >= currentDuration) ClearToast();
}

}  // namespace game
