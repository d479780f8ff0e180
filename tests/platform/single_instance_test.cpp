// One instance per session, across processes as within one.
#include "platform/single_instance.h"
#include "run_program.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

using Status = platform::SingleInstanceResult::Status;

TEST(SingleInstanceTest, ASecondProcessEndsWithMinusOneWhileTheNameIsTaken) {
    ksb::test::TempFolder folder;
    // Where Linux keeps its lock files; nothing on Windows.
    ksb::test::ScopedEnv runtime("XDG_RUNTIME_DIR", folder.path().string());
    const std::string name = "Local\\$KSBY_P3D-tests-instance$";
    struct Case {
        const char* name;
        bool heldHere;
        Status secondHere;
        int secondProcess;
    };
    const Case cases[] = {
        {"nobody holds the name", false, Status::acquired, 0},
        {"this process holds it", true, Status::alreadyRunning, -1},
        {"let go again", false, Status::acquired, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<platform::SingleInstanceResult> first;
        if (c.heldHere) {
            first = platform::acquireSingleInstance(name);
            ASSERT_EQ(first->status, Status::acquired) << first->error;
            EXPECT_TRUE(first->lock.holds());
        }
        {
            const platform::SingleInstanceResult second = platform::acquireSingleInstance(name);
            EXPECT_EQ(second.status, c.secondHere) << second.error;
            EXPECT_EQ(second.lock.holds(), c.secondHere == Status::acquired);
            EXPECT_EQ(second.error, "");
        }
        EXPECT_EQ(ksb::test::runSiblingProgram("single_instance_probe", {name}), c.secondProcess);
        if (first) {
            // The lock travels with the object; another name is another lock.
            platform::InstanceLock kept = std::move(first->lock);
            EXPECT_FALSE(first->lock.holds());
            EXPECT_EQ(ksb::test::runSiblingProgram("single_instance_probe", {name}), -1);
            EXPECT_EQ(ksb::test::runSiblingProgram("single_instance_probe", {name + "-other"}), 0);
        }
    }
}

// The program itself takes the same name first thing: started while this process holds it, it
// ends at once with the code for a second instance.
TEST(SingleInstanceTest, TheProgramStartedAsASecondInstanceEndsWithMinusOne) {
#ifndef KSBY_PROGRAM_BUILT
    GTEST_SKIP() << "ksby_p3d is not built in this tree (it has no window back end)";
#else
    ksb::test::TempFolder folder;
    ksb::test::ScopedEnv runtime("XDG_RUNTIME_DIR", folder.path().string());
    const platform::SingleInstanceResult first =
        platform::acquireSingleInstance("Local\\$Kestrelbay_P3D$");
    ASSERT_EQ(first.status, Status::acquired) << first.error;
    EXPECT_EQ(ksb::test::runSiblingProgram("ksby_p3d", {}), -1);
#endif
}

} // namespace
