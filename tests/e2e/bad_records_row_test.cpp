// The traffic scene with bad records mixed into the service's answers: values no aircraft can
// have, a second source of one flight, a source that places a flight far away for a while, and a
// callsign with a line break. The live aircraft still follow their tracks, nothing is created
// where the feed never put its flight, and no line of Log.txt is broken by a feed text.
#include "e2e_run.h"
#include "main_road_steps.h"

#include "support/e2e/traffic_scene.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <regex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ksb::e2e {
namespace {

namespace ts = trafficScene;

constexpr auto kBadRecordsBound = scaled(std::chrono::seconds(180));
// The control-byte flight's callsign as it must reach the simulator and the log.
const std::string kControlTail = "RYR?12";
// UAE45's second source, 6 NM or more off its circle, in the answers of these scene seconds:
// too short a time for 2000 kt to carry an aircraft there.
constexpr double kJumpFrom = 30.0;
constexpr double kJumpUntil = 36.0;
// The aircraft fly some 30 s behind the feed; this is past the window for them too.
constexpr double kWatchUntil = kJumpUntil + 50.0;
// A position on a track: within this of it, at most this much off its altitude.
constexpr double kOnTrackMetres = 1852.0;
constexpr double kOnTrackFeet = 300.0;

rtstub::SceneFlight lf_sceneFlight(const std::string& callsign) {
    for (const rtstub::SceneFlight& f : ts::rtTraffic().flights) {
        if (f.callsign == callsign) {
            return f;
        }
    }
    throw std::invalid_argument("no scene flight " + callsign);
}

// A flight of its own on a circle of the radius, with the overrides.
rtstub::SceneFlight lf_circling(std::string hexid, std::string callsign, double radiusNm,
                                double altitude,
                                std::vector<std::pair<std::size_t, nlohmann::json>> overrides) {
    rtstub::SceneFlight f = lf_sceneFlight("RYR12X");
    f.hexid = std::move(hexid);
    f.callsign = std::move(callsign);
    f.registration = "EI-" + f.callsign.substr(0, 3);
    f.track = ts::circleTrack(radiusNm, 90.0, true, 200.0, altitude);
    f.overrides = std::move(overrides);
    return f;
}

// A valid flight but for the line break in its callsign.
rtstub::SceneFlight lf_controlFlight() {
    return lf_circling("3c0c01", "RYR\n12", 2.5, 5000.0, {});
}

void lf_mixInBadRecords(rtstub::SceneTraffic& traffic) {
    traffic.flights.push_back(lf_circling("3c0b01", "BAD1", 3.0, 3000.0, {{4, 1e9}, {18, 1e9}}));
    traffic.flights.push_back(lf_circling("3c0b02", "BAD2", 3.5, 3000.0, {{23, 1e6}}));
    traffic.flights.push_back(lf_circling("3c0b03", "BAD3", 4.5, 3000.0, {{5, 9999}, {15, 1e9}}));
    // One flight from a second source, on another circle, always a second older.
    rtstub::SceneFlight older = lf_sceneFlight("BAW902");
    older.key = older.hexid + "-2";
    older.track = ts::circleTrack(9.5, 180.0, true, 250.0, 3000.0);
    older.stampOffset = -1.0;
    traffic.flights.push_back(older);
    // A second source of UAE45 for a while, newer, 6 NM off its circle.
    rtstub::SceneFlight far = lf_sceneFlight("UAE45");
    far.key = far.hexid + "-2";
    far.track = ts::circleTrack(2.0, 0.0, true, 250.0, 2000.0);
    far.stampOffset = 0.5;
    far.start = kJumpFrom;
    far.until = kJumpUntil;
    traffic.flights.push_back(far);
    traffic.flights.push_back(lf_controlFlight());
}

// The scene's own track of the tail's flight.
test::Track lf_trackOf(const std::string& tail) {
    return tail == kControlTail ? lf_controlFlight().track : lf_sceneFlight(tail).track;
}

// True when the point lies on the track at some second of [from, to].
bool lf_onTrack(const test::Track& track, double from, double to, double latitude, double longitude,
                double altitude) {
    for (double s = from; s <= to; s += 1.0) {
        test::TrackState state;
        if (track.at(s, state) &&
            road::gf_metresApart(latitude, longitude, state.position.latitude,
                                 state.position.longitude) <= kOnTrackMetres &&
            std::fabs(altitude - state.altitude) <= kOnTrackFeet) {
            return true;
        }
    }
    return false;
}

std::size_t lf_count(const std::vector<std::string>& lines, const std::regex& pattern) {
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(),
                      [&](const std::string& line) { return std::regex_match(line, pattern); }));
}

