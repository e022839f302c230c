/*
 * Builds a merchant's shop window from engine UI objects and keeps it in step with gold, ownership
 * and the pointer. Creation loads sprites and fonts, builds the widgets from them, then hides the
 * result. Opening copies the stock, fills the grid for the current tab and selects its first item.
 * Clicks, hovers, tab switches and gold changes then alter that shared state and end in one
 * refresh, which redraws the cells and the details. Buying, and closing by button, backdrop or
 * Escape, are handed to the merchant, whose handle is checked before use.
 */
#include "game/ui/UIShopWindow.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasScaler.hpp"
#include "engine/ui/RectTransform.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/cosmetics/Cosmetics.hpp"
#include "game/data/ItemDatabase.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/model/CosmeticItemSO.hpp"
#include "game/model/RarityStyle.hpp"
#include "game/npcs/ShopCellInput.hpp"
#include "game/player/Player.hpp"
#include "game/ui/ItemCompare.hpp"
#include "game/ui/KitAssets.hpp"
#include "game/ui/UIDragWindow.hpp"
#include "game/ui/UIEquipmentController.hpp"
#include "game/ui/UIInventoryController.hpp"
#include "game/ui/UIMerchant.hpp"
#include "game/ui/UIRarityFrame.hpp"
#include "game/ui/WindowKit.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace game {
namespace {

using engine::text::HorizontalAlignment;
using engine::text::VerticalAlignment;

// The fallback colours go along with a sprite that may be null, so a widget can still be drawn as
// a plain coloured shape when its picture was not found.
constexpr engine::Color InsetFallback{0.05f, 0.04f, 0.03f, 0.85f};
constexpr engine::Color SlotFallback{0.2f, 0.16f, 0.12f, 1.0f};
constexpr engine::Color ButtonFallback{0.25f, 0.45f, 0.2f, 1.0f};
constexpr engine::Color SeparatorFallback{0.45f, 0.33f, 0.2f, 0.8f};
constexpr engine::Color EmptyCellColor{1.0f, 1.0f, 1.0f, 0.45f};
constexpr float UnaffordableIconAlpha = 0.55f;
constexpr float SeparatorWidth = 226.0f;
constexpr float IconSize = 16.0f;
// Seconds between two ownership checks while the style tab shows, in unscaled time.
constexpr double OwnedCheckSeconds = 0.3;
constexpr std::string_view NoItemText = "Pick an item.";

std::int64_t FrameOf(const engine::World& world) { return static_cast<std::int64_t>(world.GetTime().frameCount); }

// Strips blanks and line breaks from both ends and keeps those inside: two spaces, "a b" and a
// newline give first = 2 and last = 4, so three characters are kept. Text made only of blanks
// returns early, because substr would throw when given npos as its start.
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

/// The kit's picture, letting the pointer through to what lies under it.
engine::ui::Image& Picture(engine::Object& object, const engine::SpritePtr& sprite, engine::Color fallback) {
    // Pictures are decoration by default. A caller that needs pointer events sets raycastTarget
    // back to true on the returned image, as the buttons, cells, backdrop and drag handle do.
    auto& image = WindowKit::Img(object, sprite, fallback);
    image.raycastTarget = false;
    return image;
}

}  // namespace

// ---- Creation ----

UIShopWindow* UIShopWindow::Create(UIMerchant& merchant) {
    // The order matters: the merchant is set first, LoadAssets must come before Build because the
    // builders read the sprites and fonts, and Hide comes last because it acts on the window and
    // backdrop that Build made. The canvas root is marked persistent in the world, and the
    // returned pointer is not an owning one.
    engine::World& world = merchant.GetWorld();
    engine::Object& root = world.CreateObject("ShopWindowCanvas");
    world.SetPersistent(root);
    auto& canvas = root.Add<engine::ui::Canvas>();
    canvas.sortingOrder = CanvasOrder;
    canvas.isPixelPerfect = true;
    root.Add<engine::ui::CanvasScaler>();  // 640 × 360, matching the width, 32 pixels a unit
    auto& shop = root.Add<UIShopWindow>();
    shop.merchant = merchant;
    shop.LoadAssets();
    shop.Build(root);
    shop.Hide();
    return &shop;
}

