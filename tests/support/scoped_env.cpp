#include "support/scoped_env.h"

#include "platform/environment.h"

#include <cstdlib>

namespace ksb::test {

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) {
        old_ = old;
    }
    platform::setEnvironmentValue(name_.c_str(), value);
}

ScopedEnv::~ScopedEnv() {
    try {
        platform::setEnvironmentValue(name_.c_str(), old_);
    } catch (...) {
        // A destructor cannot report; the next test's own setting overrides it anyway.
    }
}

} // namespace ksb::test
