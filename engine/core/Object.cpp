/*
 * Keeps the object tree with its transforms, active state and components. World-space values are
 * worked out on each call by walking up the parents, whereas the active state is cached and pushed
 * down to the children. Changes raise version counters along the way, and the World is told of
 * active changes and new components only after the tree's own state is up to date.
 */
#include "engine/core/Object.hpp"

#include "engine/core/World.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {
namespace {

// Turns the point counter-clockwise about z: (1, 0) by 90 degrees becomes (0, 1), and z is kept.
Vec3 Rotate(Vec3 point, float degrees) {
    if (degrees == 0.0f) return point;
    const float radians = degrees * std::numbers::pi_v<float> / 180.0f;
    const float cosine = std::cos(radians);
    const float sine = std::sin(radians);
    return {point.x * cosine - point.y * sine, point.x * sine + point.y * cosine, point.z};
}

}  // namespace

Object::Object(World& world, std::string name, std::uint64_t instanceId)
    : world(&world), name(std::move(name)), instanceId(instanceId) {}

Object::~Object() = default;

const SlotTable* Object::SlotsForHandle() const { return world->ObjectSlots(); }

void Object::SetActive(bool active) {
    if (isActiveSelf == active) return;
    const bool wasActive = isActiveInHierarchy;
    isActiveSelf = active;
    MarkSubtreeChanged();
    // An object without a parent counts as having an active one, so its own flag decides.
    RefreshActiveInHierarchy(parent ? parent->isActiveInHierarchy : true);
    world->OnObjectActiveChanged(*this, wasActive);
}

void Object::RefreshActiveInHierarchy(bool parentActive) {
    isActiveInHierarchy = parentActive && isActiveSelf;
    for (Object* child : children) child->RefreshActiveInHierarchy(isActiveInHierarchy);
}

void Object::SetLocalPosition(Vec3 position) {
    localPosition = position;
    MarkTransformChanged();
}

Vec3 Object::Position() const { return parent ? parent->TransformPoint(localPosition) : localPosition; }

void Object::SetPosition(Vec3 position) {
    SetLocalPosition(parent ? parent->InverseTransformPoint(position) : position);
}

void Object::SetLocalRotation(float degrees) {
    localRotation = degrees;
    MarkTransformChanged();
}

// Angles are added without wrapping: a parent at 270 and a child at 180 give 450.
float Object::Rotation() const { return parent ? parent->Rotation() + localRotation : localRotation; }

void Object::SetRotation(float degrees) { SetLocalRotation(parent ? degrees - parent->Rotation() : degrees); }

void Object::SetLocalScale(Vec3 scale) {
    localScale = scale;
    MarkTransformChanged();
}

Vec3 Object::LossyScale() const {
    if (!parent) return localScale;
    const Vec3 parentScale = parent->LossyScale();
    return {parentScale.x * localScale.x, parentScale.y * localScale.y, parentScale.z * localScale.z};
}

Vec3 Object::TransformPoint(Vec3 local) const {
    // The order is scale, rotate, then move. With scale 2, rotation 90 and position (5, 0), the
    // point (1, 0) becomes (2, 0), then (0, 2), then (5, 2).
    const Vec3 scaled{local.x * localScale.x, local.y * localScale.y, local.z * localScale.z};
    const Vec3 inParent = Rotate(scaled, localRotation) + localPosition;
    return parent ? parent->TransformPoint(inParent) : inParent;
}

Vec3 Object::InverseTransformPoint(Vec3 worldPoint) const {
    // Undoes TransformPoint in reverse, outermost parent first: (5, 2) goes back through (0, 2)
    // and (2, 0) to (1, 0).
    const Vec3 inParent = parent ? parent->InverseTransformPoint(worldPoint) : worldPoint;
    const Vec3 unrotated = Rotate(inParent - localPosition, -localRotation);
    // An axis scaled to zero has lost its coordinate, so it yields 0 rather than a division by
    // zero.
    const auto divide = [](float value, float scale) { return scale == 0.0f ? 0.0f : value / scale; };
    return {divide(unrotated.x, localScale.x), divide(unrotated.y, localScale.y), divide(unrotated.z, localScale.z)};
}

// Adds up the counters of the whole chain, so a move of an ancestor shows here although only the
// ancestor's own counter was raised.
std::uint64_t Object::TransformVersion() const {
    std::uint64_t version = 0;
    for (const Object* current = this; current; current = current->parent) version += current->transformVersion;
    return version;
}

