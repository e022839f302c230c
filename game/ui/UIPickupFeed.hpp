#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

#include <vector>

namespace engine {
class World;
}

namespace game {

/// Short floating lines above the local player's head, one a pickup ("+ 3 Health Potion"),
/// merging quick repeats of one item, each rising and fading out; epic and legendary finds are
/// also announced in the toast. Lines are pooled, never destroyed while the feed exists.
class UIPickupFeed final : public engine::Component {
public:
    /// One line on screen.
    struct Entry {
        engine::Handle<engine::ui::RectTransform> rt;
        engine::Handle<engine::ui::Text> text;
        engine::Handle<engine::ui::Text> shadow;
        int itemId = 0;
        int quantity = 0;
        float age = 0.0f;
    };

    /// One feed line with the children "Shadow" and "Text"; hidden when the feed wakes.
    engine::Handle<engine::ui::RectTransform> lineTemplate;
    float lifetime = 1.6f;
    float riseSpeed = 14.0f;
    float headOffset = 0.95f;
    float lineHeight = 11.0f;
    float mergeWindow = 0.8f;

    /// Adds a line when the World has a feed; nothing otherwise.
    static void Show(engine::World& world, int itemId, int quantity);
    [[nodiscard]] static UIPickupFeed* Instance(const engine::World& world);

    /// The lines on screen, oldest first.
    [[nodiscard]] const std::vector<Entry>& Entries() const { return entries; }

    void Awake() override;
    void LateUpdate() override;

private:
    void Add(int itemId, int quantity);
    [[nodiscard]] Entry TakeLine();
    [[nodiscard]] Entry MakeLine();
    [[nodiscard]] bool Anchor(engine::Vec2& anchor) const;
    void Retire(std::size_t index);

    std::vector<Entry> entries;
    std::vector<Entry> pool;
};

}  // namespace game
