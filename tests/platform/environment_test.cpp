/*
 * Checks that setting, reading and removing one environment variable round-trip both plain and
 * UTF-8 text, and that setting an empty value reads back as unset.
 */
#include "platform/environment.h"

#include <gtest/gtest.h>

namespace {

TEST(EnvironmentTest, SetReadAndRemove) {
    const char* name = "KSBY_P3D_TESTS_VARIABLE";
    struct Case {
        const char* name;
        std::optional<std::string> set;
        std::optional<std::string> read;
    };
    const Case cases[] = {
        {"plain text", "C:\\x y", "C:\\x y"},
        {"UTF-8 text", "D:\\Größe – 飛行", "D:\\Größe – 飛行"},
        {"empty counts as unset", "", std::nullopt},
        {"removed", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a known value, so a nullopt case has to remove that value; keeping
        // it unchanged would fail.
        platform::setEnvironmentValue(name, "before");
        platform::setEnvironmentValue(name, c.set);
        EXPECT_EQ(platform::environmentValue(name), c.read);
    }
    // Leaves the variable removed for the tests that follow.
    platform::setEnvironmentValue(name, std::nullopt);
}

} // namespace