// Hidden windows stay in the registry, so being listed is not enough: each handle must still
// resolve, must not be marked destroyed and must report itself open. With no registry at all the
// answer is false.
bool UIShopWindow::AnyOpen(const engine::World& world) {
    const auto* open = world.FindService<ShopWindows>();
    if (!open) return false;
    return std::any_of(open->windows.begin(), open->windows.end(), [](const auto& handle) {
        const UIShopWindow* shop = handle.Get();
        return shop && !shop->IsDestroyed() && shop->IsOpen();
    });
}

// Enabling may happen more than once in a component's life, so the window is added only if no
// handle to it is listed yet.
void UIShopWindow::OnEnable() {
    auto& open = GetWorld().Service<ShopWindows>().windows;
    if (std::none_of(open.begin(), open.end(), [this](const auto& handle) { return handle.Get() == this; }))
        open.emplace_back(*this);
}

// Removes this window and, in the same pass, handles that no longer resolve. The registry is
// looked up with FindService and may be absent, in which case there is nothing to remove.
void UIShopWindow::OnDestroy() {
    auto* open = GetWorld().FindService<ShopWindows>();
    if (!open) return;
    std::erase_if(open->windows, [this](const auto& handle) { return !handle.Get() || handle.Get() == this; });
}

// Sprites may come back null; the code that uses them picks a fallback colour or leaves the
// picture out. The fonts fall back in a chain, title to bold to body, so bold has to be settled
// before title.
void UIShopWindow::LoadAssets() {
    engine::World& world = GetWorld();
    const auto sprite = [&world](std::string_view name) { return KitAssets::Sprite(world, name); };
    assets.panel = sprite("ui_panel");
    assets.inset = sprite("ui_panel_inset");
    assets.slot = sprite("ui_slot_normal");
    assets.slotHover = sprite("ui_slot_hover");
    assets.slotSelected = sprite("ui_slot_selected");
    assets.coin = sprite("icon_coins");
    assets.close = sprite("icon_close_small");
    assets.separator = sprite("ui_separator");
    assets.darkButton = sprite("ui_btn_dark_normal");
    assets.darkButtonHover = sprite("ui_btn_dark_hover");
    assets.darkButtonPressed = sprite("ui_btn_dark_pressed");
    assets.greenButton = sprite("ui_btn_green_normal");
    assets.greenButtonHover = sprite("ui_btn_green_hover");
    assets.greenButtonPressed = sprite("ui_btn_green_pressed");
    assets.greenButtonDisabled = sprite("ui_btn_green_disabled");
    assets.body = KitAssets::Font(world, "PixelOperator8 Raster 8");
    const auto* bold = KitAssets::Font(world, "PixelOperator8-Bold Raster 8");
    assets.bold = bold ? bold : assets.body;
    const auto* title = KitAssets::Font(world, "PixelOperatorHB Raster 16");
    assets.title = title ? title : assets.bold;
}

// ---- Layout helpers ----

// The element's top-left corner at (x, y), measured right and down from the parent's top-left.
void UIShopWindow::Place(engine::Object& object, float x, float y, float width, float height) {
    // The y axis of the UI points up, hence the minus sign: y = 30 puts the element 30 units below
    // the parent's top edge.
    engine::ui::RectOf(object).Place({0.0f, 1.0f}, {x, -y}, {width, height});
}

// Fills the parent less pad on each side, then moves the rect up by half of yOffset without
// changing its height. With pad 0 and yOffset 2, as on the button labels, both the lower and upper
// offsets are 1, so the text sits one unit higher.
void UIShopWindow::Stretch(engine::Object& object, float pad, float yOffset) {
    engine::ui::RectOf(object).Stretch({pad, pad + yOffset / 2.0f}, {-pad, -pad + yOffset / 2.0f});
}

