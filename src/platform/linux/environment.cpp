/*
 * Environment access through getenv, setenv and unsetenv. An empty value reads as unset, and a
 * refused set or unset throws std::system_error carrying errno and the variable's name.
 */
#include "platform/environment.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace platform {

std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

void setEnvironmentValue(const char* name, const std::optional<std::string>& value) {
    // The overwrite flag 1 replaces a value already set.
    const int result = value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    if (result != 0) {
        throw std::system_error(errno, std::generic_category(),
                                std::string("cannot set environment variable ") + name);
    }
}

} // namespace platform
