#pragma once

namespace net {
class NetworkIdentity;
}

namespace game {

/// An object that a player places from the bag; told its owner once, right after it is created
/// and before it is spawned (server only).
class IPlaceable {
public:
    virtual ~IPlaceable() = default;

    virtual void SetOwner(net::NetworkIdentity& newOwner) = 0;
};

}  // namespace game
