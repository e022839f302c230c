#pragma once

#include "net/transport/Transport.hpp"

#include <cstddef>
#include <deque>
#include <optional>
#include <unordered_map>
#include <vector>

namespace net {

/// Holds each connection to a number of handled messages per frame, so that one peer flooding
/// its socket cannot take the frame from the others. Messages past a connection's budget wait,
/// in arrival order, for its next frames; nothing overtakes a waiting message.
class ReceiveQueue {
public:
    struct Message {
        std::vector<std::byte> bytes;
        Channel channel = Channel::Reliable;
    };

    /// Every connection's budget is full again.
    void StartFrame();
    /// True when a message that just arrived may be handled now (and counts it); false when it
    /// has to wait behind the budget.
    [[nodiscard]] bool TryCount(int connectionId, int messagesPerFrame);
    /// Puts a message behind the connection's waiting ones; returns how many wait now.
    std::size_t Wait(int connectionId, Message message);
    /// The next waiting message if the budget allows (and counts it).
    [[nodiscard]] std::optional<Message> NextDue(int connectionId, int messagesPerFrame);
    /// Connections with messages waiting.
    [[nodiscard]] std::vector<int> WaitingConnections() const;
    void Forget(int connectionId);

private:
    struct Inbox {
        int handledThisFrame = 0;
        std::deque<Message> waiting;
    };

    std::unordered_map<int, Inbox> inboxes;
};

}  // namespace net
