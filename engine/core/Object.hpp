#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/ComponentCast.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Vector.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class World;

/// A named scene object: transform, active flag, layer, children and components. Owned by its
/// World; create it with World::CreateObject or World::Instantiate, remove it with Destroy.
class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ~Object();

    [[nodiscard]] World& GetWorld() const { return *world; }
    [[nodiscard]] const std::string& Name() const { return name; }
    void SetName(std::string newName) { name = std::move(newName); }
    /// Creation order within the World; never reused.
    [[nodiscard]] std::uint64_t InstanceId() const { return instanceId; }
    [[nodiscard]] int Layer() const { return layer; }
    void SetLayer(int newLayer) { layer = newLayer; }
    [[nodiscard]] const std::string& Tag() const { return tag; }
    void SetTag(std::string newTag) { tag = std::move(newTag); }

    // Activation
    [[nodiscard]] bool IsActiveSelf() const { return isActiveSelf; }
    [[nodiscard]] bool IsActiveInHierarchy() const { return isActiveInHierarchy; }
    void SetActive(bool active);
    [[nodiscard]] bool IsDestroyed() const { return isDestroyPending; }

    // Transform
    [[nodiscard]] Vec3 LocalPosition() const { return localPosition; }
    void SetLocalPosition(Vec3 position);
    [[nodiscard]] Vec3 Position() const;
    void SetPosition(Vec3 position);
    /// Rotation about z in degrees.
    [[nodiscard]] float LocalRotation() const { return localRotation; }
    void SetLocalRotation(float degrees);
    [[nodiscard]] float Rotation() const;
    void SetRotation(float degrees);
    [[nodiscard]] Vec3 LocalScale() const { return localScale; }
    void SetLocalScale(Vec3 scale);
    /// Product of the scales up the hierarchy.
    [[nodiscard]] Vec3 LossyScale() const;
    /// Maps a point from this object's local space to world space.
    [[nodiscard]] Vec3 TransformPoint(Vec3 local) const;
    [[nodiscard]] Vec3 InverseTransformPoint(Vec3 worldPoint) const;
    /// Increases each time this object or a parent moves, rotates or scales.
    [[nodiscard]] std::uint64_t TransformVersion() const;

    // Hierarchy
    [[nodiscard]] Object* Parent() const { return parent; }
    [[nodiscard]] Object& Root();
    /// Keeps the world position unless keepWorldPosition is false.
    void SetParent(Object* newParent, bool keepWorldPosition = true);
    [[nodiscard]] const std::vector<Object*>& Children() const { return children; }
    [[nodiscard]] std::size_t ChildCount() const { return children.size(); }
    [[nodiscard]] Object* Child(std::size_t index) const { return index < children.size() ? children[index] : nullptr; }
    [[nodiscard]] Object* FindChild(std::string_view childName) const;
    /// Depth-first search of the whole subtree (self excluded).
    [[nodiscard]] Object* FindDescendant(std::string_view childName) const;
    /// A path of child names separated by '/'.
    [[nodiscard]] Object* FindPath(std::string_view path) const;
    [[nodiscard]] std::size_t SiblingIndex() const;
    void SetSiblingIndex(std::size_t index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    [[nodiscard]] bool IsChildOf(const Object& ancestor) const;
    /// Increases each time this object or one below it is activated or deactivated, gains, loses
    /// or reorders a child, gains a component, has one enabled, disabled or destroyed, or is marked
    /// changed. Moves do not count (see TransformVersion). Lets a cache of the subtree (a laid-out
    /// UI) know it is stale with one comparison.
    [[nodiscard]] std::uint64_t SubtreeVersion() const { return subtreeVersion; }
    /// Counts a change to this object that a cache of it or of a parent must see.
    void MarkSubtreeChanged();

    // Components
    template <class T, class... Args>
    T& Add(Args&&... args);
    template <class T>
    [[nodiscard]] T* Get() const;
    template <class T>
    [[nodiscard]] std::vector<T*> GetAll() const;
    /// Calls `visit(T&)` for each live component of type T, in order, building no list; `visit`
    /// must not add or remove components.
    template <class T, class Visit>
    void ForEachOf(Visit&& visit) const;
    /// Self first, then parents.
    template <class T>
    [[nodiscard]] T* GetInParent(bool includeInactive = false) const;
    /// Self first, then the subtree depth-first.
    template <class T>
    [[nodiscard]] T* GetInChildren(bool includeInactive = false) const;
    template <class T>
    [[nodiscard]] std::vector<T*> GetAllInChildren(bool includeInactive = false) const;
    [[nodiscard]] const std::vector<std::unique_ptr<Component>>& Components() const { return components; }
    [[nodiscard]] int IndexOf(const Component& component) const;

    [[nodiscard]] const SlotTable* SlotsForHandle() const;
    [[nodiscard]] SlotTable::Id SlotId() const { return slotId; }

private:
    friend class World;
    Object(World& world, std::string name, std::uint64_t instanceId);

    /// `typeNumber` numbers the component's dynamic type (see ComponentCast).
    Component& Attach(std::unique_ptr<Component> component, std::uint32_t typeNumber);
    void RefreshActiveInHierarchy(bool parentActive);
    void MarkTransformChanged();
    template <class T>
    void CollectInChildren(std::vector<T*>& found, bool includeInactive, bool firstOnly) const;

    World* world;
    std::string name;
    std::string tag;
    std::uint64_t instanceId;
    SlotTable::Id slotId;
    int layer = 0;
    bool isActiveSelf = true;
    bool isActiveInHierarchy = true;
    bool isDestroyPending = false;
    bool isPersistent = false;
    Vec3 localPosition;
    float localRotation = 0.0f;
    Vec3 localScale{1.0f, 1.0f, 1.0f};
    std::uint64_t transformVersion = 0;
    std::uint64_t subtreeVersion = 0;
    Object* parent = nullptr;
    std::vector<Object*> children;
    std::vector<std::unique_ptr<Component>> components;
};

