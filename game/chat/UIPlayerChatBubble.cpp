/*
 * Shows a player's latest chat line on a dark plate above the head and keeps the plates of nearby
 * players from covering each other. BuildBelow creates the canvas, tail and text under the player.
 * Show sets the text, sizes the plate with FitBacking, and starts separate deadlines for text and
 * tail that Update checks. FitBacking also enters the bubble in a list shared by the World, and
 * once per frame the first LateUpdate to run restacks the whole list. A bubble leaves that list
 * when its plate no longer shows.
 */
#include "game/chat/UIPlayerChatBubble.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/Camera.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/LayoutElement.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

#include "game/ui/KitStyle.hpp"
#include "game/ui/UIPlayerName.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace game {
namespace {

namespace ui = engine::ui;

// The carrier's resting height above the player. StackPlates returns to it before working out a
// lift, so BuildBelow and the stacking must share this value.
constexpr float Height = 1.75f;
// Measured in canvas units: at the carrier's scale of 1/32 the 200 units span 6.25 world units.
constexpr engine::Vec2 TextSize{200.0f, 10.0f};
constexpr std::string_view ZeroWidthSpace = "\u200B";
/// World units between two stacked plates (one art pixel).
constexpr float StackGap = 1.0f / 32.0f;

/// The World's bubbles that showed a plate since the last stacking, and the frame stacked last.
struct PlateStack {
    // Handles let a destroyed bubble be noticed and dropped during the next stacking.
    std::vector<engine::Handle<UIPlayerChatBubble>> bubbles;
    std::uint64_t frame = 0;
    // Tells "not stacked yet" apart from "stacked in frame 0", which the frame number alone cannot
    // do.
    bool hasRun = false;
};

engine::SpritePtr TailSprite() {
    const std::map<char, engine::Color32> palette{{'B', UIPlayerChatBubble::BackingColor}};
    return engine::SpriteFromRows({"BBBBB", ".BBB.", "..B.."}, palette, "ChatBubbleTail");
}

}  // namespace

// The component sits on the carrier, not on the player, so switching its own object off hides
// text, tail and plate together. The plate is not built here; FitBacking adds it when the first
// line is shown.
UIPlayerChatBubble& UIPlayerChatBubble::BuildBelow(engine::Object& player) {
    engine::World& world = player.GetWorld();
    engine::Object& carrier = world.CreateObject(ObjectName, &player);
    auto& canvas = carrier.Add<ui::Canvas>();
    canvas.renderMode = ui::RenderMode::WorldSpace;
    ui::RectOf(carrier).Place({0.5f, 0.5f}, {}, TextSize);
    carrier.SetLocalPosition({0.0f, Height, 0.0f});
    carrier.SetLocalScale({1.0f / 32.0f, 1.0f / 32.0f, 1.0f});

    engine::Object& tail = world.CreateObject("Bubble", &carrier);
    // The offset of -8 canvas units puts the tail's centre a quarter of a world unit below the
    // carrier.
    ui::RectOf(tail).Place({0.5f, 0.5f}, {0.0f, -8.0f}, {5.0f, 3.0f});
    auto& tailImage = tail.Add<ui::Image>();
    tailImage.sprite = TailSprite();
    tailImage.raycastTarget = false;
    tail.SetActive(false);

    engine::Object& message = world.CreateObject("Message", &carrier);
    ui::RectOf(message).Place({0.5f, 0.5f}, {}, TextSize);
    auto& text = message.Add<ui::Text>();
    text.horizontalAlignment = engine::text::HorizontalAlignment::Center;
    text.verticalAlignment = engine::text::VerticalAlignment::Middle;
    text.enableWordWrapping = false;
    text.raycastTarget = false;
    text.color = KitStyle::LightText;

    auto& chatBubble = carrier.Add<UIPlayerChatBubble>();
    chatBubble.bubble = tail;
    chatBubble.messageText = text;
    return chatBubble;
}

std::string UIPlayerChatBubble::Literal(std::string_view message) {
    std::string literal;
    literal.reserve(message.size());
    for (const char c : message) {
        literal += c;
        // A zero-width space after '<' keeps the text from reading as a tag: "<b>" becomes '<',
        // the invisible space, then "b>". Going byte by byte is fine in UTF-8, where '<' does not
        // occur inside a longer sequence.
        if (c == '<') literal += ZeroWidthSpace;
    }
    return literal;
}

double UIPlayerChatBubble::Now() const { return GetWorld().GetTime().time; }

void UIPlayerChatBubble::Start() {
    ApplyNameplateStyle();
    if (auto* canvas = GetObject().Get<ui::Canvas>()) {
        if (const engine::Camera* camera = engine::Camera::Main(GetWorld())) canvas->SetWorldCamera(*camera);
    }
}

