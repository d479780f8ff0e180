// Bad records of the service through the feed's own entry into the real engine: values no
// aircraft can have, one flight twice in an answer, a position out of reach, control bytes in
// the texts. What reaches the engine, the warning lines and what the link is asked to create.
#include "feed/process_line.h"
#include "feed/rt_clients.h"
#include "feed/rt_reader_loops.h"

#include "core/link_records.h"
#include "feed/feed_services.h"
#include "simlink/send_queues.h"

#include "support/rtstub/records.h"
#include "support/traffic_harness.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using rtstub::LiveRecordBuilder;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The rows give their newer records stamps as offsets from this one, in seconds, as the refusal
// line "16.1 NM away after 5.0 s" shows for +5.
constexpr double kStamp = 1765368000.5;
// 16.1 NM east of the example record's position.
constexpr double kFarLongitude = -0.03;

// The example record stands at the reference position, within 5 NM of the park airport.
ksb::FeedContext lf_context() {
    ksb::FeedContext context;
    // The reference equals the example position that every kept sample shows, 51.4706 -0.4619.
    context.reference = Position{51.4706, -0.4619};
    context.liveRange = 40.0;
    context.parkIcao = "EGLL";
    context.parkPosition = Position{51.4700, -0.4543};
    return context;
}

// The example record as flight n: its own hex id and callsign.
LiveRecordBuilder lf_flight(int n) {
    LiveRecordBuilder record;
    // Field 0 takes the hex id and field 13 the callsign: n = 256 gives "4b0100" and "T256", as
    // the not-finite row expects.
    record.set(0, fmt::format("4b{:04x}", n)).set(13, fmt::format("T{}", n));
    return record;
}

// Flight n with one numeric field replaced.
json lf_withValue(int n, std::size_t index, double value) {
    return lf_flight(n).set(index, value).json();
}

// The numeric fields the parser reads.
constexpr std::size_t kNumberIndices[] = {1, 2, 3, 4, 5, 10, 15, 18, 20, 23, 25};

std::vector<json> lf_notFiniteRecords() {
    std::vector<json> records;
    int n = 1;
    // Three bad values times eleven fields make flights 1 to 33, each dropped; the good flight
    // 0x100 is the only one kept.
    for (const double bad : {kNaN, kInfinity, -kInfinity}) {
        for (const std::size_t index : kNumberIndices) {
            records.push_back(lf_withValue(n++, index, bad));
        }
    }
    records.push_back(lf_flight(0x100).json());
    return records;
}

// One case: its batches in order, the samples and warning lines expected in order, and the
// creations compared without regard to order.
struct Row {
    const char* name;
    std::vector<std::vector<json>> answers; // each handed over as one batch
    std::vector<std::string> samples;       // "key callsign latitude longitude altitude bank"
    std::vector<std::string> warnings;
    std::vector<std::string> creations; // "callsign key latitude longitude altitude"
};

class BadRecordsIntakeTest : public ::testing::Test {
protected:
    void run(const Row& row) {
        // emplace destroys the previous harness, and the feed services and client are renewed, so
        // no row inherits state from the one before.
        harness_.emplace();
        ksb::gf_resetFeedServices();
        client_ = std::make_unique<ksb::RtTrafficClient>();
        harness_->admitAtOnce("Test Livery");
        for (const std::vector<json>& records : row.answers) {
            json answer;
            // Each batch is wrapped as {"data": {"buffer_1": records}}, the shape the buffer
            // reader takes apart.
            answer["data"]["buffer_1"] = records;
            int counter = 1; // a delay of 6 s: the engine takes the batch at once
            lf_rtProcessBuffer(*client_, answer, "buffer_1", counter, lf_context());
        }
    }
    std::vector<std::string> samples() const {
        std::vector<std::string> result;
        for (const LiveAircraft& aircraft : harness_->live()) {
            for (const PositionSample& s : aircraft.samples) {
                // One line per sample in the harness's order; an invalid bank prints as 0.00, as
                // with flight 2 in the bounds row.
                result.push_back(fmt::format("{:x} {} {:.4f} {:.4f} {:.0f} {:.2f}",
                                             aircraft.flightKey, aircraft.callsign, s.latitude,
                                             s.longitude, s.altitude, s.bankValid ? s.bank : 0.0));
            }
        }
        return result;
    }
    std::vector<std::string> warnings() const {
        std::vector<std::string> result;
        for (const std::string& line : harness_->log().body()) {
            // Only lines starting with "===> " count, so the other log lines never disturb the
            // comparison.
            if (line.starts_with("===> ")) {
                result.push_back(line);
            }
        }
        return result;
    }
    // Ticks until every aircraft's first sample is due and its creation queued.
    std::vector<std::string> creations() {
        harness_->tick(1000);
        std::vector<std::string> result;
        for (const AiCreateRequest& r : gf_sendQueueSnapshot().creations) {
            const SIMCONNECT_DATA_INITPOSITION& p = r.initPosition;
            // Formatted as in Row::creations, e.g. "T1 4b0001 51.4706 -0.4619 3200".
            result.push_back(fmt::format("{} {:x} {:.4f} {:.4f} {:.0f}", r.callsign, r.flightKey,
                                         p.Latitude, p.Longitude, p.Altitude));
        }
        return result;
    }