engine::ui::Text& UIShopWindow::Text(engine::Object& parent, const std::string& name, const engine::text::Font* font,
                                     int size, engine::Color color, std::string_view content,
                                     HorizontalAlignment horizontal, VerticalAlignment vertical) {
    // Labels never wrap and never catch the pointer unless the caller changes that on the returned
    // text. Because of this, a label lying on a button leaves the click to the button's own image.
    engine::Object& object = WindowKit::NewRect(name, parent);
    auto& text = object.Add<engine::ui::Text>();
    text.font = font;
    text.fontSize = size;
    text.color = color;
    text.text = std::string(content);
    text.horizontalAlignment = horizontal;
    text.verticalAlignment = vertical;
    text.enableWordWrapping = false;
    text.overflow = engine::text::TextOverflow::Overflow;
    text.raycastTarget = false;
    return text;
}

engine::ui::Button& UIShopWindow::MakeButton(engine::Object& object, const engine::SpritePtr& normal,
                                             const engine::SpritePtr& hover, const engine::SpritePtr& pressed,
                                             const engine::SpritePtr& disabled) {
    // Picture switches the raycast target off, so it is switched on again here; without it the
    // button would receive no clicks. When there is no disabled sprite, the normal one stands in
    // for it. MarkTab later reaches the image through targetGraphic.
    auto& image = Picture(object, normal, ButtonFallback);
    image.raycastTarget = true;
    auto& button = object.Add<engine::ui::Button>();
    button.targetGraphic = image;
    button.transition = engine::ui::Selectable::Transition::SpriteSwap;
    button.spriteState.highlightedSprite = hover;
    button.spriteState.pressedSprite = pressed;
    button.spriteState.disabledSprite = disabled ? disabled : normal;
    return button;
}

void UIShopWindow::Separator(float y) {
    engine::Object& line = WindowKit::NewRect("Separator", *window.Get());
    // The line takes its height from the sprite so that the picture is not stretched vertically;
    // without a sprite it is one unit high.
    const float height = assets.separator ? assets.separator->rect.height : 1.0f;
    Place(line, 7.0f, y, SeparatorWidth, height);
    Picture(line, assets.separator, SeparatorFallback);
}

// Returns the button and hands the label out through labelText, since MarkTab recolours the label
// and swaps the button's picture separately.
engine::ui::Button& UIShopWindow::MakeTab(const std::string& label, float x, engine::Handle<engine::ui::Text>& labelText) {
    engine::Object& tab = WindowKit::NewRect("Tab_" + label, *window.Get());
    Place(tab, x, 30.0f, 50.0f, 15.0f);
    auto& button = MakeButton(tab, assets.darkButton, assets.darkButtonHover, assets.darkButtonPressed, nullptr);
    auto& text = Text(tab, "Label", assets.bold, 8, TextColor, label, HorizontalAlignment::Center, VerticalAlignment::Middle);
    Stretch(text.GetObject(), 0.0f, 2.0f);
    labelText = text;
    return button;
}

// ---- Building ----

void UIShopWindow::Build(engine::Object& canvas) {
    // The backdrop is created before the window so that it lies beneath it, covering the whole
    // canvas. It is fully transparent but still catches the pointer, which is how a click outside
    // the window is noticed.
    engine::Object& shade = WindowKit::NewRect("Backdrop", canvas);
    engine::ui::RectOf(shade).Stretch();
    Picture(shade, nullptr, {0.0f, 0.0f, 0.0f, 0.0f}).raycastTarget = true;
    shade.Add<BackdropCloser>().owner = *this;
    backdrop = shade;

    engine::Object& frame = WindowKit::NewRect("ShopWindow", canvas);
    engine::ui::RectOf(frame).Place({0.5f, 0.5f}, {-40.0f, 0.0f}, {Width, Height});
    Picture(frame, assets.panel, WindowKit::PanelFallback).raycastTarget = true;  // clicks on the window stay in it
    window = frame;

    BuildHeader();
    BuildTabs();
    BuildGrid();
    BuildDetails();
    // Puts the empty state into the details. It must follow BuildDetails, because ShowDetails uses
    // the name, description and price texts without checking them.
    ShowDetails(nullptr);
}

