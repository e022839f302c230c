/*
 * Makes a scene object clickable so that it opens the leaderboard. Boot adds the component to the
 * named object, Awake gives it a trigger box if it has no collider, and OnEnable and OnDisable
 * keep the per-World registry that All and TryTap walk. Input arrives by two routes: pointer
 * events serve the mouse, while TryTap tests a world point against each registered board.
 * LateUpdate turns the hover flag into a tint.
 */
#include "game/lobby/NoticeBoard.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/Rect.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "game/drop_loot/LootKit.hpp"
#include "game/input/GameInput.hpp"
#include "game/ui/UILeaderboard.hpp"

#include <algorithm>
#include <map>

namespace game {

// A cork board in a dark frame with three pinned notes.
engine::SpritePtr NoticeBoard::Sprite() {
    // The lower-case letters are darker shades of their upper-case partners, and every letter used
    // in the rows below needs an entry here.
    const std::map<char, engine::Color32> palette{
        {'O', {30, 21, 18, 255}},    {'F', {104, 66, 40, 255}},  {'f', {72, 44, 28, 255}}, {'C', {176, 128, 78, 255}},
        {'c', {150, 106, 62, 255}},  {'P', {236, 227, 207, 255}}, {'p', {196, 184, 160, 255}},
        {'R', {224, 90, 72, 255}},   {'G', {242, 196, 90, 255}},
    };
    // clang-format off
    return engine::SpriteFromRows({
        "OOOOOOOOOOOOOOOOOOOOOOOO",
        "OFFFFFFFFFFFFFFFFFFFFFFO",
        "OFfffffffffffffffffffffO",
        "OFfCCCCCCCCCCCCCCCCCCfFO",
        "OFfCPPRPPCCcCCCCCGCCCfFO",
        "OFfCPpppPCCCCCPPPGPPCfFO",
        "OFfCPPPPPCcCCCPpppppCfFO",
        "OFfCPpppPCCCCCPPPPPPCfFO",
        "OFfCPPPPPCCCCCPpppppCfFO",
        "OFfCcCCCCCCRCCPPPPPPCfFO",
        "OFfCCCCCCCPPPCCCCCCcCfFO",
        "OFfCCCcCCCPppPCCCCCCCfFO",
        "OFfCCCCCCCPPPPCCCcCCCfFO",
        "OFfCCCCCCCPppPCCCCCCCfFO",
        "OFfCCCCCCCPPPPCCCCCCCfFO",
        "OFfCCCCCCCCCCCCCCCCCCfFO",
        "OFfffffffffffffffffffffO",
        "OFFFFFFFFFFFFFFFFFFFFFFO",
        "OOOOOOOOOOOOOOOOOOOOOOOO",
        "....Of..........fO......",
        "....Of..........fO......",
        "....OO..........OO......",
    }, palette, ObjectName, 32.0f, {0.5f, 0.0f});
    // clang-format on
}

void NoticeBoard::Boot(engine::World& world) {
    if (LootKit::Headless(world)) return;
    engine::Object* board = world.Find(ObjectName);
    // An inactive board is left alone, and the check for an existing component keeps a second Boot
    // from adding another.
    if (board && board->IsActiveInHierarchy() && !board->Get<NoticeBoard>()) board->Add<NoticeBoard>();
}

std::vector<NoticeBoard*> NoticeBoard::All(engine::World& world) {
    std::vector<NoticeBoard*> boards;
    for (const auto& handle : world.Service<Registry>().all) {
        // Handles whose board is gone resolve to null and are left out, so callers get usable
        // pointers only.
        if (NoticeBoard* board = handle.Get()) boards.push_back(board);
    }
    return boards;
}

bool NoticeBoard::TryTap(engine::World& world, engine::Vec2 point) {
    for (NoticeBoard* board : All(world)) {
        const engine::Collider* collider = board->GetObject().Get<engine::Collider>();
        const engine::Vec3 at = board->GetObject().Position();
        // Without a collider a 1 by 1 box around the position stands in; with the slack on each
        // side it becomes 1.4 by 1.4.
        engine::Rect box = collider ? collider->Bounds() : engine::Rect::FromCenter({at.x, at.y}, {1.0f, 1.0f});
        box = engine::Rect::FromMinMax(box.Min() - engine::Vec2{TapSlack, TapSlack},
                                       box.Max() + engine::Vec2{TapSlack, TapSlack});
        if (box.Contains(point)) {
            // The first hit ends the search, so overlapping boards open the leaderboard once.
            UILeaderboard::Open(world);
            return true;
        }
    }
    return false;
}

void NoticeBoard::Awake() {
    sr = GetObject().Get<engine::SpriteRenderer>();
    // Kept as the untinted colour from which LateUpdate starts every frame.
    baseColor = sr ? sr->color : engine::Color::White;
    if (GetObject().Get<engine::Collider>() || !sr || !sr->sprite) return;
    const engine::Rect bounds = sr->Bounds();
    const engine::Vec3 at = GetObject().Position();
    // The box takes the size of the drawn sprite. Its offset is the sprite's centre relative to
    // the object: a board at (4, 2) with bounds centred on (4, 2.5) gets (0, 0.5).
    auto& box = GetObject().Add<engine::BoxCollider>(engine::Vec2{bounds.width, bounds.height},
                                                      bounds.Center() - engine::Vec2{at.x, at.y});
    // As a trigger the box can be hit by the pointer without stopping movement, and LobbySpawn
    // does not count it as an obstacle.
    box.SetTrigger(true);
}

void NoticeBoard::OnEnable() { GetWorld().Service<Registry>().all.emplace_back(this); }

void NoticeBoard::OnDisable() {
    // Also sweeps out handles that have already died, so the registry does not collect them.
    std::erase_if(GetWorld().Service<Registry>().all,
                  [this](const engine::Handle<NoticeBoard>& board) { return !board || board.Get() == this; });
}

void NoticeBoard::LateUpdate() {
    engine::SpriteRenderer* renderer = sr.Get();
    if (!renderer) return;
    // Starting from the base colour keeps the tint from building up over frames; it also
    // overwrites colour changes made elsewhere. White becomes (1, 0.88, 0.6) under the mouse.
    engine::Color color = baseColor;
    if (hovered && !GameInput::TouchMode(GetWorld())) {
        color.g *= 0.88f;
        color.b *= 0.6f;
    }
    renderer->color = color;
}

void NoticeBoard::OnPointerEnter(engine::ui::PointerEventData& /*eventData*/) { hovered = true; }

void NoticeBoard::OnPointerExit(engine::ui::PointerEventData& /*eventData*/) { hovered = false; }

// The event system reaches world objects only where no screen element is under the pointer.
void NoticeBoard::OnPointerClick(engine::ui::PointerEventData& /*eventData*/) {
    // In touch mode the click is ignored, because TryTap handles taps and does not check the mode
    // itself.
    if (!GameInput::TouchMode(GetWorld())) UILeaderboard::Open(GetWorld());
}

}  // namespace game