template <class T, class... Args>
T& Object::Add(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "Add takes a Component type");
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& added = *component;
    Attach(std::move(component), cast_detail::TypeNumbering::Of<T>());
    return added;
}

template <class T>
T* Object::Get() const {
    for (const auto& component : components) {
        if (component->IsDestroyed()) continue;
        if (auto* typed = ComponentCast<T>(component.get())) return typed;
    }
    return nullptr;
}

template <class T>
std::vector<T*> Object::GetAll() const {
    std::vector<T*> found;
    ForEachOf<T>([&found](T& component) { found.push_back(&component); });
    return found;
}

template <class T, class Visit>
void Object::ForEachOf(Visit&& visit) const {
    for (const auto& component : components) {
        if (component->IsDestroyed()) continue;
        if (auto* typed = ComponentCast<T>(component.get())) visit(*typed);
    }
}

template <class T>
T* Object::GetInParent(bool includeInactive) const {
    for (const Object* current = this; current; current = current->parent) {
        if (!includeInactive && !current->isActiveInHierarchy) continue;
        if (T* found = current->Get<T>()) return found;
    }
    return nullptr;
}

template <class T>
void Object::CollectInChildren(std::vector<T*>& found, bool includeInactive, bool firstOnly) const {
    if (!includeInactive && !isActiveInHierarchy) return;
    for (const auto& component : components) {
        if (component->IsDestroyed()) continue;
        if (auto* typed = ComponentCast<T>(component.get())) {
            found.push_back(typed);
            if (firstOnly) return;
        }
    }
    for (const Object* child : children) {
        child->CollectInChildren(found, includeInactive, firstOnly);
        if (firstOnly && !found.empty()) return;
    }
}

template <class T>
T* Object::GetInChildren(bool includeInactive) const {
    std::vector<T*> found;
    CollectInChildren(found, includeInactive, true);
    return found.empty() ? nullptr : found.front();
}

template <class T>
std::vector<T*> Object::GetAllInChildren(bool includeInactive) const {
    std::vector<T*> found;
    CollectInChildren(found, includeInactive, false);
    return found;
}

}  // namespace engine