void UIShopWindow::BuildHeader() {
    engine::Object& frame = *window.Get();
    Place(Text(frame, "Title", assets.title, 16, GoldColor, "SHOP", HorizontalAlignment::Left, VerticalAlignment::Middle)
              .GetObject(),
          9.0f, 5.0f, 60.0f, 18.0f);

    // The handle is an invisible strip along the top that must catch the pointer to be dragged. It
    // ends 80 units before the right edge, which leaves room for the gold box, reaching 76 units
    // in from that edge, and for the close button.
    engine::Object& handle = WindowKit::NewRect("DragHandle", frame);
    Place(handle, 0.0f, 0.0f, Width - 80.0f, HandleHeight);
    Picture(handle, nullptr, {0.0f, 0.0f, 0.0f, 0.0f}).raycastTarget = true;
    handle.Add<UIDragWindow>();

    engine::Object& box = WindowKit::NewRect("Gold", frame);
    engine::ui::RectOf(box).Place({1.0f, 1.0f}, {-22.0f, -6.0f}, {54.0f, 14.0f});
    Picture(box, assets.inset, InsetFallback);
    if (assets.coin) {
        engine::Object& coin = WindowKit::NewRect("Coin", box);
        engine::ui::RectOf(coin).Place({0.0f, 0.5f}, {3.0f, 0.0f}, {assets.coin->rect.width, assets.coin->rect.height});
        Picture(coin, assets.coin, engine::Color::White);
    }
    auto& amount = Text(box, "Amount", assets.bold, 8, GoldColor, "0", HorizontalAlignment::Right, VerticalAlignment::Middle);
    engine::ui::RectOf(amount.GetObject()).Place({1.0f, 0.5f}, {-4.0f, 0.0f}, {40.0f, 12.0f});
    goldText = amount;

    engine::Object& close = WindowKit::NewRect("Close", frame);
    engine::ui::RectOf(close).Place({1.0f, 1.0f}, {-6.0f, -6.0f}, {14.0f, 14.0f});
    auto& button = MakeButton(close, assets.darkButton, assets.darkButtonHover, assets.darkButtonPressed, nullptr);
    // The button asks the merchant to close and does not call Hide itself, the same route that
    // Escape and the backdrop take.
    button.onClick.AddListener([this] {
        if (UIMerchant* owner = merchant.Get()) owner->Close();
    });
    closeButton = button;
    if (assets.close) {
        engine::Object& cross = WindowKit::NewRect("X", close);
        engine::ui::RectOf(cross).Place({0.5f, 0.5f}, {}, {10.0f, 10.0f});
        Picture(cross, assets.close, engine::Color::White);
    }
    Separator(26.0f);
}

void UIShopWindow::BuildTabs() {
    // The tabs are 50 units wide, so the first spans 9 to 59 and the second starts at 61, leaving
    // a gap of two. The listeners pass the style flag that FillTab uses to choose its list.
    gearTabBtn = MakeTab("GEAR", 9.0f, gearTabLabel);
    gearTabBtn->onClick.AddListener([this] { SwitchTab(false); });
    styleTabBtn = MakeTab("STYLE", 61.0f, styleTabLabel);
    styleTabBtn->onClick.AddListener([this] { SwitchTab(true); });
}

void UIShopWindow::BuildGrid() {
    for (int index = 0; index < CellCount; ++index) BuildCell(index);
    Separator(202.0f);
}

void UIShopWindow::BuildCell(int index) {
    // Cells are numbered row by row: index Columns - 1 is the last of the first row, and index
    // Columns begins the second row at column 0.
    const float column = static_cast<float>(index % Columns);
    const float row = static_cast<float>(index / Columns);
    Cell_& cell = cells[static_cast<std::size_t>(index)];
    engine::Object& object = WindowKit::NewRect("Item", *window.Get());
    Place(object, 51.0f + Cell * column, GridTop + Cell * row, SlotSize, SlotSize);
    auto& bg = Picture(object, assets.slot, SlotFallback);
    bg.raycastTarget = true;
    cell.bg = bg;
    auto& input = object.Add<ShopCellInput>();
    // Each callback captures its index by value, so it keeps naming this cell after the loop in
    // BuildGrid has moved on. The cell's contents are looked up at the time of the event, which
    // lets one set of cells serve both tabs.
    input.onEnter = [this, index] { HoverCell(index, true); };
    input.onExit = [this, index] { HoverCell(index, false); };
    input.onClick = [this, index] { ClickCell(index); };
    engine::Object& iconObject = WindowKit::NewRect("Icon", object);
    engine::ui::RectOf(iconObject).Place({0.5f, 0.5f}, {}, {IconSize, IconSize});
    auto& icon = Picture(iconObject, nullptr, engine::Color::White);
    icon.preserveAspect = true;
    // The icon stays off until FillTab gives the cell an item; an enabled image with no sprite
    // would show as a white square.
    icon.SetEnabled(false);
    cell.icon = icon;
    // The price is a child of the window, not of the slot, and is placed with the same column and
    // row steps. It starts 7 units left of the slot and 25 below the slot's top, so the label has
    // its own strip under the cell.
    auto& price = Text(*window.Get(), "Price", assets.body, 8, GoldColor, "", HorizontalAlignment::Center, VerticalAlignment::Middle);
    Place(price.GetObject(), 44.0f + Cell * column, GridTop + Cell * row + 25.0f, 38.0f, 9.0f);
    cell.price = price;
}

