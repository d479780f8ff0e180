// Cancelling queued creations, walked the way the exit and the time shift walk the live
// aircraft (and the static removal walks the static ones), and the collect-then-cancel walk of a
// pass that offers only parked aircraft.
#include "traffic/placement_test_fixture.h"

#include "traffic/handover/creation_cancel.h"
#include "traffic/traffic.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ksb::test {
namespace {

// Where an aircraft's creation stands.
enum class Creation {
    queued,  // a request in the creation queue
    waiting, // its key among the waiting keys (live side only)
    sent,    // gone to the simulator
    none,
};

// One aircraft of a case; its position in the vector becomes its flight key through lf_cancelKey,
// and a stand of 0 leaves no stand occupied.
struct CancelAircraft {
    const char* callsign;
    LiveState state;
    Creation creation = Creation::none;
    std::uint32_t stand = 0;
};

// A queued request: its callsign and its owner's index, or -1 for an owner that is gone.
struct CancelRequest {
    const char* callsign;
    int owner;
};

// One table row: the starting aircraft, queue and waiting keys, then what must hold after the
// walk. The rows below fill the fields in declaration order, so a row that stops early leaves the
// later expectations empty.
struct CancelCase {
    const char* name;
    std::vector<CancelAircraft> aircraft;
    std::vector<CancelRequest> queue;
    std::vector<int> waiting; // owners' indices, -1 for a key whose aircraft is gone
    // "callsign#index", with "*" when marked to go once created.
    std::vector<std::string> remaining{};
    std::vector<std::string> queueLeft{};   // "callsign#index" ("#-" for an orphan)
    std::vector<std::string> waitingLeft{}; // "#index" ("#-" for a gone aircraft)
    std::vector<std::string> cancels{};     // "callsign:result" in call order
    std::vector<std::uint32_t> occupied{};  // stands still occupied afterwards
    // Set for the case that depends on waiting keys, which only the live side keeps; the static
    // walk skips such cases.
    bool liveOnly = false;
};

// Flight keys are 500 plus the aircraft's index, so index 2 gets key 502 and reads back as "#2".
// Key 999 belongs to no aircraft and marks a gone owner.
constexpr std::uint32_t kCancelKeyBase = 500;
constexpr std::uint32_t kCancelGoneKey = 999;

// An index of -1 maps to the gone key, any other index i to 500 + i.
std::uint32_t lf_cancelKey(int index) {
    return index < 0 ? kCancelGoneKey : kCancelKeyBase + static_cast<std::uint32_t>(index);
}

// Reverses lf_cancelKey for the texts the cases expect: 999 gives "#-", and 503 gives "#3".
std::string lf_indexText(std::uint32_t key) {
    return key == kCancelGoneKey ? "#-" : fmt::format("#{}", key - kCancelKeyBase);
}

class CreationCancelTest : public PlacementTest {
protected:
    // Four stands for the cases to occupy; a case's stand 0 means the aircraft holds none.
    CreationCancelTest() {
        for (int i = 1; i <= 4; ++i) {
            addStand(fmt::format("S{}", i), 100.0 * i);
        }
    }

