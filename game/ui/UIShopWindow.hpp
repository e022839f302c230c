#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Color.hpp"
#include "engine/math/Vector.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/EventHandlers.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

#include "game/model/ItemSO.hpp"
#include "game/ui/KitStyle.hpp"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Object;
class World;
namespace text {
class Font;
}
}  // namespace engine

namespace game {

class UIMerchant;

/// The shop window, built in code on its own canvas: a GEAR tab with the merchant's stock and a
/// STYLE tab with every cosmetic, a 4 x 4 grid of cells, the details of the hovered or selected
/// item and a BUY button that asks the server. It follows the player's gold as it changes and
/// re-checks owned cosmetics while STYLE is shown. Client only.
class UIShopWindow final : public engine::Component {
public:
    static constexpr float Width = 240.0f;
    static constexpr float Height = 304.0f;
    /// The strip along the top, left of the gold, that drags the window.
    static constexpr float HandleHeight = 26.0f;
    static constexpr int Columns = 4;
    static constexpr int Rows = 4;
    static constexpr float GridTop = 48.0f;
    static constexpr float Cell = 38.0f;
    static constexpr float SlotSize = 24.0f;
    static constexpr int CanvasOrder = 40;
    static constexpr engine::Color TextColor = KitStyle::BodyText;
    static constexpr engine::Color MutedColor = KitStyle::MutedText;
    static constexpr engine::Color GoldColor = KitStyle::Gold;
    static constexpr engine::Color BadColor{216.0f / 255.0f, 106.0f / 255.0f, 90.0f / 255.0f, 1.0f};
    static constexpr engine::Color OwnedColor{123.0f / 255.0f, 216.0f / 255.0f, 90.0f / 255.0f, 1.0f};

    /// One cell of the grid.
    struct Cell_ {
        engine::Handle<engine::ui::Image> bg;
        engine::Handle<engine::ui::Image> icon;
        engine::Handle<engine::ui::Text> price;
        ItemPtr item;
        bool hovered = false;
    };

    /// Closes the shop on a click outside the window, but not with the click that opened it.
    class BackdropCloser final : public engine::Component,
                                 public engine::ui::IPointerDownHandler,
                                 public engine::ui::IPointerClickHandler {
    public:
        engine::Handle<UIShopWindow> owner;
        int downFrame = -1;

        void OnPointerDown(engine::ui::PointerEventData& eventData) override;
        void OnPointerClick(engine::ui::PointerEventData& eventData) override;
    };

    /// Builds a hidden window on a canvas of its own, kept across scene loads.
    static UIShopWindow* Create(UIMerchant& merchant);
    /// Some window of the World is open.
    [[nodiscard]] static bool AnyOpen(const engine::World& world);

    void Show(const std::vector<ItemPtr>& items, int playerGold);
    void Hide();
    void SetGold(int playerGold);
    [[nodiscard]] bool IsOpen() const;

    void OnEnable() override;
    void OnDestroy() override;
    void Update() override;

    /// What the window shows, for its callers and tests.
    [[nodiscard]] const Cell_& CellAt(int index) const { return cells[static_cast<std::size_t>(index)]; }
    [[nodiscard]] int SelectedIndex() const { return selected; }
    [[nodiscard]] bool IsStyleTab() const { return styleTab; }
    [[nodiscard]] const engine::ui::Text& NameText() const { return *nameText.Get(); }
    [[nodiscard]] const engine::ui::Text& DescriptionText() const { return *descText.Get(); }
    [[nodiscard]] const engine::ui::Text& PriceText() const { return *priceText.Get(); }
    [[nodiscard]] const engine::ui::Text& BuyLabel() const { return *buyLabel.Get(); }
    [[nodiscard]] const engine::ui::Text& GoldText() const { return *goldText.Get(); }
    [[nodiscard]] const engine::ui::Button& BuyButton() const { return *buyButton.Get(); }
    [[nodiscard]] engine::Object& Window() const { return *window.Get(); }
    [[nodiscard]] engine::Object& Backdrop() const { return *backdrop.Get(); }
    [[nodiscard]] engine::ui::Button& GearTab() const { return *gearTabBtn.Get(); }
    [[nodiscard]] engine::ui::Button& StyleTab() const { return *styleTabBtn.Get(); }
    [[nodiscard]] engine::ui::Button& CloseButton() const { return *closeButton.Get(); }
    /// Pointer events of a cell, as its input forwards them.
    void HoverCell(int index, bool isHovered);
    void ClickCell(int index);
    void PressBuy();

private:
    friend class BackdropCloser;
    static constexpr int CellCount = Columns * Rows;