void UIShopWindow::BuildDetails() {
    engine::Object& frame = *window.Get();
    engine::Object& slot = WindowKit::NewRect("DetailSlot", frame);
    Place(slot, 9.0f, 207.0f, SlotSize, SlotSize);
    Picture(slot, assets.slot, SlotFallback);
    engine::Object& iconObject = WindowKit::NewRect("Icon", slot);
    engine::ui::RectOf(iconObject).Place({0.5f, 0.5f}, {}, {IconSize, IconSize});
    auto& icon = Picture(iconObject, nullptr, engine::Color::White);
    icon.preserveAspect = true;
    detailIcon = icon;

    auto& name = Text(frame, "Name", assets.bold, 8, TextColor, "", HorizontalAlignment::Left, VerticalAlignment::Top);
    Place(name.GetObject(), 38.0f, 207.0f, 194.0f, 10.0f);
    nameText = name;
    auto& desc = Text(frame, "Desc", assets.body, 8, MutedColor, "", HorizontalAlignment::Left, VerticalAlignment::Top);
    Place(desc.GetObject(), 38.0f, 218.0f, 194.0f, 56.0f);
    // The description is the one text here that wraps, overriding the default set by Text, because
    // it holds several lines within 194 units of width.
    desc.enableWordWrapping = true;
    desc.lineSpacing = 2.0f;
    descText = desc;
    auto& price = Text(frame, "Price", assets.bold, 8, GoldColor, "", HorizontalAlignment::Left, VerticalAlignment::Middle);
    // The price and the buy button are anchored to the window's bottom corners, unlike the
    // description, which is measured from the top.
    engine::ui::RectOf(price.GetObject()).Place({0.0f, 0.0f}, {10.0f, 9.0f}, {90.0f, 14.0f});
    priceText = price;

    engine::Object& buy = WindowKit::NewRect("Buy", frame);
    engine::ui::RectOf(buy).Place({1.0f, 0.0f}, {-8.0f, 6.0f}, {56.0f, 20.0f});
    auto& button = MakeButton(buy, assets.greenButton, assets.greenButtonHover, assets.greenButtonPressed,
                              assets.greenButtonDisabled);
    button.onClick.AddListener([this] { PressBuy(); });
    buyButton = button;
    auto& label = Text(buy, "Label", assets.bold, 8, TextColor, "BUY", HorizontalAlignment::Center, VerticalAlignment::Middle);
    Stretch(label.GetObject(), 0.0f, 2.0f);
    buyLabel = label;
}

// ---- Opening and tabs ----

