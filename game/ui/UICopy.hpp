#pragma once

#include <string>

namespace engine {
class Object;
}

namespace game {

/// Copies of scene UI objects made at run time: the placement, the pictures, texts, buttons and
/// layout elements of an object and, when asked, of its children. A copied button keeps its look
/// and transitions but starts with an empty click list; other components are not copied.
class UICopy {
public:
    /// A copy of `source` named `name` under `parent`, drawn after its new siblings.
    static engine::Object& Copy(const engine::Object& source, engine::Object& parent, std::string name,
                                bool withChildren = true);
};

}  // namespace game
