/*
 * Counts handled messages per connection and frame, and stores those past the budget until NextDue
 * hands them out in later frames.
 */
#include "net/core/ReceiveQueue.hpp"

namespace net {

void ReceiveQueue::StartFrame() {
    // An inbox with nothing waiting holds only its count, which is about to be reset, so erasing
    // it loses nothing and keeps the map small.
    std::erase_if(inboxes, [](const auto& entry) { return entry.second.waiting.empty(); });
    for (auto& [connectionId, inbox] : inboxes) inbox.handledThisFrame = 0;
}

bool ReceiveQueue::TryCount(int connectionId, int messagesPerFrame) {
    Inbox& inbox = inboxes[connectionId];
    // A waiting message blocks a new one even when budget is left; otherwise the new one would
    // overtake it.
    if (!inbox.waiting.empty() || inbox.handledThisFrame >= messagesPerFrame) return false;
    ++inbox.handledThisFrame;
    return true;
}

std::size_t ReceiveQueue::Wait(int connectionId, Message message) {
    Inbox& inbox = inboxes[connectionId];
    inbox.waiting.push_back(std::move(message));
    return inbox.waiting.size();
}

std::optional<ReceiveQueue::Message> ReceiveQueue::NextDue(int connectionId, int messagesPerFrame) {
    const auto found = inboxes.find(connectionId);
    if (found == inboxes.end()) return std::nullopt;
    Inbox& inbox = found->second;
    // The budget is shared with TryCount: after 150 direct messages of 200, 50 more may come from
    // here.
    if (inbox.waiting.empty() || inbox.handledThisFrame >= messagesPerFrame) return std::nullopt;
    ++inbox.handledThisFrame;
    Message message = std::move(inbox.waiting.front());
    inbox.waiting.pop_front();
    return message;
}

std::vector<int> ReceiveQueue::WaitingConnections() const {
    std::vector<int> connectionIds;
    for (const auto& [connectionId, inbox] : inboxes) {
        if (!inbox.waiting.empty()) connectionIds.push_back(connectionId);
    }
    return connectionIds;
}

void ReceiveQueue::Forget(int connectionId) { inboxes.erase(connectionId); }

}  // namespace net
