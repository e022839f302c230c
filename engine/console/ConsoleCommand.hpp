#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace engine::console {

/// What a command's parameter must be for the line to run.
enum class ParameterType : std::uint8_t { Integer, Number, Text };

struct ConsoleParameter {
    std::string name;
    ParameterType type = ParameterType::Integer;
};

/// One parsed argument: a 32-bit integer, a float or a word, as its parameter asks.
using ConsoleValue = std::variant<std::int32_t, float, std::string>;
using ConsoleArguments = std::vector<ConsoleValue>;

/// A named command of the developer console. The handler runs only with arguments that match the
/// parameters in number and type.
struct ConsoleCommand {
    std::string name;
    std::string description;
    std::vector<ConsoleParameter> parameters;
    std::function<void(const ConsoleArguments&)> handler;
};

}  // namespace engine::console
