/*
 * Runs typed command lines and shows their output in an overlay built from UI objects. A submitted
 * line is split into words, matched to a command by its first word, and its other words are parsed
 * to the declared types before the handler runs. Printed lines go to the log and to a stored list,
 * whose tail is copied into the overlay's text. The overlay is built at the first opening and
 * afterwards only hidden and shown, so commands and printing work without it.
 */
#include "engine/console/DevConsole.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/log/Log.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasScaler.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace engine::console {
namespace {

constexpr const char* Tag = "console";
constexpr float LineHeight = 10.0f;
constexpr float InputHeight = 12.0f;
constexpr Color PanelColor{0.0f, 0.0f, 0.0f, 0.8f};
constexpr Color InputColor{0.15f, 0.15f, 0.2f, 1.0f};
constexpr Color TextColor{0.9f, 0.9f, 0.9f, 1.0f};

// Splits at runs of spaces and tabs, so a line of blanks gives no words. The results are views
// into the caller's line and are valid only as long as its text is.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) break;
        // The last word has no blank after it; the search then gives npos, which is cut to the
        // line's length.
        const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
        words.push_back(line.substr(start, end - start));
        at = end;
    }
    return words;
}

// Succeeds only when the number fills the whole word: for "12x" from_chars stops at the x, so end
// differs from last and the word is refused. A value too large for the type, such as 3000000000
// for 32 bits, comes back as an error.
template <class Number>
std::optional<Number> ParseWhole(std::string_view word) {
    Number value{};
    const char* first = word.data();
    const char* last = word.data() + word.size();
    // from_chars does not accept a leading plus sign, so it is stepped over here.
    if (!word.empty() && word.front() == '+') ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc{} || end != last) return std::nullopt;
    return value;
}

std::optional<ConsoleValue> Parse(std::string_view word, ParameterType type) {
    switch (type) {
        case ParameterType::Integer:
            if (auto value = ParseWhole<std::int32_t>(word)) return ConsoleValue{*value};
            return std::nullopt;
        case ParameterType::Number:
            // from_chars also reads "inf" and "nan" as floats; the finite check keeps them from
            // handlers.
            if (auto value = ParseWhole<float>(word); value && std::isfinite(*value)) return ConsoleValue{*value};
            return std::nullopt;
        case ParameterType::Text: return ConsoleValue{std::string(word)};
    }
    return std::nullopt;
}

const char* TypeName(ParameterType type) {
    switch (type) {
        case ParameterType::Integer: return "a whole number";
        case ParameterType::Number: return "a number";
        case ParameterType::Text: return "a word";
    }
    return "a value";
}

Object& NewChild(World& world, const char* name, Object& parent) {
    Object& child = world.CreateObject(name, &parent);
    ui::RectOf(child);
    return child;
}

}  // namespace

DevConsole* DevConsole::Find(World& world) { return world.FindFirst<DevConsole>(true); }

void DevConsole::RegisterCommand(ConsoleCommand command) {
    // A command with a known name replaces the old one in its place, so names stay unique and the
    // help order does not change.
    const auto same = std::find_if(commands.begin(), commands.end(),
                                   [&command](const ConsoleCommand& known) { return known.name == command.name; });
    if (same != commands.end()) {
        *same = std::move(command);
        return;
    }
    commands.push_back(std::move(command));
}

// The pointer leads into the commands vector, so a later RegisterCommand that makes the vector
// grow leaves it dangling.
const ConsoleCommand* DevConsole::FindCommand(std::string_view name) const {
    const auto found =
        std::find_if(commands.begin(), commands.end(), [name](const ConsoleCommand& known) { return known.name == name; });
    return found == commands.end() ? nullptr : &*found;
}

// Returns true for help and once a handler has run. A blank line returns false without being
// echoed; an unknown name, a wrong argument count or an unreadable argument returns false after
// printing an error.
bool DevConsole::Execute(std::string_view line) {
    const std::vector<std::string_view> words = Words(line);
    if (words.empty()) return false;
    Print("> " + std::string(line));
    // Tested before the registered commands, so one registered under the same name would not be
    // reached.
    if (words.front() == HelpCommand) {
        PrintHelp();
        return true;
    }
    const ConsoleCommand* command = FindCommand(words.front());
    if (!command) {
        PrintError("Unknown command '" + std::string(words.front()) + "'. Type help for the list.");
        return false;
    }
    // The first word is the command's name, so a command with two parameters needs exactly three
    // words.
    if (words.size() - 1 != command->parameters.size()) {
        PrintError("Usage: " + Usage(*command));
        return false;
    }
    ConsoleArguments arguments;
    // Every argument is parsed before the handler is called, so a bad last word leaves the command
    // without any effect.
    for (std::size_t i = 0; i < command->parameters.size(); ++i) {
        const ConsoleParameter& parameter = command->parameters[i];
        std::optional<ConsoleValue> value = Parse(words[i + 1], parameter.type);
        if (!value) {
            PrintError("'" + std::string(words[i + 1]) + "' is not " + TypeName(parameter.type) + " (" +
                       parameter.name + "). Usage: " + Usage(*command));
            return false;
        }
        arguments.push_back(std::move(*value));
    }
    command->handler(arguments);
    return true;
}

std::string DevConsole::Usage(const ConsoleCommand& command) {
    std::string usage = command.name;
    for (const ConsoleParameter& parameter : command.parameters) usage += " <" + parameter.name + ">";
    return usage;
}

void DevConsole::PrintHelp() {
    Print("Commands:");
    Print("  " + std::string(HelpCommand) + " - Lists the commands.");
    for (const ConsoleCommand& command : commands) Print("  " + Usage(command) + " - " + command.description);
}

