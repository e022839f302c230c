#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Task.hpp"

#include <cstdint>

namespace engine {

class World;
class Object;
class Collider;
struct Collision;
namespace cast_detail {
struct TypeNumbering;
}

/// Behaviour attached to an Object. The World calls the hooks in frame order; a disabled
/// component gets no frame or physics-step calls. Owned by its Object.
class Component {
public:
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    /// Once, when the object first becomes active (after the whole template is built).
    virtual void Awake() {}
    virtual void OnEnable() {}
    /// Once, before the first FixedUpdate or Update in which the component is enabled.
    virtual void Start() {}
    // The three frame hooks do nothing here; the first call tells the World that this component
    // has none of its own, and the frame passes skip it from then on.
    virtual void FixedUpdate() { lacksFixedUpdate = true; }
    virtual void Update() { lacksUpdate = true; }
    virtual void LateUpdate() { lacksLateUpdate = true; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerStay(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnCollisionExit(const Collision& /*collision*/) {}
    virtual void OnApplicationPause(bool /*isPaused*/) {}
    virtual void OnApplicationFocus(bool /*hasFocus*/) {}

    [[nodiscard]] Object& GetObject() const { return *owner; }
    [[nodiscard]] World& GetWorld() const;
    [[nodiscard]] bool IsEnabled() const { return isEnabled; }
    void SetEnabled(bool enabled);
    [[nodiscard]] bool IsActiveAndEnabled() const;
    [[nodiscard]] bool IsDestroyed() const { return isDestroyPending; }

    /// Runs the coroutine now up to its first wait; it stops when this component is destroyed or
    /// its object deactivated (not when the component is only disabled).
    CoroutineHandle StartCoroutine(Task task);
    void StopCoroutine(CoroutineHandle coroutine);
    void StopAllCoroutines();

    [[nodiscard]] const SlotTable* SlotsForHandle() const { return slots; }
    [[nodiscard]] SlotTable::Id SlotId() const { return slotId; }

protected:
    Component() = default;

private:
    friend class World;
    friend class Object;
    friend struct cast_detail::TypeNumbering;

    Object* owner = nullptr;
    const SlotTable* slots = nullptr;
    SlotTable::Id slotId;
    // Its dynamic type's number for ComponentCast, given when it is attached (0 before).
    std::uint32_t typeNumber = 0;
    bool isEnabled = true;
    bool hasAwoken = false;
    bool hasStarted = false;
    bool isEnableCalled = false;
    bool isStartQueued = false;
    bool isDestroyPending = false;
    bool isFreed = false;
    bool lacksFixedUpdate = false;
    bool lacksUpdate = false;
    bool lacksLateUpdate = false;
};

}  // namespace engine