TEST(Rows, BadRecordsInTheScene) {
    E2eRun run(gf_testName());
    RunOptions options;
    options.trafficScene = true;
    options.changeScene = lf_mixInBadRecords;
    run.prepare(options);
    run.startSim();
    run.startProgram();
    ASSERT_TRUE(run.awaitWindow().has_value());

    const std::vector<std::string> followed = {"BAW902", "UAE45", kControlTail};
    const auto sceneNow = [&] {
        return road::gf_sceneSecond(run, std::chrono::system_clock::now());
    };
    // Wherever the three are seen while the run is watched, they fly on their own tracks.
    std::vector<std::string> offTrack;
    const auto watch = [&] {
        const double now = sceneNow();
        bool allMoving = true;
        for (const std::string& tail : followed) {
            const auto o = road::gf_objectByTail(run, tail);
            if (!o || o->end || !o->positionWritten) {
                allMoving = false;
                continue;
            }
            if (offTrack.size() < 5 && !lf_onTrack(lf_trackOf(tail), now - 120.0, now, o->latitude,
                                                   o->longitude, o->altitude)) {
                offTrack.push_back(fmt::format("{} at {:.6f} {:.6f} {:.0f} ft, scene second {:.0f}",
                                               tail, o->latitude, o->longitude, o->altitude, now));
            }
        }
        return allMoving && now > kWatchUntil;
    };
    ASSERT_TRUE(run.await(watch, "BAW902, UAE45 and RYR?12 moving past the far source's window",
                          kBadRecordsBound));
    EXPECT_EQ(offTrack, std::vector<std::string>{}) << run.diagnostics("on their tracks");
    const double now = sceneNow();
    // Every creation of the three where the feed really put them; none of the impossible ones.
    for (const simstub::PacketRecord& p : run.sim->packets()) {
        if (p.name != "AICreateNonATCAircraft") {
            continue;
        }
        const std::string tail = p.fields.text("tail");
        EXPECT_FALSE(tail.starts_with("BAD")) << run.diagnostics("no creation of " + tail);
        if (std::find(followed.begin(), followed.end(), tail) != followed.end()) {
            EXPECT_TRUE(lf_onTrack(lf_trackOf(tail), -600.0, now, p.fields.number("latitude"),
                                   p.fields.number("longitude"), p.fields.number("altitude")))
                << run.diagnostics(tail + " created on its track");
        }
    }

    run.close();
    run.expectCleanEnd(0, kExitBound, true);
    const std::vector<std::string> lines = run.log();
    EXPECT_GE(std::count(lines.begin(), lines.end(),
                         "===> feed batch: 3 records with impossible values dropped"),
              1)
        << run.diagnostics("the impossible values' line");
    EXPECT_GE(std::count(lines.begin(), lines.end(),
                         "===> feed batch: 1 duplicate records of one flight dropped"),
              1)
        << run.diagnostics("the duplicates' line");
    EXPECT_EQ(lf_count(lines, std::regex(R"(^===> UAE45 feed position \d+\.\d NM away after )"
                                         R"(\d+\.\d s refused$)")),
              1u)
        << run.diagnostics("one refusal line for UAE45");
    EXPECT_GE(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find(kControlTail) != std::string::npos;
                            }),
              1)
        << run.diagnostics("a line naming " + kControlTail);
    for (const std::string& line : lines) {
        EXPECT_TRUE(std::none_of(line.begin(), line.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20;
        })) << line;
    }
}

} // namespace
} // namespace ksb::e2e