    // The case's aircraft and queues on the live or the static side; the stands of aircraft
    // not yet released are occupied.
    template <class Record>
    void build(const CancelCase& c, std::vector<Record>& records,
               std::deque<AiCreateRequest>& queue) {
        // The fixture lives through every case of a test, so records, queue, waiting keys and
        // stand flags are all cleared before a case is laid down.
        records.clear();
        queue.clear();
        trafficState.waitingKeys.clear();
        for (ParkPosition& stand : stands()) {
            stand.occupied = false;
        }
        for (std::size_t i = 0; i < c.aircraft.size(); ++i) {
            const CancelAircraft& spec = c.aircraft[i];
            Record record;
            record.callsign = spec.callsign;
            record.flightKey = lf_cancelKey(static_cast<int>(i));
            record.state = spec.state;
            // Only an aircraft in the simulator gets an object id, 300 plus its index; the others
            // still wait for one.
            record.objectId = spec.state == LiveState::inSimulator ? 300 + i : 0;
            record.standId = spec.stand;
            // A released aircraft has already given up its stand, so only the others mark theirs
            // occupied.
            if (spec.stand != 0 && spec.state != LiveState::beingRemoved) {
                gf_findStandById(spec.stand)->occupied = true;
            }
            records.push_back(record);
        }
        for (const CancelRequest& r : c.queue) {
            AiCreateRequest request;
            request.callsign = r.callsign;
            // An owner of -1 yields key 999, which no record carries, so the request is an orphan.
            request.flightKey = lf_cancelKey(r.owner);
            queue.push_back(request);
        }
        for (const int owner : c.waiting) {
            trafficState.waitingKeys.push_back(lf_cancelKey(owner));
        }
    }

    // The exit's and the time shift's walk: release what is in the simulator, cancel what waits
    // for creation, look at the same index again when the vector shrank, and mark an aircraft
    // whose creation could not be cancelled. Returns the aircraft in the order the walk passed
    // them.
    template <class Record, class Cancel>
    std::vector<std::string> walk(std::vector<Record>& records, Cancel cancel,
                                  std::vector<std::string>& cancels) {
        std::vector<std::string> passed;
        // The index advances only at the bottom of the loop, so when a cancel removes the record
        // at i, the record that took its place is looked at under the same index.
        for (std::size_t i = 0; i < records.size();) {
            if (records[i].state == LiveState::inSimulator) {
                trafficState.linkServices.releaseAiAircraft(records[i]);
            } else if (records[i].state == LiveState::creationRequested) {
                // The size before the call tells afterwards whether the cancel erased any record,
                // this one or another of the callsign.
                const std::size_t before = records.size();
                // Copied so the text pushed below does not depend on a record that the cancel may
                // erase.
                const std::string callsign = records[i].callsign;
                cancels.push_back(fmt::format("{}:{}", callsign, cancel(records[i].callsign)));
                // The size, not the result, decides. In "an orphan request of the callsign" the
                // cancel returns true but erases no record, so BAW1#0 is marked. In "another
                // state-1 aircraft…" the first call returns true and erases only the later BAW1#2,
                // so index 0 is looked at again; the second call returns false and BAW1#0 is
                // marked.
                if (records.size() < before) {
                    continue;
                }
                // Its creation could not be taken back, so the aircraft is flagged to go as soon
                // as the creation completes.
                records[i].removeOnceCreated = true;
            }
            // Only records that stay in the vector reach this line, which is what the sorted
            // comparison in check relies on.
            passed.push_back(records[i].callsign + lf_indexText(records[i].flightKey));
            ++i;
        }
        return passed;
    }