void UIPlayerChatBubble::Show(std::string_view message) {
    // Style, text and fitting must run in this order, since the plate is measured from the text in
    // its final font and size.
    ApplyNameplateStyle();
    // Hide turns the carrying object off; without this no line would show after it.
    GetObject().SetActive(true);
    if (messageText) messageText->text = Literal(message);
    if (bubble) bubble->SetActive(true);
    FitBacking();
    // Both deadlines restart with each line, so a new line gets its full time even if the previous
    // one was about to expire.
    textHideAt = Now() + TextSeconds;
    bubbleHideAt = Now() + BubbleSeconds;
}

// Copies the look of the player's name tag onto the message, once. It is called from Start and
// from each Show, and isStyled is set only after a usable tag is found, so a tag that appears late
// is still picked up.
void UIPlayerChatBubble::ApplyNameplateStyle() {
    ui::Text* message = messageText.Get();
    if (isStyled || !message) return;
    // Looks among the parents first, then anywhere below the root, since the tag may sit on a
    // sibling branch.
    UIPlayerName* tag = GetObject().GetInParent<UIPlayerName>(true);
    if (!tag) tag = GetObject().Root().GetInChildren<UIPlayerName>(true);
    const ui::Text* name = tag ? tag->NameText() : nullptr;
    // A tag without a font of its own has not been set up yet; the next line tries again.
    if (!name || !name->font) return;
    isStyled = true;
    message->font = name->font;
    message->hasOutline = name->hasOutline;
    message->outlineColor = name->outlineColor;
    message->outlineWidth = name->outlineWidth;
    message->isBold = false;
    message->color = KitStyle::LightText;
    // The two texts can hang under different scales, so the font size is converted to make them
    // equally tall in the world. A name of size 20 at scale 0.05 and a message at 1/32 give 20 *
    // 0.05 * 32 = 32. If either scale is zero, the message keeps its size, which avoids a division
    // by zero.
    const float nameScale = std::fabs(name->GetObject().LossyScale().y);
    const float messageScale = std::fabs(message->GetObject().LossyScale().y);
    if (nameScale > 0.0f && messageScale > 0.0f)
        message->fontSize = static_cast<int>(std::lround(nameScale * static_cast<float>(name->fontSize) / messageScale));
}

void UIPlayerChatBubble::Hide() { GetObject().SetActive(false); }

void UIPlayerChatBubble::Update() {
    const double now = Now();
    // A negative deadline means nothing is pending. Setting it back to -1 makes each expiry act
    // once and leaves the other deadline alone.
    if (textHideAt >= 0.0 && now >= textHideAt) {
        textHideAt = -1.0;
        if (messageText) messageText->text.clear();
        if (backing) backing->SetActive(false);
    }
    if (bubbleHideAt >= 0.0 && now >= bubbleHideAt) {
        bubbleHideAt = -1.0;
        if (bubble) bubble->SetActive(false);
    }
}

void UIPlayerChatBubble::LateUpdate() {
    engine::World& world = GetWorld();
    auto& stacked = world.Service<PlateStack>();
    const std::uint64_t frame = world.GetTime().frameCount;
    // The first bubble to get here in a frame does the work for the World and the others return.
    // Stacking once per bubble would repeat the same result at growing cost.
    if (stacked.bubbles.empty() || (stacked.hasRun && stacked.frame == frame)) return;
    stacked.frame = frame;
    stacked.hasRun = true;
    StackPlates(world);
}

// The plate's world-space box, or nothing while it is missing or switched off. StackPlates takes
// an empty result as the sign to drop the bubble.
std::optional<engine::Rect> UIPlayerChatBubble::PlateRect() const {
    const engine::Object* plate = backing.Get();
    if (!plate || !plate->IsActiveInHierarchy()) return std::nullopt;
    // The cast is there because RectOf takes a non-const object; the corners are just read.
    const auto corners = ui::RectOf(const_cast<engine::Object&>(*plate)).WorldCorners();
    // Taking the smallest and largest coordinates gives an upright box even if the plate is
    // rotated, as the overlap test needs.
    engine::Vec2 low = corners[0];
    engine::Vec2 high = corners[0];
    for (const engine::Vec2 corner : corners) {
        low = {std::min(low.x, corner.x), std::min(low.y, corner.y)};
        high = {std::max(high.x, corner.x), std::max(high.y, corner.y)};
    }
    return engine::Rect::FromMinMax(low, high);
}