void UIShopWindow::Show(const std::vector<ItemPtr>& items, int playerGold) {
    // Gold is stored first because FillTab ends in a refresh that compares it with the prices. The
    // stock is copied, so later changes to the caller's vector do not reach the window until the
    // next Show.
    gold = playerGold;
    gearItems = items;
    styleItems.clear();
    if (const ItemDatabase* database = ItemDatabase::Instance(GetWorld())) {
        // The style list is rebuilt from the whole database at each opening and keeps only
        // cosmetic items. A null entry fails the cast and is dropped, so the sort below can read
        // ItemID freely. Without a database the tab is simply empty.
        for (const ItemPtr& item : database->AllItems()) {
            if (dynamic_cast<const CosmeticItemSO*>(item.get())) styleItems.push_back(item);
        }
        std::stable_sort(styleItems.begin(), styleItems.end(),
                         [](const ItemPtr& a, const ItemPtr& b) { return a->ItemID < b->ItemID; });
    }
    // Remembered so that the backdrop can ignore a press made in the opening frame or earlier.
    openedFrame = FrameOf(GetWorld());
    window->SetActive(true);
    backdrop->SetActive(true);
    // styleTab is kept between openings, so the window comes back on the tab that was last shown.
    FillTab(styleTab);
    GameAudio::Play(GetWorld(), "ui_open", 0.5f, 0.0f);
}

// Only the frame and backdrop are switched off, not the canvas root that carries this component.
// Update therefore has its own IsOpen check, and the registry entry remains.
void UIShopWindow::Hide() {
    if (engine::Object* frame = window.Get()) frame->SetActive(false);
    if (engine::Object* shade = backdrop.Get()) shade->SetActive(false);
}

bool UIShopWindow::IsOpen() const {
    const engine::Object* frame = window.Get();
    return frame && frame->IsActiveSelf();
}

// A change of gold can turn any price affordable or not, so all cells and the buy button are
// redrawn and not just the amount.
void UIShopWindow::SetGold(int playerGold) {
    gold = playerGold;
    Refresh();
}

void UIShopWindow::FillTab(bool style) {
    styleTab = style;
    const std::vector<ItemPtr>& list = style ? styleItems : gearItems;
    // The selection restarts at the first filled cell: a list of null, A, B selects index 1, and a
    // list without items leaves -1. Hover flags are cleared too, so a highlight from the previous
    // contents does not carry over.
    selected = -1;
    for (std::size_t k = 0; k < cells.size(); ++k) {
        Cell_& cell = cells[k];
        cell.hovered = false;
        // Cells past the end of the list become empty, and items beyond the number of cells are
        // not shown.
        cell.item = k < list.size() ? list[k] : nullptr;
        if (engine::ui::Image* icon = cell.icon.Get()) {
            icon->sprite = cell.item ? KitAssets::Sprite(GetWorld(), cell.item->SlotSprite) : nullptr;
            icon->SetEnabled(cell.item != nullptr);
            UIRarityFrame::Apply(icon, cell.item.get());
        }
        if (cell.item && selected < 0) selected = static_cast<int>(k);
    }
    MarkTab();
    Refresh();
}

void UIShopWindow::SwitchTab(bool style) {
    // Pressing the tab that already shows does nothing, which keeps the current selection and
    // plays no sound.
    if (style == styleTab) return;
    GameAudio::Play(GetWorld(), "ui_open", 0.3f, 0.05f);
    FillTab(style);
}

void UIShopWindow::MarkTab() {
    const auto mark = [this](engine::ui::Button* button, engine::ui::Text* label, bool isActive) {
        if (label) label->color = isActive ? GoldColor : TextColor;
        auto* image = button ? dynamic_cast<engine::ui::Image*>(button->targetGraphic.Get()) : nullptr;
        // The active tab wears the pressed sprite as its resting picture. If that sprite is
        // absent, the gold label alone marks the tab.
        if (image && assets.darkButtonPressed) image->sprite = isActive ? assets.darkButtonPressed : assets.darkButton;
    };
    mark(gearTabBtn.Get(), gearTabLabel.Get(), !styleTab);
    mark(styleTabBtn.Get(), styleTabLabel.Get(), styleTab);
}

// ---- Cells and details ----

void UIShopWindow::HoverCell(int index, bool isHovered) {
    if (index < 0 || index >= CellCount) return;
    cells[static_cast<std::size_t>(index)].hovered = isHovered;
    Refresh();
}

void UIShopWindow::ClickCell(int index) { Select(index); }

void UIShopWindow::Select(int index) {
    // Empty cells cannot be selected. Together with FillTab this keeps the rule that selected is
    // either -1 or the index of a cell with an item, which PressBuy and SelectedCell rely on.
    if (index < 0 || index >= CellCount || !cells[static_cast<std::size_t>(index)].item) return;
    selected = index;
    GameAudio::Play(GetWorld(), "ui_open", 0.25f, 0.05f);
    Refresh();
}