    template <class Record>
    void check(const CancelCase& c, const std::vector<Record>& records,
               const std::deque<AiCreateRequest>& queue, const std::vector<std::string>& passed,
               const std::vector<std::string>& cancels, bool live) {
        // Order matters in this comparison: a removed record's place is taken by a later one, so
        // "a key still waiting" expects BAW3#2 ahead of BAW2#1.
        std::vector<std::string> remaining;
        for (const Record& r : records) {
            remaining.push_back(r.callsign + lf_indexText(r.flightKey) +
                                (r.removeOnceCreated ? "*" : ""));
        }
        std::vector<std::string> expectedRemaining = c.remaining;
        EXPECT_EQ(remaining, expectedRemaining);
        // Every remaining aircraft was passed exactly once.
        std::vector<std::string> passedSorted = passed;
        std::vector<std::string> remainingPlain;
        for (const Record& r : records) {
            remainingPlain.push_back(r.callsign + lf_indexText(r.flightKey));
        }
        // The sorted comparison ignores order and the star. A record skipped, or passed twice,
        // after the vector shrank therefore shows up as a difference.
        std::sort(passedSorted.begin(), passedSorted.end());
        std::sort(remainingPlain.begin(), remainingPlain.end());
        EXPECT_EQ(passedSorted, remainingPlain);
        std::vector<std::string> queueLeft;
        for (const AiCreateRequest& r : queue) {
            queueLeft.push_back(r.callsign + lf_indexText(r.flightKey));
        }
        EXPECT_EQ(queueLeft, c.queueLeft);
        // Only the live side keeps waiting keys.
        if (live) {
            std::vector<std::string> waitingLeft;
            for (const std::uint32_t key : trafficState.waitingKeys) {
                waitingLeft.push_back(lf_indexText(key));
            }
            EXPECT_EQ(waitingLeft, c.waitingLeft);
        }
        EXPECT_EQ(cancels, c.cancels);
        // Stands are read in table order, giving the ids of those still held.
        std::vector<std::uint32_t> occupied;
        for (const ParkPosition& stand : stands()) {
            if (stand.occupied) {
                occupied.push_back(stand.standId);
            }
        }
        EXPECT_EQ(occupied, c.occupied);
    }
};

// Short names for the table below.
const LiveState kNew = LiveState::creationRequested;
const LiveState kIn = LiveState::inSimulator;
const LiveState kGoing = LiveState::beingRemoved;

const std::vector<CancelCase>& lf_cancelCases() {
    // In "every kind at once" the first cancel of BAW1 removes both BAW1 records and both BAW1
    // requests, and BAW5#4 moves to the front. BAW3 has no request left, so its cancel returns
    // false and it is marked. BAW4's cancel takes its own request. Of the stands, only BAW3's
    // stand 3 is still held: stand 2 goes with the release of BAW2.
    static const std::vector<CancelCase> cases = {
        {"the caller's own request",
         {{"BAW1", kNew, Creation::queued, 1}, {"BAW2", kIn, Creation::none, 2}},
         {{"ZZZ9", -1}, {"BAW1", 0}, {"ZZZ8", -1}},
         {},
         {"BAW2#1"},
         {"ZZZ9#-", "ZZZ8#-"},
         {},
         {"BAW1:true"},
         {}},
        {"a key still waiting",
         {{"BAW1", kNew, Creation::waiting, 1},
          {"BAW2", kIn, Creation::none, 2},
          {"BAW3", kIn, Creation::none, 3}},
         {},
         {-1, 0, 2},
         {"BAW3#2", "BAW2#1"},
         {},
         {"#-", "#2"},
         {"BAW1:true"},
         {},
         true},
        {"another state-1 aircraft of the callsign later in the vector",
         {{"BAW1", kNew, Creation::sent, 1},
          {"BAW2", kIn, Creation::none, 2},
          {"BAW1", kNew, Creation::queued, 3}},
         {{"BAW1", 2}},
         {},
         {"BAW1#0*", "BAW2#1"},
         {},
         {},
         {"BAW1:true", "BAW1:false"},
         {1}},
        {"a request already sent",
         {{"BAW1", kNew, Creation::sent, 1}, {"BAW2", kGoing, Creation::none, 2}},
         {{"ZZZ9", -1}},
         {},
         {"BAW1#0*", "BAW2#1"},
         {"ZZZ9#-"},
         {},
         {"BAW1:false"},
         {1}},
        {"an orphan request of the callsign",
         {{"BAW1", kNew, Creation::sent, 1}},
         {{"BAW1", -1}, {"ZZZ9", -1}},
         {},
         {"BAW1#0*"},
         {"ZZZ9#-"},
         {},
         {"BAW1:true"},
         {1}},
        {"a request whose owner was released since",
         {{"BAW1", kGoing, Creation::none, 1}, {"BAW1", kNew, Creation::queued, 2}},
         {{"BAW1", 0}, {"BAW1", 1}},
         {},
         {"BAW1#0"},
         {},
         {},
         {"BAW1:true"},
         {}},
        {"the last record is the one cancelled",
         {{"BAW2", kIn, Creation::none, 2}, {"BAW1", kNew, Creation::queued, 1}},
         {{"BAW1", 1}},
         {},
         {"BAW2#0"},
         {},
         {},
         {"BAW1:true"},
         {}},
        {"every kind at once",
         {{"BAW1", kNew, Creation::queued, 1},
          {"BAW2", kIn, Creation::none, 2},
          {"BAW3", kNew, Creation::sent, 3},
          {"BAW4", kNew, Creation::queued, 4},
          {"BAW5", kGoing, Creation::none, 0},
          {"BAW1", kNew, Creation::queued, 0}},
         {{"BAW4", 3}, {"ZZZ9", -1}, {"BAW1", 5}, {"BAW1", 0}, {"ZZZ8", -1}},
         {},
         {"BAW5#4", "BAW2#1", "BAW3#2*"},
         {"ZZZ9#-", "ZZZ8#-"},
         {},
         {"BAW1:true", "BAW3:false", "BAW4:true"},
         {3}},
    };
    return cases;
}

TEST_F(CreationCancelTest, WalkOverEveryLiveAircraftSeesEachRemainingOnce) {
    for (const CancelCase& c : lf_cancelCases()) {
        SCOPED_TRACE(c.name);
        // Drops link calls recorded in earlier cases, such as releases, so they do not pile up
        // across the loop.
        harness.link().clearCalls();
        // The live records and the live creation queue.
        build(c, trafficState.live, trafficState.liveCreations);
        std::vector<std::string> cancels;
        // Through the services table, as the exit and the time shift call it.
        const std::vector<std::string> passed = walk(
            trafficState.live,
            [](const std::string& callsign) { return gf_cancelQueuedCreations(callsign); },
            cancels);
        check(c, trafficState.live, trafficState.liveCreations, passed, cancels, true);
    }
}

TEST_F(CreationCancelTest, WalkOverEveryStaticAircraftSeesEachRemainingOnce) {
    for (const CancelCase& c : lf_cancelCases()) {
        // The case that relies on waiting keys runs on the live side only.
        if (c.liveOnly) {
            continue;
        }
        SCOPED_TRACE(c.name);
        // The static records and the static creation queue; waiting keys play no part in this
        // walk.
        build(c, trafficState.statics, trafficState.staticCreations);
        std::vector<std::string> cancels;
        const std::vector<std::string> passed = walk(
            trafficState.statics,
            [](const std::string& callsign) { return lf_cancelStaticCreation(callsign); }, cancels);
        check(c, trafficState.statics, trafficState.staticCreations, passed, cancels, false);
    }
}

TEST_F(CreationCancelTest, CancelThatFindsNothingChangesNothing) {
    // After the queue comes the waiting list, {1}, a key owned by BAW2; the expectations are
    // checked by hand below rather than through check.
    const CancelCase c{"nothing of the callsign",
                       {{"BAW1", kNew, Creation::sent, 1}, {"BAW2", kNew, Creation::waiting, 2}},
                       {{"ZZZ9", -1}},
                       {1}};
    build(c, trafficState.live, trafficState.liveCreations);
    // A key waiting for an aircraft of another callsign, or in another state, stays.
    trafficState.live[1].state = LiveState::inSimulator;
    EXPECT_FALSE(gf_cancelQueuedCreations("BAW2"));
    EXPECT_FALSE(gf_cancelQueuedCreations("BAW3"));
    EXPECT_EQ(trafficState.live.size(), 2U);
    EXPECT_EQ(trafficState.liveCreations.size(), 1U);
    // Key 501 is still the only waiting key.
    EXPECT_EQ(trafficState.waitingKeys, (std::vector<std::uint32_t>{lf_cancelKey(1)}));
    // Nothing was built on the static side, so the static cancel finds nothing for BAW1 either.
    EXPECT_FALSE(lf_cancelStaticCreation("BAW1"));
}

// A pass that offers only parked aircraft collects first: cancelling a parked aircraft's callsign
// also erases an earlier taxiing aircraft of that callsign, which must not move records under it.
TEST_F(CreationCancelTest, CollectThenCancelOverParkedAircraftOnly) {
    // Indices 1 to 3 become parked and 0 and 4 taxi. BAW1 has a taxiing record at 0 and a parked
    // one at 2, each with a queued request.
    const CancelCase c{"parked only",
                       {{"BAW1", kNew, Creation::queued, 0},
                        {"BAW2", kIn, Creation::none, 2},
                        {"BAW1", kNew, Creation::queued, 1},
                        {"BAW3", kNew, Creation::sent, 3},
                        {"BAW4", kNew, Creation::queued, 0}},
                       {{"BAW1", 0}, {"BAW4", 4}, {"BAW1", 2}},
                       {}};
    build(c, trafficState.live, trafficState.liveCreations);
    std::vector<LiveAircraft>& live = trafficState.live;
    for (const std::size_t parked : {1U, 2U, 3U}) {
        live[parked].setPhase(FlightPhase::parked);
    }
    live[0].setPhase(FlightPhase::taxi);
    live[4].setPhase(FlightPhase::taxi);

    // Callsign and key are copied out because the cancels erase and move records. An index or
    // reference taken in the first pass could then point at another aircraft.
    struct Collected {
        std::string callsign;
        std::uint32_t key;
    };
    std::vector<Collected> collected;
    // The first pass only releases and collects, so no record is erased while it runs.
    for (LiveAircraft& aircraft : live) {
        if (aircraft.phase != FlightPhase::parked) {
            continue;
        }
        if (aircraft.state == LiveState::inSimulator) {
            trafficState.linkServices.releaseAiAircraft(aircraft);
        } else if (aircraft.state == LiveState::creationRequested) {
            collected.push_back({aircraft.callsign, aircraft.flightKey});
        }
    }
    std::vector<std::string> cancels;
    for (const Collected& entry : collected) {
        // Cancelling BAW1 erases the taxiing BAW1#0 as well as the parked BAW1#2, and BAW4#4 ends
        // up in slot 0.
        const bool result = gf_cancelQueuedCreations(entry.callsign);
        cancels.push_back(fmt::format("{}:{}", entry.callsign, result));
        // The record is found again by key. If the cancel erased it, nothing is marked, which is
        // why only BAW3#3 gets the flag.
        for (LiveAircraft& aircraft : live) {
            if (aircraft.flightKey == entry.key && aircraft.state == LiveState::creationRequested) {
                aircraft.removeOnceCreated = true;
            }
        }
    }
    EXPECT_EQ(cancels, (std::vector<std::string>{"BAW1:true", "BAW3:false"}));
    std::vector<std::string> remaining;
    for (const LiveAircraft& aircraft : live) {
        remaining.push_back(aircraft.callsign + lf_indexText(aircraft.flightKey) +
                            (aircraft.removeOnceCreated ? "*" : ""));
    }
    EXPECT_EQ(remaining, (std::vector<std::string>{"BAW4#4", "BAW2#1", "BAW3#3*"}));
    // Only the taxiing BAW4's request survives.
    ASSERT_EQ(trafficState.liveCreations.size(), 1U);
    EXPECT_EQ(trafficState.liveCreations.front().callsign, "BAW4");
    // Released by the first pass, which freed stand 2; stand 1 went with BAW1#2, and BAW3 keeps
    // stand 3.
    EXPECT_EQ(live[1].state, LiveState::beingRemoved);
    EXPECT_FALSE(gf_findStandById(1)->occupied);
    EXPECT_FALSE(gf_findStandById(2)->occupied);
    EXPECT_TRUE(gf_findStandById(3)->occupied);
}

} // namespace
} // namespace ksb::test
