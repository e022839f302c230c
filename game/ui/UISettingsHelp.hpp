#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "engine/math/Color.hpp"

#include "game/cosmetics/Cosmetics.hpp"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class World;
namespace ui {
class Image;
class Text;
}  // namespace ui
}  // namespace engine

namespace game {

class UIChat;

/// The settings panel (volumes, screen shake, frame-rate readout, the character's look, face and
/// aura, window size, help and account) and the controls-help panel of the scene. The scene holds
/// the look row, the shake row and the help button; the aura and face rows, the FPS switch and
/// the account button are made from them when the component wakes. F1 toggles the help, Escape
/// closes, and a touch player gets the help once by itself the first time in the lobby.
class UISettingsHelp final : public engine::Component {
public:
    struct VolumeRow {
        engine::Handle<engine::ui::Text> value;
        std::vector<engine::Handle<engine::ui::Image>> segments;
    };
    struct HelpRow {
        const char* key;
        const char* description;
    };

    static constexpr float RowStep = 18.0f;
    static constexpr float AccountStep = 26.0f;
    static constexpr float FpsLabelOffset = 48.0f;
    static constexpr float FpsLabelWidth = 26.0f;
    static constexpr float FpsButtonOffset = 74.0f;
    static constexpr std::string_view TouchHelpPref = "TouchHelpShown";
    static constexpr std::array<HelpRow, 11> TouchRows{{
        {"DRAG", "Move (anywhere)"},
        {"SWORD", "Attack, drag to aim"},
        {"ROLL", "Dodge roll"},
        {"TAP SLOT", "Switch weapon"},
        {"EDGE ARROW", "Inventory (right edge)"},
        {"TAP ITEM", "Item info"},
        {"DOUBLE TAP", "Equip / use / take off"},
        {"TAP", "Chest, shop, pet, shrine"},
        {"CHAT BOX", "Tap to write"},
        {"< >", "Spectate other players"},
        {"?", "This help"},
    }};
    static constexpr std::array<std::string_view, 5> AuraLabels{"NONE", "SPARKS", "EMBER", "FROST", "SHADOW"};
    static constexpr double WindowRefreshDelay = 0.1;

    /// Set by the scene.
    engine::Handle<engine::Object> dim;
    engine::Handle<engine::Object> settingsPanel;
    engine::Handle<engine::Object> helpPanel;
    engine::Handle<engine::Object> matchButtons;
    std::array<VolumeRow, 3> volumes;
    engine::Handle<engine::ui::Text> shakeText;
    engine::Handle<engine::ui::Text> lookText;
    std::array<engine::Handle<engine::ui::Text>, 3> sizeTexts;
    engine::Color segmentOn = engine::Color32{242, 196, 90, 255}.ToColor();
    engine::Color segmentOff = engine::Color32{42, 36, 34, 255}.ToColor();
    engine::Color textNormal = engine::Color32{236, 227, 207, 255}.ToColor();
    engine::Color textActive = engine::Color32{242, 196, 90, 255}.ToColor();

    /// Found or made at run time.
    engine::Handle<UIChat> chat;
    engine::Handle<engine::ui::Text> auraText;
    engine::Handle<engine::ui::Text> faceText;
    engine::Handle<engine::ui::Text> fpsText;

    [[nodiscard]] static UISettingsHelp* Instance(const engine::World& world);
    /// The aura label of a saved aura index; "NONE" outside the table.
    [[nodiscard]] static std::string_view AuraLabel(int index);
    /// The label of the window scale the screen height shows: 0, 1, 2 for 2×, 3×, 4× (others none).
    [[nodiscard]] static int ActiveSizeIndex(int screenHeight);

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    void ToggleSettings();
    void OpenHelp();
    void ToggleHelp();
    void CloseAll();
    void VolumeDown(int index);
    void VolumeUp(int index);
    void ToggleShake();
    void ToggleFps();
    void LookPrev();
    void LookNext();
    void FacePrev();
    void FaceNext();
    void AuraPrev();
    void AuraNext();
    /// Desktop only: a window of scale × (640 × 360) when the monitor holds it, else an error toast.
    void SetWindowScale(int scale);
    /// Closes both panels and opens the account window.
    void OpenAccount();

    /// True while either panel shows.
    [[nodiscard]] bool IsOpen() const;
    /// Re-reads every value into the texts.
    void Refresh();
    [[nodiscard]] std::size_t HelpRowCount() const { return helpKeys.size(); }

private:
    void ExtendSettingsPanel();
    engine::ui::Text* CloneLookRow(std::string_view name, std::string_view label, std::function<void()> previous,
                                   std::function<void()> next);
    void BuildFpsSwitch();
    void BuildAccountButton();
    void Show(bool settings, bool help);
    void ApplyHelpRows();
    void CollectHelpRows();
    void ChangeVolume(int index, float delta);
    void StepCosmetic(Cosmetics::Kind kind, int step);
    void CheckTouchHelp();
    void UpdateMatchButtons();

    std::vector<engine::Handle<engine::ui::Text>> helpKeys;
    std::vector<engine::Handle<engine::ui::Text>> helpTexts;
    std::vector<std::string> pcKeys;
    std::vector<std::string> pcTexts;
    bool helpRowsCollected = false;
    bool touchHelpChecked = false;
    double refreshAt = -1.0;
};

}  // namespace game
