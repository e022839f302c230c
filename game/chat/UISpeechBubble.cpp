/*
 * Builds and switches the typing indicator: a child object of the player carries both the sprite
 * and this component, so Show and Hide work by turning that one object on and off. BuildBelow
 * attaches everything first and leaves the object off until Show is called.
 */
#include "game/chat/UISpeechBubble.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include <map>

namespace game {
namespace {

struct SpeechPicture {
    engine::SpritePtr sprite;
};

constexpr int SortingOrder = 40;

}  // namespace

engine::SpritePtr UISpeechBubble::Picture(engine::World& world) {
    SpeechPicture& cached = world.Service<SpeechPicture>();
    // The sprite is drawn on the first call; later indicators in the same World share it.
    if (!cached.sprite) {
        const std::map<char, engine::Color32> palette{{'O', {30, 21, 18, 255}}, {'W', {246, 240, 226, 255}}};
        cached.sprite = engine::SpriteFromRows({".OOOOOOOOO.", "OWWWWWWWWWO", "OWOWWOWWOWO", "OWWWWWWWWWO",
                                                ".OOOOOOOOO.", "..OWO......", "..OO.......", "..O........"},
                                               palette, "SpeechBubble", 32.0f, {0.5f, 0.0f});
    }
    return cached.sprite;
}

UISpeechBubble& UISpeechBubble::BuildBelow(engine::Object& player) {
    engine::World& world = player.GetWorld();
    engine::Object& object = world.CreateObject(ObjectName, &player);
    // Local to the player, so the picture moves along with it.
    object.SetLocalPosition({OffsetX, Height, 0.0f});
    auto& picture = object.Add<engine::SpriteRenderer>();
    picture.sprite = Picture(world);
    picture.SetSortingLayerName("Effects");
    picture.sortingOrder = SortingOrder;
    auto& indicator = object.Add<UISpeechBubble>();
    object.SetActive(false);
    return indicator;
}

void UISpeechBubble::Show() { GetObject().SetActive(true); }

void UISpeechBubble::Hide() { GetObject().SetActive(false); }

}  // namespace game
