/*
 * Runs the settings and help panels: it adds rows to the settings panel at Awake, shows one panel
 * at a time over a shared dim layer, and handles their buttons. Opening and closing go through
 * Show, which fills in the current values and plays the sound. The value handlers change a stored
 * setting and then call Refresh, which rewrites the labels from the stores, so the panel has no
 * copy of the values to keep in step. Update watches the keys, the match buttons, the first touch
 * help and a delayed refresh.
 */
#include "game/ui/UISettingsHelp.hpp"

#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/prefs/Preferences.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/audio/GameSettings.hpp"
#include "game/cosmetics/CharacterAppearance.hpp"
#include "game/cosmetics/Cosmetics.hpp"
#include "game/input/GameInput.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/ui/SceneInstance.hpp"
#include "game/ui/UIAccountWindow.hpp"
#include "game/ui/UIChat.hpp"
#include "game/ui/UICopy.hpp"
#include "game/ui/UIMessage.hpp"
#include "game/ui/WindowScale.hpp"

#include <cmath>
#include <cstddef>
#include <string>

namespace game {
namespace {

namespace ui = engine::ui;
using Kind = Cosmetics::Kind;

constexpr std::string_view LookName = "Look";
constexpr std::string_view LookLabel = "LOOK";
constexpr std::string_view ControlsText = "CONTROLS";
constexpr float PanelSoundVolume = 0.4f;
constexpr float SampleVolume = 0.5f;
constexpr float VolumeStep = 0.1f;
// The volume row that ChangeVolume leaves without a sample sound.
constexpr int MusicRow = 1;

// With the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int RoundHalfEven(double value) { return static_cast<int>(std::nearbyint(value)); }

// Asks only for the object's own active flag, not its parents'; an unset handle counts as hidden.
bool IsShown(const engine::Handle<engine::Object>& panel) {
    const engine::Object* object = panel.Get();
    return object && object->IsActiveSelf();
}

void SetShown(const engine::Handle<engine::Object>& panel, bool shown) {
    if (engine::Object* object = panel.Get()) object->SetActive(shown);
}

/// A direct child by its name, or by "UIK_" and its name.
engine::Object* ChildNamed(const engine::Object& parent, std::string_view name) {
    // The plain name wins when both are present.
    if (engine::Object* found = parent.FindChild(name)) return found;
    return parent.FindChild("UIK_" + std::string(name));
}

float VerticalOf(const engine::Object& object) { return object.LocalPosition().y; }

void MoveDown(engine::Object& object, float by) {
    auto& rect = ui::RectOf(object);
    const engine::Vec2 at = rect.AnchoredPosition();
    rect.SetAnchoredPosition({at.x, at.y - by});
}

void GrowDown(engine::Object& panel, float by) {
    auto& rect = ui::RectOf(panel);
    rect.SetSizeDelta({rect.SizeDelta().x, rect.SizeDelta().y + by});
}

// The search goes on behind the inserted text, so a replacement that contains the searched text
// cannot loop forever. "LookNext" with "Look" replaced by "Face" becomes "FaceNext".
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

/// A button's new click list with one action.
void Rebind(engine::Object& object, std::function<void()> action) {
    if (auto* button = object.Get<ui::Button>()) {
        // The old listeners go first, so that a copied button runs only its new action.
        button->onClick.RemoveAllListeners();
        button->onClick.AddListener(std::move(action));
    }
}

const char* OnOff(bool on) { return on ? "ON" : "OFF"; }

}  // namespace

UISettingsHelp* UISettingsHelp::Instance(const engine::World& world) { return SceneInstance<UISettingsHelp>::Get(world); }

std::string_view UISettingsHelp::AuraLabel(int index) {
    // An index outside the table shows the first label.
    if (index < 0 || index >= static_cast<int>(AuraLabels.size())) return AuraLabels[0];
    return AuraLabels[static_cast<std::size_t>(index)];
}

int UISettingsHelp::ActiveSizeIndex(int screenHeight) {
    // The sizes start at 2x, hence the 2 taken off: a screen three times the base height gives 3 -
    // 2 = 1, the second size. The result can lie outside the size labels, for example -1 at 1x.
    return RoundHalfEven(static_cast<double>(screenHeight) / WindowScale::BaseHeight) - 2;
}

// The panels are hidden directly and not through Show, so a scene starts without a closing sound.
// The settings are loaded before anything here can display them.
void UISettingsHelp::Awake() {
    SceneInstance<UISettingsHelp>::Set(*this);
    GameSettings::Of(GetWorld()).Load();
    ExtendSettingsPanel();
    SetShown(settingsPanel, false);
    SetShown(helpPanel, false);
    SetShown(dim, false);
}

void UISettingsHelp::OnDestroy() {
    // Clears the entry only while it still points here, so a successor that has already registered
    // stays reachable.
    if (Instance(GetWorld()) == this) SceneInstance<UISettingsHelp>::Clear(GetWorld());
}

// ---- Extending the panel ----

void UISettingsHelp::ExtendSettingsPanel() {
    engine::Object* panel = settingsPanel.Get();
    // A child "AuraValue" marks a panel that was already extended. Without a look text none of the
    // additions are made, the FPS switch and the account button included.
    if (!panel || !lookText || ChildNamed(*panel, "AuraValue")) return;
    // Aura is copied first because the Face copy then takes the place right below LOOK and pushes
    // Aura one row further down.
    auraText = CloneLookRow("Aura", "AURA", [this] { AuraPrev(); }, [this] { AuraNext(); });
    faceText = CloneLookRow("Face", "FACE", [this] { FacePrev(); }, [this] { FaceNext(); });
    BuildFpsSwitch();
    BuildAccountButton();
}

// The copy goes 18 below the look row, and everything below the row moves down to make room:
// the rows read LOOK, FACE, AURA after both copies.
ui::Text* UISettingsHelp::CloneLookRow(std::string_view name, std::string_view label, std::function<void()> previous,
                                       std::function<void()> next) {
    engine::Object& panel = *settingsPanel.Get();
    const float y = VerticalOf(lookText->GetObject());
    // The row is gathered before the first copy is made, because the copies become children of the
    // very panel this loop walks.
    std::vector<engine::Object*> row;
    for (engine::Object* child : panel.Children()) {
        // Heights within one unit count as the same row. With the look row at -40, a child at
        // -40.5 belongs to it, and one at -58 moves down by RowStep; children above stay where
        // they are.
        if (VerticalOf(*child) < y - 1.0f) {
            MoveDown(*child, RowStep);
        } else if (std::abs(VerticalOf(*child) - y) <= 1.0f) {
            row.push_back(child);
        }
    }
    GrowDown(panel, RowStep);
    ui::Text* value = nullptr;
    for (engine::Object* source : row) {
        std::string copyName = source->Name();
        ReplaceAll(copyName, LookName, name);
        engine::Object& copy = UICopy::Copy(*source, panel, copyName);
        MoveDown(copy, RowStep);
        if (copy.Get<ui::Button>()) {
            // A button without "Next" in its name steps backwards.
            Rebind(copy, source->Name().find("Next") != std::string::npos ? next : previous);
            continue;
        }
        ui::Text* text = copy.Get<ui::Text>();
        if (!text) continue;
        // The copy of the look value is what the caller keeps for Refresh. Of the other texts only
        // the one reading LOOK gets the new label.
        if (source == &lookText->GetObject()) {
            value = text;
        } else if (text->text == LookLabel) {
            text->text = std::string(label);
        }
    }
    return value;
}

void UISettingsHelp::BuildFpsSwitch() {
    engine::Object& panel = *settingsPanel.Get();
    engine::Object* shake = ChildNamed(panel, "Shake");
    if (!shake || ChildNamed(panel, "Fps")) return;
    const engine::Vec2 at = ui::RectOf(*shake).AnchoredPosition();
    engine::Object* shakeLabel = nullptr;
    for (engine::Object* child : panel.Children()) {
        const auto* text = child->Get<ui::Text>();
        // Several children can be called "Label", so the text SHAKE tells which one belongs to the
        // switch; the last match counts.
        if ((child->Name() == "Label" || child->Name() == "UIK_Label") && text && text->text == "SHAKE") shakeLabel = child;
    }
    // The label is optional: without one to copy, the button is still built.
    if (shakeLabel) {
        engine::Object& label = UICopy::Copy(*shakeLabel, panel, "Label");
        auto& rect = ui::RectOf(label);
        rect.SetAnchoredPosition({at.x + FpsLabelOffset, at.y});
        rect.SetSizeDelta({FpsLabelWidth, rect.SizeDelta().y});
        label.Get<ui::Text>()->text = "FPS";
    }
    engine::Object& button = UICopy::Copy(*shake, panel, "Fps");
    // Both copies are placed from the shake button's position, so they stay on its line wherever
    // the panel has moved it.
    ui::RectOf(button).SetAnchoredPosition({at.x + FpsButtonOffset, at.y});
    Rebind(button, [this] { ToggleFps(); });
    fpsText = button.GetInChildren<ui::Text>(true);
}

void UISettingsHelp::BuildAccountButton() {
    engine::Object& panel = *settingsPanel.Get();
    engine::Object* help = ChildNamed(panel, "HelpButton");
    if (!help || ChildNamed(panel, "AccountButton")) return;
    engine::Object& button = UICopy::Copy(*help, panel, "AccountButton");
    // The copy starts out on top of the help button; it moves down by the same amount the panel
    // grows.
    MoveDown(button, AccountStep);
    GrowDown(panel, AccountStep);
    Rebind(button, [this] { OpenAccount(); });
    if (auto* text = button.GetInChildren<ui::Text>(true)) text->text = "ACCOUNT";
}

// ---- Every frame ----

void UISettingsHelp::Update() {
    engine::World& world = GetWorld();
    UpdateMatchButtons();
    // Looked up each frame until a chat is found, then kept.
    if (!chat) chat = UIChat::Instance(world);
    const auto& input = world.Service<engine::input::Input>();
    const bool isTyping = chat && chat->IsTyping();
    // F1 is ignored while the player types in the chat; Escape below closes the panels even then.
    if (input.GetKeyDown(engine::input::KeyCode::F1) && !isTyping) ToggleHelp();
    CheckTouchHelp();
    if (input.GetKeyDown(engine::input::KeyCode::Escape) && IsOpen()) CloseAll();
    // A negative time means that no refresh is pending. It is reset before the call, so one
    // request leads to one refresh.
    if (refreshAt >= 0.0 && world.GetTime().unscaledTime >= refreshAt) {
        refreshAt = -1.0;
        Refresh();
    }
}

void UISettingsHelp::UpdateMatchButtons() {
    engine::Object* buttons = matchButtons.Get();
    if (!buttons) return;
    const LobbyPlayer* record = Cosmetics::LocalLobbyPlayer(GetWorld());
    const bool inMatch = record && record->IsInMatch();
    // Switches the object only when the state changes, not each frame.
    if (buttons->IsActiveSelf() != inMatch) buttons->SetActive(inMatch);
}

void UISettingsHelp::CheckTouchHelp() {
    engine::World& world = GetWorld();
    // The check repeats each frame until touch mode is on and the local player is in the lobby;
    // only then does it count as done.
    if (touchHelpChecked || !GameInput::TouchMode(world)) return;
    const LobbyPlayer* record = Cosmetics::LocalLobbyPlayer(world);
    if (!record || !record->IsInLobby()) return;
    touchHelpChecked = true;
    engine::Preferences& store = GameSettings::Store(world);
    if (store.GetInt(TouchHelpPref, 0) == 1) return;
    // Stored before the help opens, so it comes up by itself once and not again in later sessions.
    // A panel that is already open stays, and the help still counts as shown.
    store.SetInt(TouchHelpPref, 1);
    store.Save();
    if (!IsOpen()) OpenHelp();
}

// ---- Showing ----

bool UISettingsHelp::IsOpen() const { return IsShown(settingsPanel) || IsShown(helpPanel); }

void UISettingsHelp::ToggleSettings() { Show(!IsShown(settingsPanel), false); }

void UISettingsHelp::OpenHelp() { Show(false, true); }

void UISettingsHelp::ToggleHelp() { Show(false, !IsShown(helpPanel)); }

void UISettingsHelp::CloseAll() { Show(false, false); }

// The callers here pass at most one true flag, so opening one panel closes the other.
void UISettingsHelp::Show(bool settings, bool help) {
    // Read before the panels change: the sound plays only between open and closed, so going from
    // settings straight to help is silent.
    const bool wasOpen = IsOpen();
    SetShown(settingsPanel, settings);
    SetShown(helpPanel, help);
    SetShown(dim, settings || help);
    engine::World& world = GetWorld();
    if (settings && settingsPanel) {
        Refresh();
        const bool touch = GameInput::TouchMode(world);
        for (ui::Text* text : settingsPanel->GetAllInChildren<ui::Text>(true)) {
            // The prefix matches both wordings, so the label can change back when the touch mode
            // does.
            if (text->text.starts_with(ControlsText)) text->text = touch ? "CONTROLS" : "CONTROLS  (F1)";
        }
    }
    if (help) ApplyHelpRows();
    const bool isOpen = IsOpen();
    if (isOpen != wasOpen) GameAudio::Play(world, isOpen ? "ui_open" : "ui_close", PanelSoundVolume, 0.0f);
}

void UISettingsHelp::OpenAccount() {
    // The panels and the dim layer go first, so the account window does not open over them.
    CloseAll();
    UIAccountWindow::Open(GetWorld());
}

// ---- Help rows ----

void UISettingsHelp::CollectHelpRows() {
    // Set before the panel is looked up, so a missing panel is not searched again; the lists then
    // stay empty and ApplyHelpRows has nothing to do.
    helpRowsCollected = true;
    engine::Object* panel = helpPanel.Get();
    if (!panel) return;
    const std::vector<engine::Object*>& children = panel->Children();
    for (engine::Object* child : children) {
        if (child->Name() != "UIK_Key" && child->Name() != "Key") continue;
        ui::Text* key = child->GetInChildren<ui::Text>(true);
        if (!key) continue;
        ui::Text* description = nullptr;
        // Key and description are separate children of the panel and belong together when their
        // heights differ by at most 0.5.
        for (engine::Object* other : children) {
            if (other == child || (other->Name() != "UIK_Text" && other->Name() != "Text")) continue;
            ui::Text* text = other->Get<ui::Text>();
            if (text && std::abs(VerticalOf(*other) - VerticalOf(*child)) <= 0.5f) description = text;
        }
        if (!description) continue;
        // The four lists grow together, so one index means the same row in each. The texts are
        // saved before ApplyHelpRows first overwrites them, which lets it restore the keyboard
        // wording.
        helpKeys.emplace_back(*key);
        helpTexts.emplace_back(*description);
        pcKeys.push_back(key->text);
        pcTexts.push_back(description->text);
    }
}

void UISettingsHelp::ApplyHelpRows() {
    if (!helpRowsCollected) CollectHelpRows();
    const bool touch = GameInput::TouchMode(GetWorld());
    for (std::size_t i = 0; i < helpKeys.size(); ++i) {
        ui::Text* key = helpKeys[i].Get();
        ui::Text* description = helpTexts[i].Get();
        if (!key || !description) continue;
        // In touch mode the rows beyond TouchRows are hidden and skipped, which also keeps the
        // index below within that table. Without touch, every collected row shows.
        const bool shown = !touch || i < TouchRows.size();
        if (engine::Object* box = key->GetObject().Parent()) box->SetActive(shown);
        description->GetObject().SetActive(shown);
        if (!shown) continue;
        key->text = touch ? TouchRows[i].key : pcKeys[i];
        description->text = touch ? TouchRows[i].description : pcTexts[i];
    }
}

// ---- Values ----

void UISettingsHelp::Refresh() {
    engine::World& world = GetWorld();
    const GameSettings& settings = GameSettings::Of(world);
    for (std::size_t index = 0; index < volumes.size(); ++index) {
        const float volume = settings.GetVolume(static_cast<int>(index));
        const VolumeRow& row = volumes[index];
        if (row.value) row.value->text = std::to_string(RoundHalfEven(static_cast<double>(volume) * 100.0));
        // Ten steps for the full volume: 0.25 shows 25 and lights two segments, as 2.5 rounds to
        // the even 2.
        const int lit = RoundHalfEven(static_cast<double>(volume) * 10.0);
        for (std::size_t segment = 0; segment < row.segments.size(); ++segment) {
            if (ui::Image* image = row.segments[segment].Get()) {
                image->color = static_cast<int>(segment) < lit ? segmentOn : segmentOff;
            }
        }
    }
    if (shakeText) shakeText->text = OnOff(settings.ScreenShake);
    if (fpsText) fpsText->text = OnOff(settings.ShowFps);
    if (lookText) {
        lookText->text = std::string(CharacterAppearance::Titles[static_cast<std::size_t>(CharacterAppearance::SavedChoice(world))]);
    }
    if (auraText) auraText->text = std::string(AuraLabel(Cosmetics::SavedChoice(world, Kind::Trail)));
    if (faceText) faceText->text = std::string(Cosmetics::Faces[static_cast<std::size_t>(Cosmetics::SavedChoice(world, Kind::Face))]);
    // When the index matches none of the labels, as with a window of 1x, they all get the normal
    // colour.
    const int active = ActiveSizeIndex(world.Service<engine::input::Input>().ScreenHeight());
    for (std::size_t index = 0; index < sizeTexts.size(); ++index) {
        if (ui::Text* label = sizeTexts[index].Get()) label->color = static_cast<int>(index) == active ? textActive : textNormal;
    }
}

void UISettingsHelp::VolumeDown(int index) { ChangeVolume(index, -VolumeStep); }

void UISettingsHelp::VolumeUp(int index) { ChangeVolume(index, VolumeStep); }

void UISettingsHelp::ChangeVolume(int index, float delta) {
    GameSettings& settings = GameSettings::Of(GetWorld());
    settings.SetVolume(index, settings.GetVolume(index) + delta);
    // Shows the volume as the settings report it back, not the sum computed above.
    Refresh();
    if (index != MusicRow) GameAudio::Play(GetWorld(), "pickup_common", SampleVolume, 0.0f);
}

void UISettingsHelp::ToggleShake() {
    GameSettings& settings = GameSettings::Of(GetWorld());
    settings.ScreenShake = !settings.ScreenShake;
    // Written out at once; the label follows from the stored value in Refresh.
    settings.Save();
    Refresh();
}

void UISettingsHelp::ToggleFps() {
    GameSettings& settings = GameSettings::Of(GetWorld());
    settings.ShowFps = !settings.ShowFps;
    settings.Save();
    Refresh();
}

void UISettingsHelp::LookPrev() { StepCosmetic(Kind::Look, -1); }
void UISettingsHelp::LookNext() { StepCosmetic(Kind::Look, 1); }
void UISettingsHelp::FacePrev() { StepCosmetic(Kind::Face, -1); }
void UISettingsHelp::FaceNext() { StepCosmetic(Kind::Face, 1); }
// What the panel calls AURA is the Trail kind in Cosmetics.
void UISettingsHelp::AuraPrev() { StepCosmetic(Kind::Trail, -1); }
void UISettingsHelp::AuraNext() { StepCosmetic(Kind::Trail, 1); }

// Steps round the table to the next choice the player owns; with nothing else owned the full
// round comes back to the current one.
void UISettingsHelp::StepCosmetic(Kind kind, int step) {
    engine::World& world = GetWorld();
    const int count = Cosmetics::CountOf(kind);
    const LobbyPlayer* record = Cosmetics::LocalLobbyPlayer(world);
    int index = Cosmetics::SavedChoice(world, kind);
    // At most one full round, so the loop ends even if nothing is owned. A count of 0 skips it,
    // and with it the division by zero.
    for (int tries = 0; tries < count; ++tries) {
        // Adding count keeps a backward step positive: with 5 choices, -1 from 0 gives (-1 + 5) %
        // 5 = 4, and +1 from 4 gives 0.
        index = ((index + step) % count + count) % count;
        if (Cosmetics::Owns(record, kind, index)) break;
    }
    if (kind == Kind::Look) {
        CharacterAppearance::SetSavedChoice(world, index);
        // Without a local lobby player only the saved choice changes. The index travels as one
        // byte, so looks have to stay below 256.
        if (LobbyPlayer* local = Cosmetics::LocalLobbyPlayer(world)) local->CmdSetAppearance(static_cast<std::uint8_t>(index));
    } else {
        Cosmetics::Wear(world, kind, index);
    }
    Refresh();
    GameAudio::Play(world, "equip", PanelSoundVolume, 0.0f);
}

void UISettingsHelp::SetWindowScale(int scale) {
    engine::World& world = GetWorld();
    if (world.app.IsMobile()) return;
    if (!WindowScale::Fits(world, scale)) {
        if (UIMessage* toast = UIMessage::Instance(world)) {
            toast->ShowMessage(std::to_string(scale) + "x does not fit your monitor", UIMessage::MessageType::Error);
        }
        return;
    }
    WindowScale::Resize(world, scale);
    // Refresh takes the active size from the screen height, so it runs again from Update after a
    // delay rather than right after the resize. Another call before then pushes the time back.
    refreshAt = world.GetTime().unscaledTime + WindowRefreshDelay;
}

}  // namespace game
