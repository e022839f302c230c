/*
 * Builds the bag screen as a tree of objects on a canvas and hands its parts to the UIManager.
 * Small helpers make single objects with their components; the functions after them combine these
 * into slots, the description, the equipment window and the bag page. Components are linked
 * through their fields before their reset or start calls run. No player is needed while building:
 * Build leaves two binders in the hub, which take a player and connect its equipment and bag to
 * the windows.
 */
#include "game/ui/BagScreenBuilder.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/text/FontLibrary.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/GridLayoutGroup.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/LayoutElement.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/VerticalLayoutGroup.hpp"

#include "game/player/NetworkEquipment.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerInventory.hpp"
#include "game/ui/KitAssets.hpp"
#include "game/ui/KitStyle.hpp"
#include "game/ui/MouseFollower.hpp"
#include "game/ui/UIEquipmentController.hpp"
#include "game/ui/UIEquipmentSlot.hpp"
#include "game/ui/UIInventoryController.hpp"
#include "game/ui/UIInventoryDescription.hpp"
#include "game/ui/UIInventoryDrawer.hpp"
#include "game/ui/UIInventoryPage.hpp"
#include "game/ui/UIInventorySlot.hpp"
#include "game/ui/UIManager.hpp"
#include "game/ui/UIValidDropArea.hpp"

#include <array>
#include <string>