void Object::MarkTransformChanged() { ++transformVersion; }

Object& Object::Root() {
    Object* current = this;
    while (current->parent) current = current->parent;
    return *current;
}

void Object::SetParent(Object* newParent, bool keepWorldPosition) {
    // Moving an object under itself or a descendant would close a loop, and the walks up the
    // parents would never end.
    if (newParent == parent || newParent == this || (newParent && newParent->IsChildOf(*this))) return;
    // Read before the parent changes, because both values depend on it.
    const Vec3 worldPosition = Position();
    const float worldRotation = Rotation();
    const bool wasActive = isActiveInHierarchy;
    if (parent) {
        std::erase(parent->children, this);
        // The old ancestors are marked here, as the walk from this object reaches only the new
        // ones once the link has changed.
        parent->MarkSubtreeChanged();
    }
    parent = newParent;
    if (parent) parent->children.push_back(this);
    MarkSubtreeChanged();
    if (keepWorldPosition) {
        // Position and rotation are converted to the new parent, but localScale stays, so the size
        // in the world can change.
        localRotation = parent ? worldRotation - parent->Rotation() : worldRotation;
        localPosition = parent ? parent->InverseTransformPoint(worldPosition) : worldPosition;
    }
    MarkTransformChanged();
    RefreshActiveInHierarchy(parent ? parent->isActiveInHierarchy : true);
    if (wasActive != isActiveInHierarchy) world->OnObjectActiveChanged(*this, wasActive);
}

Object* Object::FindChild(std::string_view childName) const {
    for (Object* child : children) {
        if (child->name == childName && !child->isDestroyPending) return child;
    }
    return nullptr;
}

// Searches depth first: a match below the first child wins over the second child itself.
Object* Object::FindDescendant(std::string_view childName) const {
    for (Object* child : children) {
        if (child->name == childName && !child->isDestroyPending) return child;
        if (Object* found = child->FindDescendant(childName)) return found;
    }
    return nullptr;
}

Object* Object::FindPath(std::string_view path) const {
    // Takes one name per round: "a/b" finds the child a, then its child b. An empty path gives
    // this object, and a missing step ends the loop with nullptr.
    const Object* current = this;
    while (current && !path.empty()) {
        const std::size_t slash = path.find('/');
        current = current->FindChild(path.substr(0, slash));
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Object*>(current);
}

std::size_t Object::SiblingIndex() const {
    if (!parent) return 0;
    return static_cast<std::size_t>(std::find(parent->children.begin(), parent->children.end(), this) -
                                    parent->children.begin());
}

void Object::SetSiblingIndex(std::size_t index) {
    if (!parent) return;
    auto& siblings = parent->children;
    std::erase(siblings, this);
    // The index counts the siblings without this object: moving A to 1 in A, B, C gives B, A, C. A
    // larger index is cut to the end, which SetAsLastSibling relies on.
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(std::min(index, siblings.size())), this);
    MarkSubtreeChanged();
}

void Object::SetAsLastSibling() { SetSiblingIndex(parent ? parent->children.size() : 0); }

void Object::SetAsFirstSibling() { SetSiblingIndex(0); }

// Raises the counter of this object and of each ancestor, so a root's counter tells of changes
// anywhere below it.
void Object::MarkSubtreeChanged() {
    for (Object* current = this; current; current = current->parent) ++current->subtreeVersion;
}

bool Object::IsChildOf(const Object& ancestor) const {
    for (const Object* current = parent; current; current = current->parent) {
        if (current == &ancestor) return true;
    }
    return false;
}

int Object::IndexOf(const Component& component) const {
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (components[i].get() == &component) return static_cast<int>(i);
    }
    return -1;
}

Component& Object::Attach(std::unique_ptr<Component> component, std::uint32_t typeNumber) {
    // Taken before the pointer is moved into the list; the component itself stays where it is.
    Component& attached = *component;
    attached.owner = this;
    cast_detail::TypeNumbering::Assign(attached, typeNumber);
    components.push_back(std::move(component));
    MarkSubtreeChanged();
    // Comes last, so the World meets a component that already has its owner, type number and place
    // in the list.
    world->OnComponentAttached(attached);
    return attached;
}

}  // namespace engine
