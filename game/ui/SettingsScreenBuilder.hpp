#pragma once

#include <string>

namespace engine {
class Object;
class World;
}  // namespace engine

namespace game {

class UISettingsHelp;

/// Builds on a client the settings panel, the controls-help panel, the dim behind them and the
/// buttons that open them in a match, on a canvas of their own; the lobby puts a settings button
/// beside its top bar. A headless World gets nothing.
class SettingsScreenBuilder {
public:
    static constexpr int SortingOrder = 35;

    static UISettingsHelp* Build(engine::World& world);
    /// A 24 × 24 button with a gear that opens and closes the settings.
    static engine::Object& BuildSettingsButton(engine::World& world, engine::Object& parent, std::string name);
};

}  // namespace game
