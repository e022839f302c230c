#pragma once

#include <cstdint>
#include <vector>

namespace engine {
class Object;
}

namespace engine::ui {

class ILayoutController;
class ILayoutElement;
class ILayoutIgnorer;

/// What a layout of one subtree was computed from: the subtree's version (its structure, its
/// components and their rects) and the inputs of every live layout element, controller and
/// ignorer in it. A subtree whose snapshot is not stale lays out exactly as it did, so the
/// layout can be skipped.
class LayoutSnapshot {
public:
    /// True before the first Take, and once the subtree or any recorded input has changed.
    [[nodiscard]] bool IsStale(const Object& root) const;
    /// Records the subtree as it is now (right after its layout).
    void Take(const Object& root);

private:
    void Collect(const Object& object);
    [[nodiscard]] std::uint64_t InputsHash() const;

    bool isTaken = false;
    std::uint64_t subtreeVersion = 0;
    std::uint64_t inputsHash = 0;
    std::vector<const ILayoutElement*> elements;
    std::vector<const ILayoutController*> controllers;
    std::vector<const ILayoutIgnorer*> ignorers;
};

}  // namespace engine::ui
