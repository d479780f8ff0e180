// The Windows program under Wine against the stand-ins, with the Linux rows' checks: the
// simulator stand-in in this process over TCP on 127.0.0.1 (its port imported into Wine's
// registry), or the Windows stand-in over the named pipe; the web stand-in in this process
// serves the web API and the update server. The traffic-scene rows sit beside their Linux twins.
#include "e2e_run.h"
#include "row_checks.h"

#include <gtest/gtest.h>

namespace ksb::e2e {
namespace {

TEST(WineRows, StartOverTcpWithThePortFromTheRegistry) {
    E2eRun run(gf_testName());
    RunOptions o;
    o.windowsProgram = true;
    run.prepare(o);
    run.startSim();
    run.startProgram();
    ASSERT_TRUE(gf_toLoop(run));
    ASSERT_TRUE(run.probe());
    gf_expectNormalStart(run);
    gf_expectOneSession(run, "G-1");
    ASSERT_EQ(run.sim->connections().size(), 1u);
    EXPECT_EQ(run.sim->connections().front().endpoint, "ipv4");
    gf_closeInLoop(run);
}

// The Windows stand-in serves the named pipe in the program's prefix; the program waits for it.
TEST(WineRows, StartOverTheNamedPipeOfTheWindowsStandIn) {
    E2eRun run(gf_testName());
    RunOptions o;
    o.windowsProgram = true;
    o.registryRoute = false;
    run.prepare(o);
    run.startProgram();
    ASSERT_TRUE(run.awaitLog("Waiting for Prepar3Dv5 ...", kWineStartBound));
    run.startSim();
    ASSERT_TRUE(gf_toLoop(run));
    ASSERT_TRUE(run.probe());
    gf_expectNormalStart(run);
    gf_expectOneSession(run, "G-1");
    EXPECT_EQ(run.wineSim->count(" connected pipe"), 1u) << run.diagnostics("one pipe client");
    gf_closeInLoop(run);
}

} // namespace
} // namespace ksb::e2e
