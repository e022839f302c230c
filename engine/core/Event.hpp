#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

/// A multicast event. Subscribing with a key that is already subscribed replaces that handler, so
/// a subscriber never runs twice; handlers may subscribe or unsubscribe while it is raised.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    void Subscribe(const void* key, Handler handler) {
        Unsubscribe(key);
        handlers.push_back({key, std::make_shared<Handler>(std::move(handler))});
    }
    void Unsubscribe(const void* key) {
        std::erase_if(handlers, [key](const Entry& entry) { return entry.key == key; });
    }
    void Clear() { handlers.clear(); }
    [[nodiscard]] bool IsEmpty() const { return handlers.empty(); }
    [[nodiscard]] std::size_t Count() const { return handlers.size(); }

    void Invoke(Args... args) const {
        const std::vector<Entry> snapshot = handlers;
        for (const Entry& entry : snapshot) {
            if (IsSubscribed(entry.handler)) (*entry.handler)(args...);
        }
    }

private:
    struct Entry {
        const void* key;
        std::shared_ptr<Handler> handler;
    };

    [[nodiscard]] bool IsSubscribed(const std::shared_ptr<Handler>& handler) const {
        return std::any_of(handlers.begin(), handlers.end(),
                           [&](const Entry& entry) { return entry.handler == handler; });
    }

    std::vector<Entry> handlers;
};

}  // namespace engine
