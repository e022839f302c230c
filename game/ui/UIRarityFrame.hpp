#pragma once

#include <string_view>

namespace engine::ui {
class Image;
}

namespace game {

class ItemSO;

/// A frame in the rarity's colour behind an item icon in a slot, so that the rarity shows. The
/// frame is a child "RarityFrame" of the icon's parent, made on the first uncommon item and then
/// only shown, hidden and recoloured.
class UIRarityFrame {
public:
    static constexpr std::string_view FrameName = "RarityFrame";
    static constexpr std::string_view FrameSprite = "ui_rarity_frame";

    /// Shows and tints the frame for an item above Common; hides it for no item or a Common one.
    /// Nothing for a missing icon or an icon without a parent.
    static void Apply(engine::ui::Image* icon, const ItemSO* item);
};

}  // namespace game
