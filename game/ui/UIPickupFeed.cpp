/*
 * Shows picked-up items as short lines that rise from above the local player's head and fade. Add
 * either merges a pickup into a recent line of the same item or takes a line from the pool,
 * building one from the template when the pool is empty. LateUpdate then ages, places and fades
 * the lines, and Retire moves finished ones back to the pool. An entry is thus in one of two
 * lists, shown in entries or hidden in pool, and entries stays in the order the lines were added.
 */
#include "game/ui/UIPickupFeed.hpp"

#include "engine/core/World.hpp"
#include "engine/render/Camera.hpp"

#include "game/data/ItemDatabase.hpp"
#include "game/model/ItemSO.hpp"
#include "game/model/RarityStyle.hpp"
#include "game/player/Player.hpp"
#include "game/ui/SceneInstance.hpp"
#include "game/ui/UIMessage.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace game {
namespace {

namespace ui = engine::ui;

// The fade takes up the end of a line's life: with a lifetime of 1.6 it starts at age 1.2.
constexpr float FadeSeconds = 0.4f;
constexpr float ShadowAlpha = 0.85f;

/// A new text child like the template's one of that name.
engine::Handle<ui::Text> CopyText(const engine::Object& from, engine::Object& line, const char* name) {
    // A template without this child, or with one lacking a text or a rect, gives an empty handle.
    // The feed then runs without that part, as users of the handle test it.
    const engine::Object* source = from.FindChild(name);
    const ui::Text* sourceText = source ? source->Get<ui::Text>() : nullptr;
    const ui::RectTransform* sourceRect = source ? source->Get<ui::RectTransform>() : nullptr;
    if (!sourceText || !sourceRect) return {};
    engine::Object& object = line.GetWorld().CreateObject(name, &line);
    ui::RectTransform& rect = ui::RectOf(object);
    rect.SetAnchors(sourceRect->AnchorMin(), sourceRect->AnchorMax());
    rect.SetPivot(sourceRect->Pivot());
    rect.SetSizeDelta(sourceRect->SizeDelta());
    rect.SetAnchoredPosition(sourceRect->AnchoredPosition());
    auto& text = object.Add<ui::Text>();
    text.font = sourceText->font;
    text.fontSize = sourceText->fontSize;
    text.color = sourceText->color;
    text.horizontalAlignment = sourceText->horizontalAlignment;
    text.verticalAlignment = sourceText->verticalAlignment;
    text.richText = sourceText->richText;
    text.enableWordWrapping = sourceText->enableWordWrapping;
    text.hasOutline = sourceText->hasOutline;
    text.outlineColor = sourceText->outlineColor;
    text.outlineWidth = sourceText->outlineWidth;
    // Set here and not taken from the template, so that feed lines do not catch clicks.
    text.raycastTarget = false;
    return text;
}

std::string Capitals(std::string text) {
    // The parameter is unsigned char because toupper is undefined for negative values, which a
    // plain char can hold.
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

}  // namespace

void UIPickupFeed::Awake() {
    SceneInstance<UIPickupFeed>::Set(*this);
    // The template is kept hidden and serves as the source of layout and style for new lines.
    if (lineTemplate) lineTemplate->GetObject().SetActive(false);
}

void UIPickupFeed::Show(engine::World& world, int itemId, int quantity) {
    if (UIPickupFeed* feed = Instance(world)) feed->Add(itemId, quantity);
}

UIPickupFeed* UIPickupFeed::Instance(const engine::World& world) { return SceneInstance<UIPickupFeed>::Get(world); }

void UIPickupFeed::Add(int itemId, int quantity) {
    engine::World& world = GetWorld();
    const ItemDatabase* database = ItemDatabase::Instance(world);
    const ItemPtr item = database ? database->GetItem(itemId) : nullptr;
    // An unknown item, a World without a database or a feed without a template shows nothing.
    // MakeLine relies on this test when it uses the template.
    if (!item || !lineTemplate) return;
    // Merging needs an age below mergeWindow, counted from the last pickup on that line. Two
    // potions and then three more after 0.5 s give one line of 5, while after 0.8 s the three get
    // a line of their own. At most one line of an item is young enough, so the first match is the
    // right one.
    auto merged = std::ranges::find_if(entries, [&](const Entry& e) { return e.itemId == itemId && e.age < mergeWindow; });
    Entry* line = nullptr;
    if (merged != entries.end()) {
        merged->quantity += quantity;
        // Starts the line's life again, so quick pickups can keep it alive without end. It also
        // drops back to its starting height, since the rise is worked out from the age.
        merged->age = 0.0f;
        line = &*merged;
    } else {
        Entry fresh = TakeLine();
        fresh.itemId = itemId;
        fresh.quantity = quantity;
        fresh.age = 0.0f;
        // A line from the pool was hidden when it retired.
        if (fresh.rt) fresh.rt->GetObject().SetActive(true);
        entries.push_back(fresh);
        // This pointer into the vector holds until entries next grows or shrinks, so it is used
        // within this call and not kept.
        line = &entries.back();
    }
    const std::string name = item->DisplayName();
    // A single item has no number: "+ Health Potion" for one, "+ 3 Health Potion" for three.
    const std::string shown = line->quantity < 2 ? "+ " + name : "+ " + std::to_string(line->quantity) + " " + name;
    if (ui::Text* text = line->text.Get()) {
        text->text = shown;
        text->color = RarityStyle::ColorOf(item->Rarity);
    }
    if (ui::Text* shadow = line->shadow.Get()) shadow->text = shown;
    // Applies to merged pickups too, so each epic or better find is announced even when it adds no
    // new line.
    if (item->Rarity > ItemRarity::Rare) {
        if (UIMessage* toast = UIMessage::Instance(world)) {
            toast->ShowMessage(RarityStyle::Colored(Capitals(RarityStyle::Label(item->Rarity)), item->Rarity) + ": " + name,
                               UIMessage::MessageType::Info);
        }
    }
}

UIPickupFeed::Entry UIPickupFeed::TakeLine() {
    if (pool.empty()) return MakeLine();
    // A pooled entry still has its former item, quantity and age, which Add overwrites.
    Entry line = pool.back();
    pool.pop_back();
    return line;
}

UIPickupFeed::Entry UIPickupFeed::MakeLine() {
    const engine::Object& source = lineTemplate->GetObject();
    engine::Object& line = GetWorld().CreateObject(source.Name(), source.Parent());
    ui::RectTransform& rect = ui::RectOf(line);
    const ui::RectTransform& sourceRect = *lineTemplate.Get();
    // Anchored at the feed's pivot, where feed-space points are measured from.
    const ui::RectTransform& feed = ui::RectOf(GetObject());
    rect.SetAnchors(feed.Pivot(), feed.Pivot());
    rect.SetPivot(sourceRect.Pivot());
    rect.SetSizeDelta(sourceRect.SizeDelta());
    Entry entry;
    entry.rt = rect;
    // The shadow is made before the text so that the text is drawn over it.
    entry.shadow = CopyText(source, line, "Shadow");
    entry.text = CopyText(source, line, "Text");
    return entry;
}

// Turns a point headOffset above the player into the feed's local space. On false the output must
// not be used: there is no main camera, no local player, or the point could not be converted.
bool UIPickupFeed::Anchor(engine::Vec2& anchor) const {
    engine::World& world = GetWorld();
    const engine::Camera* camera = engine::Camera::Main(world);
    const Player* local = Player::LocalPlayer(world);
    if (!camera || !local) return false;
    const engine::Vec3 head = local->GetObject().Position() + engine::Vec3{0.0f, headOffset, 0.0f};
    const engine::Vec3 screen = camera->WorldToScreenPoint(head);
    return ui::RectOf(GetObject()).ScreenToLocal(screen.XY(), anchor);
}

void UIPickupFeed::Retire(std::size_t index) {
    // Copied first, because the erase destroys the element in the list. Erasing in place, not by
    // swapping with the last, keeps the others in order.
    Entry line = entries[index];
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
    if (line.rt) line.rt->GetObject().SetActive(false);
    pool.push_back(line);
}

void UIPickupFeed::LateUpdate() {
    if (entries.empty()) return;
    engine::Vec2 anchor;
    const bool anchored = Anchor(anchor);
    const float dt = GetWorld().GetTime().deltaTime;
    int placed = 0;
    // Runs from newest to oldest. Removing an entry then shifts only those already handled, and
    // the newest line gets the lowest place.
    for (std::size_t i = entries.size(); i-- > 0;) {
        Entry& line = entries[i];
        line.age += dt;
        // Without an anchor all lines retire at once instead of staying at an old position. After
        // Retire the reference no longer names this entry, so the loop must go on at once.
        if (!anchored || line.age >= lifetime || !line.rt) {
            Retire(i);
            continue;
        }
        // Each line placed before this one lifts it by lineHeight. With the default values, the
        // second newest at age 0.5 sits 7 + 11 = 18 above the anchor.
        const float y = anchor.y + line.age * riseSpeed + lineHeight * static_cast<float>(placed);
        // Rounded to whole units so that the text does not land between pixels as it rises.
        line.rt->SetAnchoredPosition({std::nearbyint(anchor.x), std::nearbyint(y)});
        ++placed;
        // With the default lifetime, age 1.4 leaves 0.2 s of the 0.4 s fade and gives 0.5. Before
        // age 1.2 the clamp holds it at 1.
        const float alpha = std::clamp((lifetime - line.age) / FadeSeconds, 0.0f, 1.0f);
        if (ui::Text* text = line.text.Get()) text->color.a = alpha;
        if (ui::Text* shadow = line.shadow.Get()) shadow->color.a = ShadowAlpha * alpha;
    }
}

}  // namespace game
