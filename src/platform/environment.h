#pragma once
#include <optional>
#include <string>

namespace platform {

// The variable's value read now; an empty value counts as unset.
std::optional<std::string> environmentValue(const char* name);

// Sets the variable for this process and the programs it starts; nullopt removes it (on Windows
// an empty value removes it too). Throws std::system_error when the system refuses.
void setEnvironmentValue(const char* name, const std::optional<std::string>& value);

} // namespace platform
