/*
 * Defines how a bag slot crosses the network and enters the game's enumerations, records and lists
 * in the wire type table under fixed names. The two InventoryItem routines mirror each other, and
 * InitReadWriters makes that type, alone and in a list, known to the table.
 */
#include "game/network/ReadWriters.hpp"

#include "engine/math/Vector.hpp"

#include "net/core/Messages.hpp"
#include "net/wire/Wire.hpp"
#include "net/wire/WireTypes.hpp"

#include "game/lobby/GameMode.hpp"
#include "game/lobby/MatchEventFx.hpp"
#include "game/lobby/MatchResult.hpp"
#include "game/match/ArenaCamp.hpp"
#include "game/model/ItemTypes.hpp"
#include "game/network/AuthMessages.hpp"
#include "game/popups/DamagePopup.hpp"
#include "game/ui/UIMessage.hpp"
#include "game/ui/UISkillPanel.hpp"

#include <vector>

namespace game {

// Nothing marks the fields on the wire, so WireRead must take them in this same order.
bool WireWrite(net::NetworkWriter& writer, const InventoryItem& item) {
    writer.WriteVarInt(item.itemID);
    writer.WriteVarInt(item.quantity);
    return writer.Ok();
}

// The check comes after both reads: on false, item has already been overwritten and must not be
// used.
bool WireRead(net::NetworkReader& reader, InventoryItem& item) {
    item.itemID = reader.ReadVarInt32();
    item.quantity = reader.ReadVarInt32();
    return reader.Ok();
}

void InitReadWriters(net::WireTypes& types) {
    // The names are independent of the C++ spelling: std::vector<InventoryItem> is entered as
    // "List<InventoryItem>", std::vector<float> as "float[]".
    types.Register<GameMode>("GameMode");
    types.Register<MatchEventFx>("MatchEventFx");
    types.Register<EquipmentType>("EquipmentType");
    types.Register<MatchResult>("MatchResult");
    types.Register<DamagePopup::PopupType>("DamagePopup.PopupType");
    types.Register<UISkillPanel::SkillType>("UISkillPanel.SkillType");
    types.Register<UIMessage::MessageType>("UIMessage.MessageType");
    types.Register<ArenaCamp::Blessing>("ArenaCamp.Blessing");
    types.Register<InventoryItem>("InventoryItem");
    types.Register<std::vector<InventoryItem>>("List<InventoryItem>");
    types.Register<engine::Vec2>("Vector2");
    types.Register<engine::Vec3>("Vector3");
    types.Register<std::vector<engine::Vec2>>("Vector2[]");
    types.Register<std::vector<float>>("float[]");
    types.Register<AuthRequestMessage>("AuthRequestMessage");
    types.Register<AuthResponseMessage>("AuthResponseMessage");
}

}  // namespace game
