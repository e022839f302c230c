#pragma once

#include <string>
#include <string_view>

namespace engine {
class Object;
}

namespace game {

/// What a bag item does when its owner uses it. Runs on the server only; false refuses the use,
/// so nothing is removed from the bag.
class IItemAction {
public:
    virtual ~IItemAction() = default;

    [[nodiscard]] virtual std::string_view ActionName() const = 0;
    /// Sound clip name, empty for none.
    [[nodiscard]] virtual std::string actionSFX() const = 0;
    virtual bool PerformAction(engine::Object& character) const = 0;
};

}  // namespace game