    // Held in an optional so that run() can build a new harness for each row.
    std::optional<ksb::test::TrafficHarness> harness_;
    std::unique_ptr<ksb::RtTrafficClient> client_;
};

TEST_F(BadRecordsIntakeTest, WhatReachesTheEngineAndTheSimulator) {
    const std::string impossible1 = "===> feed batch: 1 records with impossible values dropped";
    const std::string duplicate1 = "===> feed batch: 1 duplicate records of one flight dropped";
    // Duplicates of one flight in a batch leave a single record: the newer stamp wins wherever it
    // stands, and with equal stamps the last of three wins, so 2 are dropped. In the jump row, the
    // 16 NM record is refused and the next one, near the old place, is kept.
    const Row rows[] = {
        {"an altitude of 1,000,000,000 ft", {{lf_withValue(1, 4, 1e9)}}, {}, {impossible1}, {}},
        {"a roll of 1,000,000 degrees", {{lf_withValue(1, 23, 1e6)}}, {}, {impossible1}, {}},
        {"9999 kt with a vertical rate of 1e9",
         {{lf_flight(1).set(5, 9999).set(15, 1e9).json()}},
         {},
         {impossible1},
         {}},
        {"NaN and infinity in each numeric field, beside a good record",
         {lf_notFiniteRecords()},
         {"4b0100 T256 51.4706 -0.4619 3200 -0.08"},
         {"===> feed batch: 33 records with impossible values dropped"},
         {"T256 4b0100 51.4706 -0.4619 3200"}},
        {"every number at its bound is kept",
         {{lf_flight(1).set(4, 100000).set(5, 2000).set(15, 30000).set(23, 180).json(),
           lf_flight(2).set(4, -2000).set(5, 20).set(15, -30000).set(23, -180).json()}},
         {"4b0001 T1 51.4706 -0.4619 100000 -3.14", "4b0002 T2 51.4706 -0.4619 0 0.00"},
         {},
         {"T2 4b0002 51.4706 -0.4619 0", "T1 4b0001 51.4706 -0.4619 100000"}},
        {"each number just past its bound is dropped",
         {{lf_withValue(1, 4, 100000.1), lf_withValue(2, 4, -2000.1),
           lf_flight(3).set(4, nullptr).set(18, 100000.1).json(), lf_withValue(4, 5, 2000.1),
           lf_withValue(5, 15, 30000.1), lf_withValue(6, 15, -30000.1), lf_withValue(7, 23, 180.1),
           lf_withValue(8, 23, -180.1)}},
         {},
         {"===> feed batch: 8 records with impossible values dropped"},
         {}},
        {"one flight twice, 16 NM apart, the newer second",
         {{lf_flight(1).json(), lf_flight(1).set(2, kFarLongitude).set(10, kStamp + 5).json()}},
         {"4b0001 T1 51.4706 -0.0300 3200 -0.08"},
         {duplicate1},
         {"T1 4b0001 51.4706 -0.0300 3200"}},
        {"one flight twice, the newer first",
         {{lf_flight(1).set(2, kFarLongitude).set(10, kStamp + 5).json(), lf_flight(1).json()}},
         {"4b0001 T1 51.4706 -0.0300 3200 -0.08"},
         {duplicate1},
         {"T1 4b0001 51.4706 -0.0300 3200"}},
        {"one flight three times on one stamp: the last one",
         {{lf_flight(1).json(), lf_flight(1).set(1, 51.5).json(),
           lf_flight(1).set(2, kFarLongitude).json()}},
         {"4b0001 T1 51.4706 -0.0300 3200 -0.08"},
         {"===> feed batch: 2 duplicate records of one flight dropped"},
         {"T1 4b0001 51.4706 -0.0300 3200"}},
        {"a jump of 16 NM in 5 s, then on from the old place",
         {{lf_flight(1).json()},
          {lf_flight(1).set(2, kFarLongitude).set(10, kStamp + 5).json()},
          {lf_flight(1).set(2, -0.4519).set(10, kStamp + 10).json()},
          {lf_flight(1).set(2, kFarLongitude).set(10, kStamp + 15).json()}},
         {"4b0001 T1 51.4706 -0.4619 3200 -0.08", "4b0001 T1 51.4706 -0.4519 3200 -0.08"},
         {"===> T1 feed position 16.1 NM away after 5.0 s refused"},
         {"T1 4b0001 51.4706 -0.4619 3200"}},
        {"control bytes in the texts become '?'",
         {{lf_flight(1).set(13, "RYR\n12").set(11, "EG\rLL").set(12, "LF\x7fPG").json(),
           lf_flight(2).set(13, "RY\x01R4").set(9, "G-\x1b[2J").json(),
           lf_flight(3).set(13, "RYR\t1").json(), lf_flight(4).set(13, "\x01\x02\x03").json(),
           lf_flight(5).set(13, "\x01\x02\x04").json()}},
         {"4b0001 RYR?12 51.4706 -0.4619 3200 -0.08", "4b0002 RY?R4 51.4706 -0.4619 3200 -0.08",
          "4b0003 RYR?1 51.4706 -0.4619 3200 -0.08", "4b0004 ??? 51.4706 -0.4619 3200 -0.08"},
         {},
         {"RYR?12 4b0001 51.4706 -0.4619 3200", "RY?R4 4b0002 51.4706 -0.4619 3200",
          "RYR?1 4b0003 51.4706 -0.4619 3200", "??? 4b0004 51.4706 -0.4619 3200"}},
    };
    for (const Row& row : rows) {
        // Each row starts afresh in run(); samples and warnings are compared in order.
        SCOPED_TRACE(row.name);
        run(row);
        EXPECT_EQ(samples(), row.samples);
        EXPECT_EQ(warnings(), row.warnings);
        std::vector<std::string> created = creations();
        // Both lists are sorted, as the queue order is not fixed: the bounds row lists T2 before
        // T1.
        std::sort(created.begin(), created.end());
        std::vector<std::string> expected = row.creations;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(created, expected);
    }
}

// The texts as the engine stores them: no line of Log.txt can be split by one.
TEST_F(BadRecordsIntakeTest, TheRoutesAndRegistrationKeepNoControlByte) {
    // A single record with a control byte in each of the callsign, departure, destination and
    // registration (fields 13, 11, 12 and 9).
    run({"texts",
         {{lf_flight(1)
               .set(13, "RYR\n12")
               .set(11, "EG\rLL")
               .set(12, "LF\x7fPG")
               .set(9, "G-\x1b[2J")
               .json()}},
         {},
         {},
         {}});
    const std::vector<LiveAircraft> live = harness_->live();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].callsign, "RYR?12");
    EXPECT_EQ(live[0].departure, "EG?LL");
    EXPECT_EQ(live[0].destination, "LF?PG");
    // Only the escape byte becomes '?', and the bytes after it stay: "G-\x1b[2J" is stored as
    // "G-?[2J".
    EXPECT_EQ(live[0].registration, "G-?[2J");
}

} // namespace
