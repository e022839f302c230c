/*
 * Builds an event from side, type and connection; channel, data and error keep their defaults.
 */
#include "net/transport/Transport.hpp"

namespace net {

TransportEvent Transport::MakeEvent(TransportSide side, TransportEventType type, TransportConnectionId connection) {
    TransportEvent event;
    event.side = side;
    event.type = type;
    event.connectionId = connection;
    return event;
}

}  // namespace net
