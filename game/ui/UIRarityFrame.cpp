/*
 * Keeps at most one frame per slot by looking for it by name under the icon's parent before making
 * one. A new frame is placed behind the icon, and later calls reuse it.
 */
#include "game/ui/UIRarityFrame.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/LayoutElement.hpp"
#include "engine/ui/RectTransform.hpp"

#include "game/drop_loot/LootKit.hpp"
#include "game/model/ItemSO.hpp"
#include "game/model/RarityStyle.hpp"

namespace game {

namespace {

engine::ui::Image& CreateFrame(engine::ui::Image& icon, engine::Object& slot) {
    engine::Object& iconObject = icon.GetObject();
    engine::World& world = iconObject.GetWorld();
    engine::Object& frame = world.CreateObject(std::string(UIRarityFrame::FrameName));
    engine::ui::RectTransform& rect = engine::ui::RectOf(frame);
    frame.SetLayer(iconObject.Layer());
    frame.SetParent(&slot, false);
    // Taking over the icon's index pushes the icon one place back, so the frame is drawn first and
    // lies behind it: an icon at 2 moves to 3.
    frame.SetSiblingIndex(iconObject.SiblingIndex());
    // Keeps a layout group on the slot from giving the frame a cell of its own; the anchors below
    // stretch it over the whole slot.
    frame.Add<engine::ui::LayoutElement>().ignoreLayout = true;
    rect.SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    rect.SetOffsetMin({0.0f, 0.0f});
    rect.SetOffsetMax({0.0f, 0.0f});
    engine::ui::Image& image = frame.Add<engine::ui::Image>();
    image.sprite = LootKit::Get(world, UIRarityFrame::FrameSprite);
    image.type = engine::ui::Image::Type::Sliced;
    image.raycastTarget = false;
    return image;
}

}  // namespace

void UIRarityFrame::Apply(engine::ui::Image* icon, const ItemSO* item) {
    if (!icon) return;
    engine::Object* slot = icon->GetObject().Parent();
    if (!slot) return;
    engine::Object* existing = slot->FindChild(FrameName);
    if (!item || item->Rarity == ItemRarity::Common) {
        // A slot that never had a frame does not get one just to hide it.
        if (existing) existing->SetActive(false);
        return;
    }
    engine::ui::Image* frame = existing ? existing->Get<engine::ui::Image>() : &CreateFrame(*icon, *slot);
    if (existing) existing->SetActive(true);
    if (frame) frame->color = RarityStyle::ColorOf(item->Rarity);
}

}  // namespace game
