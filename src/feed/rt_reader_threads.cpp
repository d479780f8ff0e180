// The reader threads: their start, stop and end, and how a failing reader takes the other one
// down and reports once.
#include "core/clock.h"
#include "core/log.h"
#include "core/ranked_mutex.h"
#include "core/run_values.h"
#include "feed/feed_services.h"
#include "feed/rt_reader_loops.h"
#include "feed/rt_readers.h"
#include "platform/thread_name.h"

#include <fmt/format.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

using ksb::Reader;

// Constant texts for one reader. error and exception are fmt runtime format strings with one
// placeholder each, filled with the status or the exception's what(). threadName goes to
// platform::setThreadName at the start of the thread body.
struct ReaderTraits {
    Reader reader;
    std::string_view name;
    std::string_view parameterFault;
    std::string_view error;     // with the status
    std::string_view exception; // with the exception's text
    std::string_view threadName;
};

// lf_weatherReader and lf_trafficReader hand these two trait sets to lf_readerBody, so each thread
// body differs only in these texts and its reader value.
constexpr ReaderTraits kWeather{Reader::weather,
                                "Weather Reader",
                                "Weather RT API: parameter fault",
                                "Weather RT API error: {}",
                                "Weather RT API exception: {}",
                                "ksby-weather"};
constexpr ReaderTraits kTraffic{Reader::traffic,
                                "Traffic Reader",
                                "Traffic RT API: parameter fault",
                                "Traffic RT API error: {}",
                                "Traffic RT API exception: {}",
                                "ksby-traffic"};

// One per reader. ended and endStatus are atomics, so gf_rtReaderEndStatus reads them without the
// mutex.
struct ReaderSlot {
    ReaderSlot() = default;
    ReaderSlot(const ReaderSlot&) = delete;
    ReaderSlot& operator=(const ReaderSlot&) = delete;
    // The slots are static: an exit() from a library destroys them while a reader may still
    // run or wait to be joined, and a joinable std::thread would end the process in
    // std::terminate instead.
    ~ReaderSlot() {
        if (thread.joinable()) {
            thread.detach();
        }
    }

    // Under the slots' mutex.
    std::thread thread;
    // Finish stores endStatus before it sets this, so a reader that sees true also sees that run's
    // status. lf_start clears it before each start, and it is set again if the thread cannot be
    // created.
    std::atomic<bool> ended{false};
    std::atomic<std::int64_t> endStatus{0};
};

struct ReaderSlots {
    // This one mutex guards both slots' threads, for starts, joins and resets alike.
    ksb::RankedMutex mutex{ksb::LockRank::leaf, "rt readers"};
    ReaderSlot weather;
    ReaderSlot traffic;
};

// A function-local static, built at first use and destroyed at process exit, which is where
// ReaderSlot's destructor may detach.
ReaderSlots& lf_slots() {
    static ReaderSlots slots;
    return slots;
}

// Any reader value other than weather maps to the traffic slot; lf_client and lf_runLoop choose
// the same way.
ReaderSlot& lf_slot(Reader reader) {
    return reader == Reader::weather ? lf_slots().weather : lf_slots().traffic;
}

ksb::RtApiClient& lf_client(Reader reader) {
    if (reader == Reader::weather) {
        return rtWeatherClient;
    }
    return rtTrafficClient;
}

// The loop writes status as it runs and returns whether it ended well. kReaderStopped in status
// marks an end by the stop test.
bool lf_runLoop(Reader reader, std::int64_t& status, const std::function<bool()>& stop) {
    if (reader == Reader::weather) {
        return lf_rtWeatherLoop(rtWeatherClient, status, stop);
    }
    return lf_rtTrafficLoop(rtTrafficClient, status, stop);
}

// The values used here are 1 once connected and 3 once the reader has failed. The status is
// invalidated after each cell change.
void lf_showCell(Reader reader, std::int32_t value) {
    const ksb::FeedServices& services = ksb::gf_feedServices();
    services.setReaderCell(reader, value);
    services.invalidateStatus();
}

