/*
 * Feeds text lines to a console component and checks whether the command handler ran, with which
 * parsed arguments, and what was printed. The fixture registers two commands whose handlers only
 * append their arguments to a shared list, so the list's size tells how many lines ran. Later
 * tests reach the same execution path through the overlay's input field, with keys and frames
 * driven by hand.
 */
#include "engine/console/DevConsole.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/log/Log.hpp"
#include "engine/ui/InputField.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {

using engine::console::ConsoleArguments;
using engine::console::DevConsole;
using engine::console::ParameterType;

class DevConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        console = &world.CreateObject("Console").Add<DevConsole>();
        // The handlers capture the fixture, which gtest builds afresh for each test, so no calls
        // carry over between tests.
        console->RegisterCommand({"gold", "Adds gold.", {{"amount", ParameterType::Integer}},
                                  [this](const ConsoleArguments& arguments) { calls.push_back(arguments); }});
        console->RegisterCommand({"warp", "Moves.", {{"x", ParameterType::Number}, {"where", ParameterType::Text}},
                                  [this](const ConsoleArguments& arguments) { calls.push_back(arguments); }});
    }

    engine::World world;
    DevConsole* console = nullptr;
    std::vector<ConsoleArguments> calls;
};

struct LineCase {
    const char* line;
    bool runs;
    /// The last output line contains this.
    const char* reply;
};

TEST_F(DevConsoleTest, LinesRunOnlyWithArgumentsOfTheirTypes) {
    // The refused lines cover wrong types, a value too large for 32 bits, too few and too many
    // arguments, an unknown name and a name in the wrong case. Extra spaces and a leading plus
    // sign are accepted, while nan is refused as a number.
    const LineCase cases[] = {
        {"gold 500", true, "> gold 500"},
        {"  gold   +7  ", true, "gold"},
        {"gold -5", true, "> gold -5"},
        {"gold x", false, "'x' is not a whole number (amount). Usage: gold <amount>"},
        {"gold 1.5", false, "'1.5' is not a whole number"},
        {"gold 99999999999", false, "is not a whole number"},
        {"gold", false, "Usage: gold <amount>"},
        {"gold 1 2", false, "Usage: gold <amount>"},
        {"warp 2.5 north", true, "> warp"},
        {"warp nan north", false, "'nan' is not a number (x)"},
        {"fly 3", false, "Unknown command 'fly'. Type help for the list."},
        {"GOLD 5", false, "Unknown command 'GOLD'"},
    };
    for (const LineCase& testCase : cases) {
        SCOPED_TRACE(testCase.line);
        // One console serves all cases, so the calls are cleared here. The output keeps growing,
        // which is why only its last line is compared.
        calls.clear();
        EXPECT_EQ(console->Execute(testCase.line), testCase.runs);
        EXPECT_EQ(calls.size(), testCase.runs ? 1u : 0u);
        ASSERT_FALSE(console->Output().empty());
        EXPECT_NE(console->Output().back().find(testCase.reply), std::string::npos) << console->Output().back();
    }
}

TEST_F(DevConsoleTest, ArgumentsArriveParsed) {
    ASSERT_TRUE(console->Execute("gold -5"));
    ASSERT_TRUE(console->Execute("warp -0.25 north"));
    ASSERT_EQ(calls.size(), 2u);
    // Integer arrives as int32_t, Number as float and Text as std::string. std::get throws if the
    // variant holds another type.
    EXPECT_EQ(std::get<std::int32_t>(calls[0][0]), -5);
    EXPECT_FLOAT_EQ(std::get<float>(calls[1][0]), -0.25f);
    EXPECT_EQ(std::get<std::string>(calls[1][1]), "north");
}

TEST_F(DevConsoleTest, HelpListsEveryCommandWithItsDescription) {
    // The sink has to exist before help runs, because the list is read from the log.
    engine::log::CaptureSink log;
    EXPECT_TRUE(console->Execute("help"));
    EXPECT_TRUE(log.Contains("gold <amount> - Adds gold."));
    EXPECT_TRUE(log.Contains("warp <x> <where> - Moves."));
    EXPECT_TRUE(log.Contains("help - Lists the commands."));
    // A blank line names no command and counts as not run.
    EXPECT_FALSE(console->Execute("   "));
}

TEST_F(DevConsoleTest, ARegisteredNameIsReplacedNotRepeated) {
    int replaced = 0;
    console->RegisterCommand({"gold", "Other.", {}, [&replaced](const ConsoleArguments&) { ++replaced; }});
    // Still gold and warp: the replacement adds no entry, and the built-in help is not counted.
    // The new parameter list applies too, since gold now runs without an amount.
    EXPECT_EQ(console->Commands().size(), 2u);
    EXPECT_TRUE(console->Execute("gold"));
    EXPECT_EQ(replaced, 1);
}

TEST_F(DevConsoleTest, TheKeyOpensTheOverlayWhoseLineRunsOnSubmit) {
    auto& input = world.Service<engine::input::Input>();
    input.PressKey(DevConsole::ToggleKey);
    world.Step(0.02);
    ASSERT_TRUE(console->IsOpen());
    auto* field = world.FindFirst<engine::ui::InputField>();
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->IsFocused());
    // From the second frame on, BeginFrame comes before the key changes and Step after them, so
    // each step sees its own set of keys.
    input.BeginFrame(0.02f);
    input.ReleaseKey(DevConsole::ToggleKey);
    // Text and Return go straight to the field, not through Input; the command has run once the
    // next step is over.
    field->SendText("gold 12");
    field->SendKey(engine::input::KeyCode::Return);
    world.Step(0.02);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(std::get<std::int32_t>(calls[0][0]), 12);
    EXPECT_TRUE(field->GetText().empty());
    input.BeginFrame(0.02f);
    input.PressKey(engine::input::KeyCode::Escape);
    world.Step(0.02);
    EXPECT_FALSE(console->IsOpen());
}

TEST_F(DevConsoleTest, AHeadlessProcessNeverOpensIt) {
    // Batch mode blocks only the overlay. Execute keeps working, so commands can still be run
    // without a screen.
    world.app.isBatchMode = true;
    console->Open();
    EXPECT_FALSE(console->IsOpen());
    EXPECT_TRUE(console->Execute("gold 1"));
}

}  // namespace
