#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/Image.hpp"

#include <array>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace engine {
class World;
}

namespace game {

class LobbyPlayer;

/// Small picture toasts at the top of the screen that teach a new player the game: a welcome
/// until the help has been looked at, a pointer to the merchant until the shop has been opened,
/// lobby tips in rotation, and one-time hints in a match the first time something happens. Seen
/// hints are kept in the preferences, so each shows once per installation; Shift+F2 forgets them.
/// Client only, on the persistent object "OnboardingHints".
class OnboardingHints final : public engine::Component {
public:
    static constexpr std::string_view PrefPrefix = "quorvane_onb_";
    static constexpr std::string_view FredKey = "fred_visited";
    static constexpr float TipDuration = 9.0f;
    static constexpr float HintDuration = 5.0f;
    static constexpr float FadeTime = 0.35f;
    static constexpr float StickyDuration = 30.0f;
    static constexpr float TipInterval = 25.0f;
    static constexpr float FirstTipDelay = 2.0f;
    static constexpr float CheckInterval = 0.4f;
    static constexpr int SortingOrder = 70;
    static constexpr float LobbyTop = 34.0f;
    static constexpr float MatchTop = 58.0f;
    static constexpr std::array<std::string_view, 9> LobbyTips{"tip_f1",      "tip_dodge", "tip_giant",
                                                                "tip_pets",    "tip_elite", "tip_potions",
                                                                "tip_zone",    "tip_skills", "tip_hits"};
    /// The seen-flags a reset clears.
    static constexpr std::array<std::string_view, 11> ResetKeys{
        "welcome",    "hint_chest", "hint_pet",   "hint_item",   "hint_use",    "hint_lowhp",
        "hint_skill", "hint_dodge", "hint_shrine", "hint_camp", "fred_visited"};

    /// Start-up hook: makes the hints once; nothing when headless.
    static void Boot(engine::World& world);
    [[nodiscard]] static OnboardingHints* Instance(const engine::World& world);
    /// True while hints exist and the first merchant visit is still to come.
    [[nodiscard]] static bool FredPending(engine::World& world);
    [[nodiscard]] static bool Seen(engine::World& world, std::string_view key);
    static void MarkSeen(engine::World& world, std::string_view key);
    static void ResetAll(engine::World& world);

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    /// The toast on screen, if any.
    [[nodiscard]] const std::optional<std::string>& Current() const { return current; }
    [[nodiscard]] const std::deque<std::string>& Pending() const { return pending; }
    [[nodiscard]] float ToastOpacity() const;
    [[nodiscard]] engine::ui::Image* Toast() const { return toast.Get(); }
    [[nodiscard]] engine::ui::Canvas* HintCanvas() const { return hintCanvas.Get(); }
    [[nodiscard]] int TipIndex() const { return tipIndex; }

private:
    void Build();
    [[nodiscard]] engine::SpritePtr Picture(const std::string& key);
    [[nodiscard]] engine::SpritePtr Lookup(const std::string& name);
    void Show(const std::string& key, float seconds, bool sticky);
    void Once(std::string_view key);
    void EndCurrent();
    void ClearToast();
    void RunLobbyTips(float deltaTime);
    void RunMatchChecks(const LobbyPlayer& record, float deltaTime);
    void CheckMatch(const LobbyPlayer& record);
    void StepToast(bool inMatch, float unscaledDeltaTime);
    void OnPickedUp(int itemId);

    engine::Handle<engine::ui::Canvas> hintCanvas;
    engine::Handle<engine::ui::Image> toast;
    engine::Handle<engine::ui::CanvasGroup> group;
    std::deque<std::string> pending;
    std::map<std::string, engine::SpritePtr, std::less<>> sprites;
    std::optional<std::string> current;
    float currentTime = 0.0f;
    float currentDuration = 0.0f;
    bool currentSticky = false;
    int tipIndex = 0;
    float tipTimer = FirstTipDelay;
    float checkTimer = 0.0f;
    bool pickedSomething = false;
    bool wasInMatch = false;
    int pickupListener = 0;
};

}  // namespace game