    struct Sprites {
        engine::SpritePtr panel, inset, slot, slotHover, slotSelected, coin, close, separator;
        engine::SpritePtr darkButton, darkButtonHover, darkButtonPressed;
        engine::SpritePtr greenButton, greenButtonHover, greenButtonPressed, greenButtonDisabled;
        const engine::text::Font* body = nullptr;
        const engine::text::Font* bold = nullptr;
        const engine::text::Font* title = nullptr;
    };

    void LoadAssets();
    void Build(engine::Object& canvas);
    void BuildHeader();
    void BuildTabs();
    void BuildGrid();
    void BuildDetails();
    void BuildCell(int index);
    void FillTab(bool style);
    void SwitchTab(bool style);
    void MarkTab();
    void Refresh();
    void RefreshCell(Cell_& cell) const;
    void ShowDetails(const Cell_* shown);
    void ShowPriceAndBuy();
    void Select(int index);
    void SetBuy(bool on, std::string_view label);
    [[nodiscard]] bool Owned(const ItemSO* item) const;
    [[nodiscard]] bool LocalInMatch() const;
    [[nodiscard]] const Cell_* SelectedCell() const;

    static void Place(engine::Object& object, float x, float y, float width, float height);
    static void Stretch(engine::Object& object, float pad, float yOffset);
    engine::ui::Text& Text(engine::Object& parent, const std::string& name, const engine::text::Font* font, int size,
                           engine::Color color, std::string_view content, engine::text::HorizontalAlignment horizontal,
                           engine::text::VerticalAlignment vertical);
    engine::ui::Button& MakeButton(engine::Object& object, const engine::SpritePtr& normal, const engine::SpritePtr& hover,
                                   const engine::SpritePtr& pressed, const engine::SpritePtr& disabled);
    void Separator(float y);
    engine::ui::Button& MakeTab(const std::string& label, float x, engine::Handle<engine::ui::Text>& labelText);

    engine::Handle<UIMerchant> merchant;
    engine::Handle<engine::Object> window;
    engine::Handle<engine::Object> backdrop;
    std::array<Cell_, CellCount> cells;
    engine::Handle<engine::ui::Text> goldText;
    engine::Handle<engine::ui::Text> nameText;
    engine::Handle<engine::ui::Text> descText;
    engine::Handle<engine::ui::Text> priceText;
    engine::Handle<engine::ui::Text> buyLabel;
    engine::Handle<engine::ui::Image> detailIcon;
    engine::Handle<engine::ui::Button> buyButton;
    engine::Handle<engine::ui::Button> closeButton;
    engine::Handle<engine::ui::Button> gearTabBtn;
    engine::Handle<engine::ui::Button> styleTabBtn;
    engine::Handle<engine::ui::Text> gearTabLabel;
    engine::Handle<engine::ui::Text> styleTabLabel;
    Sprites assets;
    /// The selected cell, or -1.
    int selected = -1;
    int gold = 0;
    std::vector<ItemPtr> gearItems;
    std::vector<ItemPtr> styleItems;
    bool styleTab = false;
    double nextOwnedCheck = 0.0;
    std::int64_t openedFrame = -1;
};

/// The windows of a World that were enabled and not destroyed.
struct ShopWindows {
    std::vector<engine::Handle<UIShopWindow>> windows;
};

}  // namespace game