void UIShopWindow::PressBuy() {
    const Cell_* cell = SelectedCell();
    UIMerchant* owner = merchant.Get();
    // Only the request is made here; gold and ownership in the window change later, through
    // SetGold or a refresh.
    if (cell && owner) owner->Buy(cell->item.get());
}

const UIShopWindow::Cell_* UIShopWindow::SelectedCell() const {
    return selected >= 0 ? &cells[static_cast<std::size_t>(selected)] : nullptr;
}

// Only cosmetics can count as owned, so gear always gives false, and so does a null item because
// the cast of null is null. With no local player the ownership check is passed a null record.
bool UIShopWindow::Owned(const ItemSO* item) const {
    if (!dynamic_cast<const CosmeticItemSO*>(item)) return false;
    const Player* local = Player::LocalPlayer(GetWorld());
    return Cosmetics::OwnsItem(local ? local->GetObject().Get<LobbyPlayer>() : nullptr, item->ItemID);
}

bool UIShopWindow::LocalInMatch() const {
    const Player* local = Player::LocalPlayer(GetWorld());
    const LobbyPlayer* record = local ? local->GetObject().Get<LobbyPlayer>() : nullptr;
    return record && record->IsInMatch();
}

void UIShopWindow::Refresh() {
    if (engine::ui::Text* amount = goldText.Get()) amount->text = std::to_string(gold);
    for (Cell_& cell : cells) RefreshCell(cell);
    // A hovered item takes over the details, and when the pointer leaves, they return to the
    // selected one. Hovering an empty cell changes nothing there, since the search also demands an
    // item.
    const auto hovered = std::find_if(cells.begin(), cells.end(), [](const Cell_& cell) { return cell.hovered && cell.item; });
    ShowDetails(hovered != cells.end() ? &*hovered : SelectedCell());
}

void UIShopWindow::RefreshCell(Cell_& cell) const {
    engine::ui::Image* bg = cell.bg.Get();
    engine::ui::Image* icon = cell.icon.Get();
    engine::ui::Text* price = cell.price.Get();
    if (!bg || !icon || !price) return;
    const bool isSelected = cell.item && SelectedCell() == &cell;
    // Selection wins over hover, and hover shows only on a filled cell. When the selected sprite
    // is missing, the gold background set below marks the selection instead.
    if (isSelected && assets.slotSelected) {
        bg->sprite = assets.slotSelected;
    } else if (cell.hovered && cell.item && assets.slotHover) {
        bg->sprite = assets.slotHover;
    } else {
        bg->sprite = assets.slot;
    }
    bg->color = assets.slot ? engine::Color::White : SlotFallback;
    if (isSelected && !assets.slotSelected) bg->color = GoldColor;
    if (!cell.item) {
        price->text.clear();
        bg->color = EmptyCellColor;
        return;
    }
    // The icon's tint is reset before the price test because the image is reused: otherwise one
    // dimmed for a costly item would stay dim after the player gained gold. Owned items return
    // before that test, so they keep full brightness however little gold there is.
    icon->color = engine::Color::White;
    if (Owned(cell.item.get())) {
        price->text = "OWNED";
        price->color = OwnedColor;
        return;
    }
    // Exactly enough gold counts: with 50 gold, a price of 50 shows in gold and 51 shows in the
    // bad colour with a faded icon.
    const bool isAffordable = gold >= cell.item->Price;
    price->text = fmt::format("{}G", cell.item->Price);
    price->color = isAffordable ? GoldColor : BadColor;
    if (!isAffordable) icon->color = icon->color.WithAlpha(UnaffordableIconAlpha);
}

