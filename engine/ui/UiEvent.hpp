#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace engine::ui {

/// The listeners of a widget event (a button's click, a field's submit). Listeners may add or
/// remove listeners while it is invoked: the call goes to those present when it began.
template <class... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;

    int AddListener(Listener listener) {
        listeners.push_back({nextId, std::move(listener)});
        return nextId++;
    }
    void RemoveListener(int id) {
        std::erase_if(listeners, [id](const Entry& entry) { return entry.id == id; });
    }
    void RemoveAllListeners() { listeners.clear(); }
    [[nodiscard]] std::size_t ListenerCount() const { return listeners.size(); }

    void Invoke(Args... args) const {
        const std::vector<Entry> current = listeners;
        for (const Entry& entry : current) entry.listener(args...);
    }

private:
    struct Entry {
        int id;
        Listener listener;
    };
    std::vector<Entry> listeners;
    int nextId = 1;
};

}  // namespace engine::ui
