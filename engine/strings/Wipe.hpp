#pragma once

#include <string>

namespace engine::strings {

/// Overwrites the text's bytes before emptying it and letting its buffer go, so a secret does not
/// linger in freed memory.
void Wipe(std::string& text);

}  // namespace engine::strings
