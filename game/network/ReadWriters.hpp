#pragma once

#include "net/wire/NetworkReader.hpp"
#include "net/wire/NetworkWriter.hpp"

#include "game/model/InventoryItem.hpp"

namespace net {
class WireTypes;
}

namespace game {

// A bag slot on the wire: item id, then quantity, each a VarInt.
bool WireWrite(net::NetworkWriter& writer, const InventoryItem& item);
bool WireRead(net::NetworkReader& reader, InventoryItem& item);

/// Installs the wire routines of the game's own records and enumerations; run once before the
/// first scene, on clients and server alike.
void InitReadWriters(net::WireTypes& types);

}  // namespace game