// The steps both thread bodies share. The start counted the thread in activeWorkers; every way
// out of here takes that back once, after the end status is visible.
void lf_readerBody(const ReaderTraits& traits, std::uint64_t generation) {
    platform::setThreadName(traits.threadName);
    ReaderSlot& slot = lf_slot(traits.reader);
    std::int64_t status = 0;
    // Holds status by reference, so the destructor stores the last value the loop wrote, even when
    // an exception ended the body.
    struct Finish {
        ReaderSlot& slot;
        const std::int64_t& status;
        ~Finish() {
            slot.endStatus.store(status);
            slot.ended.store(true);
            activeWorkers.fetch_sub(1);
        }
    } finish{slot, status};

    const ksb::FeedServices& services = ksb::gf_feedServices();
    // The reader that this one takes down when it ends for any reason but a stop.
    const Reader other = traits.reader == Reader::weather ? Reader::traffic : Reader::weather;
    try {
        lf_logReaderConnected(traits.name);
        lf_showCell(traits.reader, 1);
        // Bound to the generation read at start, so a newer run generation also stops this loop.
        const std::function<bool()> stop =
            ksb::gf_rtReaderStopTest(lf_client(traits.reader), generation);
        // Every false return, a stop included, sets the cell to 3; only the log line depends on
        // the status. 401 and 400 have their own lines, and kReaderStopped logs nothing.
        if (!lf_runLoop(traits.reader, status, stop)) {
            lf_showCell(traits.reader, 3);
            if (status == 401) {
                gf_logLine(
                    fmt::format("re-authentication to RT API is needed, restart {}", "KSBY_P3D"));
            } else if (status == 400) {
                gf_logLine(traits.parameterFault);
            } else if (status != ksb::kReaderStopped) {
                gf_logLine(fmt::format(fmt::runtime(traits.error), status));
            }
        }
    } catch (const std::exception& e) {
        gf_logLine(fmt::format(fmt::runtime(traits.exception), e.what()));
        // Otherwise the window would go on showing a dead reader as receiving.
        lf_showCell(traits.reader, 3);
    }
    // Also reached after an exception, with status then holding whatever the loop last wrote,
    // often 0. The wake makes the other reader leave its sleep and see its stop flag.
    // readerStopped is told whether a 401 ended the run.
    if (status != ksb::kReaderStopped) {
        lf_client(other).stopFlag.store(true);
        ksb::gf_wakeSleepers();
        services.readerStopped(traits.name, status == 401);
    }
}

// Holds the mutex throughout, so two starts of one reader cannot both create a thread. A thread
// that has ended but was never joined is joined here first; one still running makes the call
// return false.
bool lf_start(Reader reader, void (*body)(std::uint64_t)) {
    ReaderSlots& slots = lf_slots();
    ReaderSlot& slot = lf_slot(reader);
    std::lock_guard lock(slots.mutex);
    if (slot.thread.joinable()) {
        if (!slot.ended.load()) {
            return false;
        }
        slot.thread.join();
    }
    const std::uint64_t generation = ksb::gf_feedServices().runGeneration();
    // Counted before the thread exists, so that the exit's wait cannot miss it.
    activeWorkers.fetch_add(1);
    // Clearing ended before the thread exists hides the previous run's endStatus from
    // gf_rtReaderEndStatus until this run ends.
    slot.ended.store(false);
    try {
        slot.thread = std::thread(body, generation);
    } catch (...) {
        slot.ended.store(true);
        activeWorkers.fetch_sub(1);
        throw;
    }
    return true;
}

} // namespace

namespace ksb {

std::function<bool()> gf_rtReaderStopTest(const RtApiClient& client, std::uint64_t generation) {
    // The client is held by reference. For example, a test made at generation 4 turns true once
    // the run generation becomes 5, even with the flag still clear.
    return [&client, generation] {
        const FeedServices& services = gf_feedServices();
        return client.stopFlag.load() || services.exitRequested() ||
               services.runGeneration() != generation;
    };
}

} // namespace ksb

void lf_logReaderConnected(std::string_view name) {
    gf_logContinue(fmt::format("{} connected", name));
}

void lf_weatherReader(std::uint64_t generation) {
    lf_readerBody(kWeather, generation);
}

void lf_trafficReader(std::uint64_t generation) {
    lf_readerBody(kTraffic, generation);
}

// True when a thread was started, and false while this reader's thread still runs. It throws when
// no thread can be created.
bool gf_rtStartWeatherReader() {
    return lf_start(Reader::weather, &lf_weatherReader);
}

bool gf_rtStartTrafficReader() {
    return lf_start(Reader::traffic, &lf_trafficReader);
}

// Only asks the readers to stop and does not wait; gf_rtJoinReaders waits. Joining without this
// first can block until the loops end by themselves.
void gf_rtStopReaders() {
    rtWeatherClient.stopFlag.store(true);
    rtTrafficClient.stopFlag.store(true);
    ksb::gf_wakeSleepers();
}

// The reader bodies do not take this mutex, so joining while holding it does not wait on itself.
// ended and endStatus stay set, so the end status can still be read after the join.
void gf_rtJoinReaders() {
    ReaderSlots& slots = lf_slots();
    std::lock_guard lock(slots.mutex);
    for (ReaderSlot* slot : {&slots.weather, &slots.traffic}) {
        if (slot->thread.joinable()) {
            slot->thread.join();
        }
    }
}

// After the stop and the join, both slots' end data are cleared, so gf_rtReaderEndStatus gives
// nullopt for both until a reader ends again.
void gf_rtResetReaders() {
    gf_rtStopReaders();
    ReaderSlots& slots = lf_slots();
    std::lock_guard lock(slots.mutex);
    for (ReaderSlot* slot : {&slots.weather, &slots.traffic}) {
        if (slot->thread.joinable()) {
            slot->thread.join();
        }
        slot->ended.store(false);
        slot->endStatus.store(0);
    }
}

// nullopt while the reader runs, before its first start and after a reset.
std::optional<std::int64_t> gf_rtReaderEndStatus(ksb::Reader reader) {
    const ReaderSlot& slot = lf_slot(reader);
    if (!slot.ended.load()) {
        return std::nullopt;
    }
    return slot.endStatus.load();
}
