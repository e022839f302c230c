#pragma once

#include "engine/console/ConsoleCommand.hpp"
#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/input/KeyCode.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Object;
class World;
namespace ui {
class InputField;
class Text;
}  // namespace ui
}  // namespace engine

namespace engine::console {

/// The developer console: an overlay opened and closed with ToggleKey, with one input line and the
/// last lines of output above it. Commands are registered by name with a description and typed
/// parameters; "help" lists them. Every output line also goes to the log under "console".
class DevConsole final : public Component {
public:
    static constexpr input::KeyCode ToggleKey = input::KeyCode::F8;
    static constexpr std::size_t ShownLines = 12;
    static constexpr int SortingOrder = 32000;
    static constexpr const char* HelpCommand = "help";

    /// The first console of the World, or none.
    [[nodiscard]] static DevConsole* Find(World& world);

    /// Replaces a command of the same name.
    void RegisterCommand(ConsoleCommand command);
    [[nodiscard]] const ConsoleCommand* FindCommand(std::string_view name) const;
    [[nodiscard]] const std::vector<ConsoleCommand>& Commands() const { return commands; }

    /// Runs one typed line; false when it was empty, unknown or its arguments did not fit.
    bool Execute(std::string_view line);

    void Open();
    void Close();
    [[nodiscard]] bool IsOpen() const { return isOpen; }
    /// Every line written since the console woke, oldest first.
    [[nodiscard]] const std::vector<std::string>& Output() const { return output; }

    void Update() override;

private:
    void Print(std::string line);
    void PrintError(std::string line);
    void PrintHelp();
    [[nodiscard]] static std::string Usage(const ConsoleCommand& command);
    void BuildOverlay();
    void RefreshShownLines();
    void OnSubmit(const std::string& line);

    std::vector<ConsoleCommand> commands;
    std::vector<std::string> output;
    bool isOpen = false;
    Handle<Object> overlay;
    Handle<ui::Text> shownLines;
    Handle<ui::InputField> inputLine;
};

}  // namespace engine::console