void UIPlayerChatBubble::StackPlates(engine::World& world) {
    // Every plate starts from its own place; one that no longer shows leaves the stack there.
    std::vector<UIPlayerChatBubble*> shown;
    // The predicate does more than choose: it resets each carrier to its resting height and
    // collects those still showing. Without the reset, last frame's lift would be added again.
    std::erase_if(world.Service<PlateStack>().bubbles, [&shown](const engine::Handle<UIPlayerChatBubble>& handle) {
        UIPlayerChatBubble* bubble = handle.Get();
        if (!bubble) return true;
        engine::Object& carrier = bubble->GetObject();
        carrier.SetLocalPosition({carrier.LocalPosition().x, Height, carrier.LocalPosition().z});
        if (!bubble->PlateRect()) return true;
        shown.push_back(bubble);
        return false;
    });
    const auto baseY = [](const UIPlayerChatBubble* bubble) { return bubble->GetObject().Position().y; };
    // The lowest plates are placed first and keep their spot while higher ones move up. The stable
    // sort keeps list order for equal heights, so two players at the same level do not swap from
    // frame to frame.
    std::stable_sort(shown.begin(), shown.end(), [&](auto* a, auto* b) { return baseY(a) < baseY(b); });
    std::vector<engine::Rect> placed;
    for (UIPlayerChatBubble* bubble : shown) {
        engine::Object& carrier = bubble->GetObject();
        float lift = 0.0f;
        // After each move the search starts over, because the raised plate may now touch one that
        // was clear before. A plate is moved up only, past the top of the one it overlaps.
        for (bool isMoved = true; isMoved;) {
            isMoved = false;
            const engine::Rect own = *bubble->PlateRect();
            for (const engine::Rect& other : placed) {
                if (!own.Overlaps(other)) continue;
                // For a plate at y 2.0 over one at y 1.9 with height 0.4, this adds 1.9 + 0.4 +
                // 0.03125 - 2.0 = 0.33125, leaving just the gap between them.
                lift += other.y + other.height + StackGap - own.y;
                carrier.SetLocalPosition({carrier.LocalPosition().x, Height + lift, carrier.LocalPosition().z});
                isMoved = true;
                break;
            }
        }
        // Measured again after the last move, so later plates avoid the place where this one ended
        // up.
        placed.push_back(*bubble->PlateRect());
    }
}

void UIPlayerChatBubble::FitBacking() {
    if (!messageText) return;
    engine::Object& textObject = messageText->GetObject();
    if (!backing) {
        engine::World& world = GetWorld();
        engine::Object& plate = world.CreateObject("ChatBacking", textObject.Parent());
        // Takes the text's index among its siblings so that the plate comes before the text and is
        // drawn behind it.
        plate.SetSiblingIndex(textObject.SiblingIndex());
        auto& image = plate.Add<ui::Image>();
        image.color = BackingColor.ToColor();
        image.raycastTarget = false;
        plate.Add<ui::LayoutElement>().ignoreLayout = true;
        backing = plate;
    }
    const engine::Rect bounds = messageText->TextBounds();
    // With nothing to frame, the plate is switched off, and the next stacking removes the bubble
    // from the list.
    if (messageText->text.empty() || bounds.width <= 0.0f) {
        backing->SetActive(false);
        return;
    }
    auto& stacked = GetWorld().Service<PlateStack>().bubbles;
    // Stacking drops hidden plates, so a bubble has to enter again when it shows a line; the
    // search prevents a second entry if it is still listed.
    if (std::find(stacked.begin(), stacked.end(), engine::Handle<UIPlayerChatBubble>(this)) == stacked.end())
        stacked.emplace_back(this);
    const auto& textRect = ui::RectOf(textObject);
    auto& plateRect = ui::RectOf(*backing.Get());
    const float fontSize = static_cast<float>(messageText->fontSize);
    const engine::Vec3 scale = textObject.LocalScale();
    plateRect.SetAnchors(textRect.AnchorMin(), textRect.AnchorMax());
    plateRect.SetPivot({0.5f, 0.5f});
    plateRect.SetRotation(textRect.Rotation());
    backing->SetLocalScale({1.0f, 1.0f, 1.0f});
    // The padding grows with the font: size 20 adds 14 units of width and 10 of height, so bounds
    // of 100 by 18 give a plate of 114 by 28 at scale 1. The plate's own scale is 1, so the text's
    // scale is multiplied in here.
    plateRect.SetSizeDelta({(bounds.width + 0.7f * fontSize) * scale.x, (bounds.height + 0.5f * fontSize) * scale.y});
    const engine::Vec2 centre = bounds.Center();
    // The text's bounds need not be centred on its rectangle, so their centre is added as an
    // offset. This relies on the plate's pivot being in its middle.
    plateRect.SetAnchoredPosition(textRect.AnchoredPosition() + engine::Vec2{centre.x * scale.x, centre.y * scale.y});
    backing->SetActive(true);
}

}  // namespace game
