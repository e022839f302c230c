#pragma once

#include "engine/core/Task.hpp"
#include "net/core/NetworkBehaviour.hpp"

namespace game {

/// On the owning client, once the object is the local player: binds the screens' hub and the
/// camera to it, once per object.
class LocalPlayerInitializer final : public net::NetworkBehaviour {
public:
    void OnStartLocalPlayer() override;

    [[nodiscard]] bool IsInitialized() const { return initialized; }

private:
    engine::Task BindWhenHubExists();
    void Bind();

    bool initialized = false;
};

}  // namespace game