void DevConsole::Print(std::string line) {
    // Logged first, because the next line moves the text away.
    log::Info(Tag, "{}", line);
    output.push_back(std::move(line));
    RefreshShownLines();
}

void DevConsole::PrintError(std::string line) {
    log::Warn(Tag, "{}", line);
    output.push_back(std::move(line));
    RefreshShownLines();
}

// ---- Overlay ----

void DevConsole::Update() {
    const auto* input = GetWorld().FindService<input::Input>();
    if (!input) return;
    // The toggle key is tested first and Escape only in the other branch, so one frame opens or
    // closes the console at most once.
    if (input->GetKeyDown(ToggleKey)) {
        if (isOpen) {
            Close();
        } else {
            Open();
        }
    } else if (isOpen && input->GetKeyDown(input::KeyCode::Escape)) {
        Close();
    }
}

void DevConsole::Open() {
    if (GetWorld().app.IsHeadless()) return;
    if (!overlay) BuildOverlay();
    isOpen = true;
    overlay->SetActive(true);
    // Fills the text with lines printed before the overlay existed, which RefreshShownLines could
    // not show then.
    RefreshShownLines();
    if (ui::InputField* field = inputLine.Get()) {
        // Clears what was left from the last time without telling the field's listeners of a
        // change.
        field->SetTextWithoutNotify("");
        ui::EventSystem::For(GetWorld()).SetSelectedGameObject(&field->GetObject());
        field->ActivateInputField();
    }
}

void DevConsole::Close() {
    isOpen = false;
    if (ui::InputField* field = inputLine.Get()) field->DeactivateInputField();
    if (Object* shown = overlay.Get()) shown->SetActive(false);
    ui::EventSystem::For(GetWorld()).SetSelectedGameObject(nullptr);
}

void DevConsole::BuildOverlay() {
    World& world = GetWorld();
    Object& root = NewChild(world, "DevConsole", GetObject());
    auto& canvas = root.Add<ui::Canvas>();
    canvas.sortingOrder = SortingOrder;
    canvas.isPixelPerfect = true;
    root.Add<ui::CanvasScaler>();

    Object& panel = NewChild(world, "Panel", root);
    auto& panelRect = ui::RectOf(panel);
    panelRect.SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    panelRect.SetPivot({0.5f, 1.0f});
    // The panel's height is the room for the shown lines, plus the input line, plus 6 units of
    // spacing.
    panelRect.SetSizeDelta({0.0f, LineHeight * static_cast<float>(ShownLines) + InputHeight + 6.0f});
    panelRect.SetAnchoredPosition({0.0f, 0.0f});
    panel.Add<ui::Image>().color = PanelColor;

    Object& lines = NewChild(world, "Output", panel);
    auto& linesRect = ui::RectOf(lines);
    linesRect.Stretch();
    // The lower edge is raised by the input line's height and a margin, so output does not run
    // under the field.
    linesRect.SetOffsetMin({4.0f, InputHeight + 4.0f});
    linesRect.SetOffsetMax({-4.0f, -2.0f});
    auto& linesText = lines.Add<ui::Text>();
    linesText.color = TextColor;
    // Output can hold anything the user typed, so markup in it is to appear as plain characters.
    linesText.richText = false;
    linesText.enableWordWrapping = false;
    linesText.raycastTarget = false;
    linesText.verticalAlignment = text::VerticalAlignment::Bottom;
    shownLines = linesText;

    Object& field = NewChild(world, "Input", panel);
    auto& fieldRect = ui::RectOf(field);
    fieldRect.SetAnchors({0.0f, 0.0f}, {1.0f, 0.0f});
    fieldRect.SetPivot({0.5f, 0.0f});
    fieldRect.SetSizeDelta({-4.0f, InputHeight});
    fieldRect.SetAnchoredPosition({0.0f, 2.0f});
    field.Add<ui::Image>().color = InputColor;
    auto& inputField = field.Add<ui::InputField>();
    Object& typed = NewChild(world, "Text", field);
    auto& typedRect = ui::RectOf(typed);
    typedRect.Stretch();
    typedRect.SetOffsetMin({2.0f, 0.0f});
    auto& typedText = typed.Add<ui::Text>();
    typedText.color = TextColor;
    typedText.richText = false;
    typedText.enableWordWrapping = false;
    typedText.raycastTarget = false;
    typedText.verticalAlignment = text::VerticalAlignment::Middle;
    inputField.textComponent = typedText;
    // The listener captures this, so the console must outlive the field or at least its
    // submissions.
    inputField.onSubmit.AddListener([this](const std::string& line) { OnSubmit(line); });
    inputLine = inputField;
    overlay = root;
}

void DevConsole::OnSubmit(const std::string& line) {
    Execute(line);
    // The command just run may have closed the console; the field must not be activated again
    // then.
    if (!isOpen) return;
    if (ui::InputField* field = inputLine.Get()) {
        field->SetTextWithoutNotify("");
        field->ActivateInputField();
    }
}

void DevConsole::RefreshShownLines() {
    ui::Text* shown = shownLines.Get();
    if (!shown) return;
    // The subtraction is made only when there are more lines than fit, as the unsigned result
    // would wrap otherwise. With three lines too many, first is 3 and the oldest three are left
    // out.
    const std::size_t first = output.size() > ShownLines ? output.size() - ShownLines : 0;
    std::string joined;
    for (std::size_t i = first; i < output.size(); ++i) {
        if (!joined.empty()) joined += '\n';
        joined += output[i];
    }
    shown->text = std::move(joined);
}

}  // namespace engine::console
