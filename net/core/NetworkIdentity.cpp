/*
 * Ties an object to its network role: it finds the owner's connection, caches the networked
 * components, and unspawns the object from a running server when it is destroyed.
 */
#include "net/core/NetworkIdentity.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "net/core/NetworkBehaviour.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkServer.hpp"
#include "net/core/NetworkTransform.hpp"

namespace net {

void NetworkIdentity::OnDestroy() {
    NetworkContext* network = GetWorld().FindService<NetworkContext>();
    if (isServer && netId != 0 && network && network->IsServerActive()) network->Server().Unspawn(*this);
}

NetworkConnection* NetworkIdentity::ConnectionToClient() const {
    // The id alone cannot tell, because its initial -1 lies in the range used for bots.
    if (!hasOwner) return nullptr;
    NetworkContext* network = GetWorld().FindService<NetworkContext>();
    if (!network || !network->IsServerActive()) return nullptr;
    return network->Server().FindConnection(ownerConnectionId);
}

const std::vector<NetworkBehaviour*>& NetworkIdentity::Behaviours() {
    if (!hasBehaviours) CollectBehaviours();
    return behaviours;
}

NetworkBehaviour* NetworkIdentity::BehaviourAt(std::size_t index) {
    const auto& all = Behaviours();
    return index < all.size() ? all[index] : nullptr;
}

NetworkTransform* NetworkIdentity::SyncedTransform() {
    // Destroying a parent marks the transform destroyed without counting a change here.
    const std::uint64_t version = GetObject().SubtreeVersion();
    // The stored version starts at the largest value, so the first call looks the component up. A
    // null result is cached too, until the version changes.
    if (version != syncedTransformVersion || (syncedTransform && syncedTransform->IsDestroyed())) {
        syncedTransform = GetObject().Get<NetworkTransform>();
        syncedTransformVersion = version;
    }
    return syncedTransform;
}

void NetworkIdentity::CollectBehaviours() {
    // Replaces the cached list, which is not refreshed by itself when components are added or
    // removed.
    behaviours = GetObject().GetAllInChildren<NetworkBehaviour>(true);
    hasBehaviours = true;
}

}  // namespace net
