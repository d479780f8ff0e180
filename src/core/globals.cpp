/*
 * Defines the core's process-wide values declared in the header and gives each one its start
 * value. gf_resetCoreGlobals puts all of them back, closing the log first and resetting the
 * simulator session state last, so that one test run leaves nothing behind for the next.
 */
#include "core/globals.h"

#include "core/log.h"
#include "core/sim_session_state.h"
#include "platform/processor_count.h"
#include "platform/warning_sink.h"

std::atomic<bool> timeShiftActive{false};
std::atomic<double> lastFeedTimeStamp{0.0};

std::atomic<std::int32_t> runningWorkers{0};
// The processors the process may run on; start-up sets it again at every run.
std::atomic<std::int32_t> workerLimit{static_cast<std::int32_t>(platform::processorCount())};

std::atomic<std::uint64_t> dayHalfHourNow{0};
StockAirportsPath stockAirportsPath;

std::vector<std::vector<std::string>> csvRows;

LazyCoreValues lazyCoreValues;

std::atomic<bool> randomSeedSet{false};
std::atomic<std::uint32_t> randomSeedValue{0};
std::atomic<std::uint64_t> randomSeedGeneration{0};

std::atomic<ksb::MessageSink*> installedMessageSink{nullptr};
std::atomic<ksb::ExitHandler*> installedExitHandler{nullptr};
std::atomic<ksb::Clock*> installedClock{nullptr};
std::atomic<void (*)()> installedRangeFieldsUpdater{nullptr};

void gf_resetCoreGlobals() {
    // The log is closed and the warning sink is cleared together, because gf_openLog points that
    // sink at the log.
    gf_closeLog();
    platform::setWarningSink(nullptr);
    timeShiftActive = false;
    lastFeedTimeStamp = 0.0;
    runningWorkers = 0;
    workerLimit = static_cast<std::int32_t>(platform::processorCount());
    dayHalfHourNow = 0;
    stockAirportsPath.set({});
    csvRows.clear();
    {
        // The struct's own mutex is taken so that the lazily computed values are emptied without
        // racing a first use; with each optional reset, the next use computes its value again from
        // the environment.
        std::lock_guard lock(lazyCoreValues.mutex);
        lazyCoreValues.dataFolder.reset();
        lazyCoreValues.parametersFile.reset();
        lazyCoreValues.installedFlags.reset();
    }
    randomSeedSet = false;
    randomSeedValue = 0;
    // The generation is increased, not cleared, so that per-thread engines seeded before the reset
    // see a new generation and reseed on their next use.
    ++randomSeedGeneration;
    installedMessageSink = nullptr;
    installedExitHandler = nullptr;
    installedClock = nullptr;
    installedRangeFieldsUpdater = nullptr;
    gf_resetSimSessionState();
}
