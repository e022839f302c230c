/*
 * Decides which looks, faces and trails a player may wear, and stores and changes the choice.
 * Ownership goes from a kind and index through the item database to an item id, which is then
 * sought in the lobby record's unlocked list. The choice lives in the preference store under one
 * key per kind. Putting something on writes that key first and then sends the index as a command
 * on the local player's lobby record.
 */
#include "game/cosmetics/Cosmetics.hpp"

#include "engine/core/World.hpp"
#include "engine/prefs/Preferences.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/audio/GameSettings.hpp"
#include "game/data/ItemDatabase.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/Player.hpp"
#include "game/ui/UIMessage.hpp"

#include <algorithm>
#include <cstdint>

namespace game {
namespace {

// The trail case leaves the switch for the last return, so a value outside the enum also gets a
// key.
const char* PrefKeyOf(Cosmetics::Kind kind) {
    switch (kind) {
        case Cosmetics::Kind::Look: return Cosmetics::LookPrefKey;
        case Cosmetics::Kind::Face: return Cosmetics::FacePrefKey;
        case Cosmetics::Kind::Trail: break;
    }
    return Cosmetics::TrailPrefKey;
}

}  // namespace

int Cosmetics::CountOf(Kind kind) {
    switch (kind) {
        case Kind::Look: return static_cast<int>(Looks.size());
        case Kind::Face: return static_cast<int>(Faces.size());
        case Kind::Trail: break;
    }
    return static_cast<int>(Trails.size());
}

// Looks have two free entries, 0 and 1; the other kinds have only entry 0.
bool Cosmetics::IsFree(Kind kind, int index) { return kind == Kind::Look ? IsFreeLook(index) : index == 0; }

std::shared_ptr<const CosmeticItemSO> Cosmetics::Find(const engine::World& world, Kind kind, int index) {
    const ItemDatabase* database = ItemDatabase::Instance(world);
    if (!database) return nullptr;
    for (const ItemPtr& item : database->AllItems()) {
        // The cast yields null for items that are not cosmetics, which skips them.
        auto cosmetic = std::dynamic_pointer_cast<const CosmeticItemSO>(item);
        if (cosmetic && cosmetic->CosmeticKind() == kind && cosmetic->Index() == index) return cosmetic;
    }
    return nullptr;
}

bool Cosmetics::Owns(const LobbyPlayer* player, Kind kind, int index) {
    // Tested before the record, so a free entry counts as owned even with a null player: look 1 is
    // true at once, while look 2 needs a record and a matching item.
    if (IsFree(kind, index)) return true;
    if (!player) return false;
    const auto cosmetic = Find(player->GetWorld(), kind, index);
    return cosmetic && OwnsItem(player, cosmetic->ItemID);
}

bool Cosmetics::OwnsItem(const LobbyPlayer* player, int itemId) {
    return player && player->unlockedCosmetics.Contains(itemId);
}

int Cosmetics::SavedChoice(engine::World& world, Kind kind) {
    const int saved = GameSettings::Store(world).GetInt(PrefKeyOf(kind), 0);
    // The stored number may lie outside the table: with six looks, 9 becomes 5 and -1 becomes 0.
    // The clamp needs a table with at least one entry.
    return std::clamp(saved, 0, CountOf(kind) - 1);
}

void Cosmetics::SetSavedChoice(engine::World& world, Kind kind, int index) {
    engine::Preferences& store = GameSettings::Store(world);
    store.SetInt(PrefKeyOf(kind), index);
    store.Save();
}

LobbyPlayer* Cosmetics::LocalLobbyPlayer(const engine::World& world) {
    const Player* player = Player::LocalPlayer(world);
    return player ? player->GetObject().Get<LobbyPlayer>() : nullptr;
}

void Cosmetics::Wear(engine::World& world, Kind kind, int index) {
    LobbyPlayer* record = LocalLobbyPlayer(world);
    if (!record) return;
    SetSavedChoice(world, kind, index);
    // The commands carry one byte; the longest table has seven entries, so each table index fits.
    const auto wire = static_cast<std::uint8_t>(index);
    switch (kind) {
        case Kind::Look: record->CmdSetAppearance(wire); return;
        case Kind::Face: record->CmdSetFace(wire); return;
        case Kind::Trail: break;
    }
    record->CmdSetTrail(wire);
}

void Cosmetics::ToggleWear(engine::World& world, const CosmeticItemSO* item) {
    if (!item) return;
    const Kind kind = item->CosmeticKind();
    // Must be read before Wear, which overwrites the saved choice. Taking off means wearing index
    // 0 of the same kind.
    const bool isWorn = SavedChoice(world, kind) == item->Index();
    Wear(world, kind, isWorn ? 0 : item->Index());
    if (UIMessage* toast = UIMessage::Instance(world)) {
        toast->ShowMessage((isWorn ? "Took off: " : "Now wearing: ") + item->DisplayName(), UIMessage::MessageType::Info);
    }
    GameAudio::Play(world, "equip", 0.5f, 0.05f);
}

}  // namespace game
