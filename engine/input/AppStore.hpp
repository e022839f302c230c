#pragma once

#include <functional>

namespace engine {
class World;
}

namespace engine::input {

/// The platform's app store, opened on its start page. A desktop has none; a phone port installs
/// the call into its store application (and tests install one that records the opening).
class AppStore {
public:
    /// Starts the store application; false when it could not be started.
    using Opener = std::function<bool()>;

    static void SetOpener(World& world, Opener opener);
    /// Opens the store; false, with a warning, where there is none or it failed to start.
    static bool Open(World& world);

private:
    Opener opener;
};

}  // namespace engine::input
