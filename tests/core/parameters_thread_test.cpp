// Saves of parameters.xml from several threads, and text values set and read at once.
#include "core/parameters.h"
#include "core/parameters_file.h"
#include "support/file_bytes.h"
#include "support/log_capture.h"
#include "support/parameters_fixture.h"
#include "support/start_gate.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <atomic>
#include <string>
#include <thread>

namespace {

// Looks up the named parameter element under the root and returns its value attribute. pugixml
// turns a missing element or attribute into an empty string, so a value lost from the file fails
// the comparison instead of crashing.
std::string storedValue(const std::filesystem::path& file, const std::string& name) {
    pugi::xml_document doc;
    // EXPECT rather than ASSERT because the helper returns a value; a file that fails to load is
    // still reported, and the lookup then runs on an empty document and returns an empty string.
    EXPECT_TRUE(doc.load_file(file.c_str()));
    return doc.child("parameters")
        .find_child_by_attribute("parameter", "name", name.c_str())
        .attribute("value")
        .value();
}

// Each save loads, changes and rewrites the whole file; without one lock from load to write,
// one thread's write would drop the other's value.
TEST(ParameterSaveThreads, TwoThreadsSavingDifferentParametersKeepBoth) {
    ksb::test::ParametersFixture fixture;
    ksb::test::LogCapture log;
    ksb::test::writeBytes(fixture.parametersFile(),
                          "<parameters><parameter name=\"LOG\" value=\"false\" /></parameters>");
    constexpr int kRounds = 40;
    // Both threads block at the gate until the other arrives, so their loops start together and
    // the load-change-write cycles overlap as much as possible.
    ksb::test::StartGate start(2);
    std::thread numbers([&] {
        EXPECT_TRUE(start.arriveAndWait());
        for (int i = 1; i <= kRounds; ++i) {
            MAX_LIVE.setRaw(100 + i);
            MAX_LIVE.save();
        }
    });
    std::thread texts([&] {
        EXPECT_TRUE(start.arriveAndWait());
        for (int i = 1; i <= kRounds; ++i) {
            // This thread never calls save; the file checks below rely on setValue and toggle
            // writing the file themselves, racing the explicit saves of the other thread.
            BLOCK_CALLSIGN.setValue("CS" + std::to_string(i));
            WEEK.toggle(WEEK.commandId());
        }
    });
    numbers.join();
    texts.join();

    // Only the last round must survive: 100 + 40 gives "140" for MAX_LIVE and "CS40" for the
    // callsign.
    EXPECT_EQ(storedValue(fixture.parametersFile(), "MAX_LIVE"), std::to_string(100 + kRounds));
    EXPECT_EQ(storedValue(fixture.parametersFile(), "BLOCK_CALLSIGN"),
              "CS" + std::to_string(kRounds));
    // WEEK is toggled once per round; 40 rounds is an even count, so it must come back to "false",
    // and an odd count would leave "true".
    EXPECT_EQ(storedValue(fixture.parametersFile(), "WEEK"), kRounds % 2 == 0 ? "false" : "true");
    // LOG was only in the seed file and neither thread touches it; it survives only if every save
    // keeps parameters it did not change.
    EXPECT_EQ(storedValue(fixture.parametersFile(), "LOG"), "false");
    EXPECT_FALSE(log.contains("did not work"));
}

TEST(ParameterTextThreads, SetAndGetAtOnce) {
    ksb::test::ParametersFixture fixture;
    ksb::test::LogCapture log;
    const std::string shortText = "EDDF";
    // Two texts of very different lengths, so a read that catches a write halfway would most
    // likely match neither.
    const std::string longText(200, 'x');
    std::atomic<bool> done{false};
    ksb::test::StartGate start(2);
    std::thread writer([&] {
        EXPECT_TRUE(start.arriveAndWait());
        for (int i = 0; i < 60; ++i) {
            // In each round the two parameters get opposite texts, through both setters, setValue
            // and assign.
            SIM_INSTALL_PATH.setValue(i % 2 == 0 ? longText : shortText);
            PROGRAM_VERSION.assign(i % 2 == 0 ? shortText : longText);
        }
        done = true;
    });
    int reads = 0;
    EXPECT_TRUE(start.arriveAndWait());
    // Reads go on until the writer is done, and happen at least once even if the writer finishes
    // before the first read.
    while (!done.load() || reads == 0) {
        const std::string a = SIM_INSTALL_PATH.value();
        const std::string b = PROGRAM_VERSION.value();
        // An empty text is accepted for a read taken before the writer's first round.
        EXPECT_TRUE(a.empty() || a == shortText || a == longText) << a;
        EXPECT_TRUE(b.empty() || b == shortText || b == longText) << b;
        ++reads;
    }
    writer.join();

    // The last round is i = 59, which is odd, so SIM_INSTALL_PATH ends on shortText, and setValue
    // must also have written it to the file.
    EXPECT_EQ(SIM_INSTALL_PATH.value(), shortText);
    EXPECT_EQ(storedValue(fixture.parametersFile(), "SIM_INSTALL_PATH"), shortText);
}

} // namespace