namespace game {

namespace {

const engine::Color PanelFallback = KitStyle::PanelFallback.WithAlpha(0.9f);
const engine::Color SlotFallback = KitStyle::InsetFallback.WithAlpha(0.9f);
constexpr engine::Vec2 BagSize{112.0f, 96.0f};
/// Tall enough for the longest text, a material's recipe with its crafting hint.
constexpr engine::Vec2 DescriptionSize{112.0f, 144.0f};
constexpr engine::Vec2 EquipmentSize{36.0f, 140.0f};
constexpr float IconSize = 16.0f;

// Each new object copies its parent's layer, so the whole tree keeps the canvas's layer. The
// anchor is a fraction of the parent: {1, 0.5} is its right edge at half height.
engine::Object& Placed(engine::World& world, const std::string& name, engine::Object& parent, engine::Vec2 anchor,
                       engine::Vec2 position, engine::Vec2 size) {
    engine::Object& object = world.CreateObject(name, &parent);
    object.SetLayer(parent.Layer());
    engine::ui::RectOf(object).Place(anchor, position, size);
    return object;
}

engine::ui::Image& Picture(engine::World& world, engine::Object& object, std::string_view sprite, engine::Color fallback) {
    auto& image = object.Add<engine::ui::Image>();
    KitStyle::ApplyPicture(image, KitAssets::Sprite(world, sprite), fallback);
    return image;
}

engine::ui::Text& Label(engine::World& world, engine::Object& object, std::string_view font) {
    auto& text = object.Add<engine::ui::Text>();
    text.font = KitAssets::Font(world, font);
    text.color = KitStyle::LightText;
    // Takes no pointer hits, so the text does not block the slot or panel behind it.
    text.raycastTarget = false;
    return text;
}

// No sprite is set here, because the picture depends on the item shown by the slot that receives
// the image.
engine::ui::Image& Icon(engine::World& world, engine::Object& slot) {
    engine::Object& object = Placed(world, "Icon", slot, {0.5f, 0.5f}, {}, {IconSize, IconSize});
    auto& image = object.Add<engine::ui::Image>();
    image.raycastTarget = false;
    image.preserveAspect = true;
    return image;
}

engine::ui::Image& Border(engine::World& world, engine::Object& slot) {
    // Not made with Placed, because the frame stretches to the slot's size: 24 by 24 for
    // equipment, SlotSize for the bag.
    engine::Object& object = world.CreateObject("Border", &slot);
    object.SetLayer(slot.Layer());
    engine::ui::RectOf(object).Stretch();
    auto& image = Picture(world, object, "ui_slot_selected", KitStyle::Gold);
    image.raycastTarget = false;
    image.fillCenter = false;  // a frame over the icon, which stays visible
    return image;
}

// Takes the parent alone because the page keeps this function as its itemPrefab; the world comes
// from the parent. Only a size is set, since in the bag the grid decides the position. Later
// children draw over earlier ones, so keep the order icon, border, badge, number.
UIInventorySlot& BuildBagSlot(engine::Object& parent) {
    engine::World& world = parent.GetWorld();
    engine::Object& object = world.CreateObject("UIK_BagSlot", &parent);
    object.SetLayer(parent.Layer());
    engine::ui::RectOf(object).SetSizeDelta({BagScreenBuilder::SlotSize, BagScreenBuilder::SlotSize});
    Picture(world, object, "ui_slot_normal", SlotFallback);
    auto& icon = Icon(world, object);
    // The number draws over the selection frame, which would otherwise cover it.
    auto& border = Border(world, object);
    engine::Object& back = Placed(world, "QuantityBack", object, {1.0f, 0.0f}, {-1.0f, 1.0f}, {12.0f, 9.0f});
    auto& backImage = Picture(world, back, "ui_badge", SlotFallback);
    backImage.raycastTarget = false;
    engine::Object& number = Placed(world, "Quantity", object, {1.0f, 0.0f}, {-1.0f, 1.0f}, {12.0f, 9.0f});
    auto& text = Label(world, number, engine::text::FontLibrary::Regular8);
    text.horizontalAlignment = engine::text::HorizontalAlignment::Center;
    text.verticalAlignment = engine::text::VerticalAlignment::Middle;
    text.enableWordWrapping = false;
    auto& slot = object.Add<UIInventorySlot>();
    slot.itemImage = icon;
    slot.quantityTxt = text;
    slot.textBackground = backImage;
    slot.borderImage = border;
    // Run last, once the four fields are linked, so that the slot starts empty and unselected.
    slot.ResetData();
    slot.Deselect();
    return slot;
}

UIInventoryDescription& BuildDescription(engine::World& world, engine::Object& window) {
    // The offset is -144 - 2 = -146 from the window's bottom edge, so the panel hangs below the
    // bag with a gap of 2. As a child of the bag window it is hidden together with it.
    engine::Object& object = Placed(world, "Description", window, {0.5f, 0.0f}, {0.0f, -DescriptionSize.y - 2.0f},
                                    DescriptionSize);
    Picture(world, object, "ui_panel", PanelFallback);
    object.Add<engine::ui::CanvasGroup>();
    auto& layout = object.Add<engine::ui::VerticalLayoutGroup>();
    // The padding leaves 112 - 12 = 100 of width. Of the height, 144 - 12 - 6 for two gaps leaves
    // 126; the picture takes 16, so title and text share 110.
    layout.padding = {6, 6, 6, 6};
    layout.spacing = 3.0f;
    layout.childForceExpandHeight = false;
    // The layout sets the rows' sizes itself, so the sizes given to Placed below are only starting
    // values.
    layout.childControlWidth = true;
    layout.childControlHeight = true;

    engine::Object& pictureRow = Placed(world, "Picture", object, {0.5f, 0.5f}, {}, {IconSize, IconSize});
    pictureRow.Add<engine::ui::LayoutElement>().preferredHeight = IconSize;
    auto& picture = pictureRow.Add<engine::ui::Image>();
    picture.preserveAspect = true;
    picture.raycastTarget = false;

    engine::Object& titleObject = Placed(world, "Title", object, {0.5f, 0.5f}, {}, {100.0f, 10.0f});
    auto& title = Label(world, titleObject, engine::text::FontLibrary::Bold8);
    title.horizontalAlignment = engine::text::HorizontalAlignment::Center;

    engine::Object& bodyObject = Placed(world, "Body", object, {0.5f, 0.5f}, {}, {100.0f, 60.0f});
    auto& body = Label(world, bodyObject, engine::text::FontLibrary::Regular8);
    body.enableWordWrapping = true;

    auto& panel = object.Add<UIInventoryDescription>();
    panel.itemImage = picture;
    panel.title = title;
    panel.description = body;
    // Finds the group added above, so that Add must stay ahead of this line.
    panel.group = object.Get<engine::ui::CanvasGroup>();
    panel.ResetDescription();
    return panel;
}

// The follower hangs on the canvas, not in the panel, so hiding the bag does not hide it, and it
// draws over the panel, which is made earlier. It shows its item in an ordinary bag slot.
MouseFollower& BuildFollower(engine::World& world, engine::Object& canvas) {
    engine::Object& object = Placed(world, "MouseFollower", canvas, {0.0f, 0.0f}, {}, {24.0f, 24.0f});
    auto& follower = object.Add<MouseFollower>();
    UIInventorySlot& shown = BuildBagSlot(object);
    follower.item = shown;
    // Called by hand once item is linked and while the object is still active.
    follower.Awake();
    object.SetActive(false);
    return follower;
}

UIEquipmentSlot& BuildEquipmentSlot(engine::World& world, engine::Object& window, EquipmentType type,
                                    std::string_view name, std::string_view emptySprite, float y) {
    engine::Object& object = Placed(world, std::string(name), window, {0.5f, 1.0f}, {0.0f, y}, {24.0f, 24.0f});
    Picture(world, object, "ui_slot_normal", SlotFallback);
    auto& icon = Icon(world, object);
    auto& border = Border(world, object);
    auto& slot = object.Add<UIEquipmentSlot>();
    slot.slotType = type;
    slot.icon = icon;
    slot.border = border;
    slot.defaultSprite = KitAssets::Sprite(world, emptySprite);
    // Comes after defaultSprite is set, so that the empty slot can show its placeholder picture.
    slot.Clear();
    return slot;
}

UIEquipmentController& BuildEquipment(engine::World& world, engine::Object& panel) {
    // Left of where the drawer moves the bag page in.
    engine::Object& window = Placed(world, "Equipment", panel, {0.0f, 1.0f},
                                    {-EquipmentSize.x - 4.0f + UIInventoryDrawer::PageX, 0.0f}, EquipmentSize);
    Picture(world, window, "ui_panel", PanelFallback);
    window.Add<UIValidDropArea>();  // a drop on the window keeps the item
    auto& equipment = window.Add<UIEquipmentController>();
    // Ties a slot type to its object name, empty picture and controller field. A further slot
    // needs a row in the table and a larger array size.
    struct Row {
        EquipmentType type;
        std::string_view name;
        std::string_view empty;
        engine::Handle<UIEquipmentSlot> UIEquipmentController::*field;
    };
    const std::array<Row, 5> rows{{
        {EquipmentType::Helmet, "HelmetSlot", "Items/Empty/helmet", &UIEquipmentController::helmetSlot},
        {EquipmentType::Armor, "ArmorSlot", "Items/Empty/armor", &UIEquipmentController::armorSlot},
        {EquipmentType::Boots, "BootsSlot", "Items/Empty/boots", &UIEquipmentController::bootsSlot},
        {EquipmentType::Weapon, "WeaponSlot", "Items/Empty/weapon", &UIEquipmentController::weaponSlot},
        {EquipmentType::Shield, "ShieldSlot", "Items/Empty/shield", &UIEquipmentController::shieldSlot},
    }};
    // The slots start at -8, -34, -60, -86 and -112. Each is 24 high with a gap of 2, so the last
    // ends at -136, inside the window's 140.
    float y = -8.0f;
    for (const Row& row : rows) {
        UIEquipmentSlot& slot = BuildEquipmentSlot(world, window, row.type, row.name, row.empty, y);
        // The same slot goes into its named field and into the list, whose order is that of the
        // table, top to bottom.
        equipment.*row.field = slot;
        equipment.equipmentSlots.emplace_back(slot);
        y -= 26.0f;
    }
    return equipment;
}

UIInventoryPage& BuildPage(engine::World& world, engine::Object& panel) {
    // At the parent's right edge, growing leftwards when a phone scales it up.
    engine::Object& window = Placed(world, "Bag", panel, {1.0f, 1.0f}, {}, BagSize);
    Picture(world, window, "ui_panel", PanelFallback);
    window.Add<UIValidDropArea>();
    // 104 by 88, which leaves a margin of 4 on each side.
    engine::Object& grid = Placed(world, "Slots", window, {0.5f, 0.5f}, {}, {BagSize.x - 8.0f, BagSize.y - 8.0f});
    auto& layout = grid.Add<engine::ui::GridLayoutGroup>();
    layout.cellSize = {BagScreenBuilder::SlotSize, BagScreenBuilder::SlotSize};
    layout.spacing = {BagScreenBuilder::SlotSpacing, BagScreenBuilder::SlotSpacing};
    layout.constraint = engine::ui::GridLayoutGroup::Constraint::FixedColumnCount;
    layout.constraintCount = BagScreenBuilder::SlotColumns;
    layout.childAlignment = engine::ui::TextAnchor::MiddleCenter;
    auto& page = window.Add<UIInventoryPage>();
    page.BPPanel = grid;
    // No slots are made here; the page gets the function that makes them.
    page.itemPrefab = BuildBagSlot;
    page.itemDescription = BuildDescription(world, window);
    return page;
}

}  // namespace

BagScreenObjects BagScreenBuilder::Build(engine::World& world, engine::Object& canvas, UIManager& hub) {
    // The panel has the bag's size, so the page covers it exactly, while the equipment window and
    // the description lie outside its edges.
    engine::Object& panel = Placed(world, "BackpackPanel", canvas, {1.0f, 0.5f}, {-70.0f, 60.0f}, {BagSize.x, BagSize.y});
    UIEquipmentController& equipment = BuildEquipment(world, panel);
    UIInventoryPage& page = BuildPage(world, panel);
    MouseFollower& follower = BuildFollower(world, canvas);
    page.mouseFollower = follower;
    // Sits on the panel rather than on the page, so it stays active when the page is switched off.
    auto& controller = panel.Add<UIInventoryController>();
    hub.BackpackPanel = panel;
    hub.inventoryUI = page.GetObject();
    hub.MouseFollower = follower.GetObject();
    // The binder is stored in the hub and may run after the window is gone. A handle can be tested
    // then, where a captured reference would dangle.
    engine::Handle<UIEquipmentController> equipmentHandle = equipment;
    hub.SetBinder(UIManager::BindStep::Equipment, [equipmentHandle](Player& player) {
        auto* network = player.GetObject().Get<NetworkEquipment>();
        if (auto* window = equipmentHandle.Get(); window && network) window->Initialize(*network);
    });
    engine::Handle<UIInventoryController> controllerHandle = controller;
    engine::Handle<UIInventoryPage> pageHandle = page;
    hub.SetBinder(UIManager::BindStep::Bag, [controllerHandle, pageHandle](Player& player) {
        auto* bag = player.GetObject().Get<PlayerInventory>();
        // Unlike the equipment binder, this one also initializes for a player without the
        // inventory component, passing null as its data.
        if (auto* bound = controllerHandle.Get(); bound && pageHandle)
            bound->Initialize(player, bag ? &bag->InventoryData() : nullptr, *pageHandle.Get());
    });
    // Hides the bag and its description once everything is linked; the panel and the equipment
    // window are left active here.
    page.GetObject().SetActive(false);
    return {&panel, &page, &controller, &equipment, &follower};
}

}  // namespace game