void UIShopWindow::ShowDetails(const Cell_* shown) {
    const ItemSO* item = shown ? shown->item.get() : nullptr;
    if (engine::ui::Image* icon = detailIcon.Get()) {
        icon->sprite = item ? KitAssets::Sprite(GetWorld(), item->SlotSprite) : nullptr;
        icon->SetEnabled(item != nullptr);
    }
    if (!item) {
        nameText->text.clear();
        descText->text = std::string(NoItemText);
        priceText->text.clear();
        SetBuy(false, "BUY");
        return;
    }
    nameText->text = RarityStyle::Colored(item->DisplayName(), item->Rarity);
    // The description is trimmed so that its own blank ends do not add empty lines. The comparison
    // follows on a new line only if there is a description before it, and the joined text goes
    // under the rarity and duration lines.
    std::string body = Trimmed(UIInventoryController::BuildDescription(*item));
    const std::string comparison = ItemCompare::ForLocalPlayer(GetWorld(), item);
    if (!comparison.empty()) body = (body.empty() ? std::string() : body + "\n") + comparison;
    const bool isCosmetic = dynamic_cast<const CosmeticItemSO*>(item) != nullptr;
    descText->text = RarityStyle::Colored(RarityStyle::Label(item->Rarity), item->Rarity) +
                     (isCosmetic ? "\n<color=#7bd85a>Yours forever</color>"
                                 : "\n<color=#e8b04a>Lasts for your next match only</color>") +
                     (body.empty() ? std::string() : "\n" + body);
    ShowPriceAndBuy();
}

// Price and button always describe the selected entry, whatever is hovered.
void UIShopWindow::ShowPriceAndBuy() {
    const Cell_* cell = SelectedCell();
    const ItemSO* item = cell ? cell->item.get() : nullptr;
    // Ownership is tested before gold, so an owned cosmetic cannot be bought again from here even
    // when it is affordable. Otherwise, with 40 gold, a price of 60 gives red text and NO GOLD,
    // while a price of 40 enables BUY.
    if (item && Owned(item)) {
        priceText->text = "<color=#7bd85a>Owned</color>";
        SetBuy(false, "OWNED");
        return;
    }
    const bool isAffordable = item && gold >= item->Price;
    if (!item) {
        priceText->text.clear();
    } else if (isAffordable) {
        priceText->text = fmt::format("Price: {} G", item->Price);
    } else {
        priceText->text = fmt::format("<color=#d86a5a>Price: {} G</color>", item->Price);
    }
    SetBuy(isAffordable, isAffordable ? "BUY" : "NO GOLD");
}

void UIShopWindow::SetBuy(bool on, std::string_view label) {
    if (engine::ui::Button* button = buyButton.Get()) button->interactable = on;
    if (engine::ui::Text* text = buyLabel.Get()) {
        text->text = std::string(label);
        text->color = on ? TextColor : MutedColor;
    }
}

// ---- Each frame ----

void UIShopWindow::Update() {
    if (!IsOpen()) return;
    UIMerchant* owner = merchant.Get();
    // Entering a match closes the shop just as Escape does. The return skips the ownership check
    // for this frame.
    if (GetWorld().Service<engine::input::Input>().GetKeyDown(engine::input::KeyCode::Escape) || LocalInMatch()) {
        if (owner) owner->Close();
        return;
    }
    const double now = GetWorld().GetTime().unscaledTime;
    // Ownership can change without any event reaching this window, so the style tab looks again at
    // intervals: a check at 10.0 sets the next to 10.3. The gear tab needs none, because Owned is
    // false for gear.
    if (styleTab && now >= nextOwnedCheck) {
        nextOwnedCheck = now + OwnedCheckSeconds;
        Refresh();
    }
}

void UIShopWindow::BackdropCloser::OnPointerDown(engine::ui::PointerEventData& /*eventData*/) {
    // Notes the frame of the press, since the click event arrives only on release, possibly many
    // frames later.
    downFrame = static_cast<int>(FrameOf(GetWorld()));
}

void UIShopWindow::BackdropCloser::OnPointerClick(engine::ui::PointerEventData& /*eventData*/) {
    UIShopWindow* shop = owner.Get();
    // Closes only for a press that began after the opening frame. If the shop opened in frame 120,
    // a press from frame 120 or before is ignored on release, so the click that opened the shop
    // cannot also close it; a press in frame 121 does close it.
    if (!shop || shop->openedFrame >= downFrame) return;
    if (UIMerchant* controller = shop->merchant.Get()) controller->Close();
}

}  // namespace game
