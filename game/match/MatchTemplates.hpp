#pragma once

namespace engine {
class Object;
class World;
}  // namespace engine

namespace game {

/// The networked object templates of the match set-up.
class MatchTemplates {
public:
    static constexpr const char* StartPlatformName = "StartPlatform";

    static void Register(engine::World& world);
    static void BuildStartPlatform(engine::Object& platform);
};

}  // namespace game
