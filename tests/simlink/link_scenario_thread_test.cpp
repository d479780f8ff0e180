// The link's main road: the real link thread against the simulator stand-in, over the pipe
// stand-in and over TCP, while the test thread plays the run phase and the traffic engine.
#include "airports/park_airport_state.h"
#include "catalogue/catalogue.h"
#include "catalogue/catalogue_state.h"
#include "core/clock.h"
#include "core/main_window.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "core/run_values.h"
#include "core/sim_session_state.h"
#include "simlink/ai_control.h"
#include "simlink/link_state.h"
#include "simlink/send_queues.h"
#include "simlink/sim_ids.h"
#include "simlink/sim_session.h"
#include "support/catalogue_fixtures.h"
#include "support/fake_traffic_engine.h"
#include "support/log_capture.h"
#include "support/recording_sinks.h"
#include "support/scoped_env.h"
#include "support/simstub/link_ready.h"
#include "support/simstub/sim_stub_fixture.h"
#include "support/temp_folder.h"
#include "support/wait_for.h"
#include "traffic/traffic_state.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <list>
#include <optional>

namespace {

using namespace std::chrono_literals;
using ksb::test::waitFor;

// Runs the real link thread against the simulator stub over the pipe or over TCP, while the test
// thread takes the part of the run phase and the traffic engine. SetUp builds a small aircraft
// database, the user's stand and recording sinks for log, messages, exits and engine events;
// usePipe or useTcp points the client at the stub before startThread. The helpers count stub
// packets by connection and number, look up engine records by key or object id, and wait on flags
// the link raises. mainRoad plays sixteen steps on one link, each relying on what the earlier ones
// left behind.
class LinkMainRoad : public simstub::SimStubTest {
protected:
    // The user is an A320 at rest on the ground with frames at 30 Hz. The title matches the livery
    // used by the creations, and the model string is one the link logs as A320.
    simstub::Scenario makeScenario() override {
        simstub::Scenario scenario = SimStubTest::makeScenario();
        scenario.user.title = "Test A320";
        scenario.user.model = "TT:ATCCOM.AC_MODEL_A320.0.text";
        scenario.user.groundSpeed = 0.0;
        scenario.user.onGround = true;
        scenario.frameHz = 30.0;
        scenario.frameRate = 30.0;
        return scenario;
    }

    void SetUp() override {
        SimStubTest::SetUp();
        // Optionals, so each helper is built after SimStubTest::SetUp and destroyed in TearDown in
        // reverse order.
        folder.emplace();
        log.emplace();
        messages.emplace();
        exits.emplace();
        engine.emplace();
        // A320 is large with a 34.0 m wingspan, which the user check later logs as a half span of
        // 17.0.
        ksb::test::DbaseSpec spec;
        spec.aircrafts = {"A320", "B744", "C172", "C25A", "EC35", "F16"};
        spec.large = {"A320"};
        spec.heavy = {"B744"};
        spec.buzjet = {"C25A"};
        spec.rotorcraft = {"EC35"};
        spec.highPerformance = {"F16"};
        spec.cargoTypes = {"B744"};
        spec.similar = {{"A320", "A319"}};
        spec.icaoAirlines = {"DLH"};
        spec.cargoOperators = {"FDX"};
        spec.publishers = {"Aerosoft"};
        spec.wingspans = {{"A320", "34.0"}, {"B744", "64.4"}};
        spec.records = {{"D-AIPA", "DLH", "A320", "DLH", false}};
        ksb::test::writeDbaseXml(spec);
        // An unreadable database stops the test here.
        ASSERT_TRUE(gf_readDbase());
        SIM_INSTALL_PATH.assign("C:\\Program Files\\Lockheed Martin\\Prepar3D v5");
        // The stand the engine reports; it later shows as the user's stand.
        engine->standName = "A5";
        // The lock stays held until SetUp returns and covers the single stand C3, which step 11
        // marks occupied.
        std::lock_guard lock(trafficState.trafficMutex);
        ParkPosition stand;
        stand.name = "C3";
        stand.standId = 3;
        gf_parkAirportState().stands = {stand};
    }

    void TearDown() override {
        // Stops the link thread first, before anything it reads is reset.
        stopThread();
        // Closes any handle a stopped thread left open, as the restart step shows.
        gf_linkRestartReset();
        engine.reset();
        gf_resetCatalogueForTests();
        exits.reset();
        messages.reset();
        log.reset();
        folder.reset();
        SimStubTest::TearDown();
    }

    // The client finds the stub's pipe under pipeDir().
    void usePipe() { env.emplace_back("KSBY_PIPE_DIR", pipeDir().string()); }

    void useTcp() {
        // No pipe there: the client goes on to the registry's TCP port.
        env.emplace_back("KSBY_PIPE_DIR", (documents.path() / "no-pipes").string());
        // The registry file carries the stub's ports, and KSBY_REGISTRY points the client at it.
        const auto registry = documents.path() / "registry.ini";
        stub().writeRegistryPorts(registry);
        env.emplace_back("KSBY_REGISTRY", registry.string());
    }

    void startThread() {
        // workersBefore is the count before this thread. activeWorkers falling back to it is how
        // the tests tell that the thread has ended.
        workersBefore = activeWorkers.load();
        ++activeWorkers;
        // The thread gets the run generation current at its start.
        const std::uint64_t generation = runGeneration.load();
        thread = std::jthread(
            [generation](std::stop_token stop) { gf_simConnectThread(stop, generation); });
    }

    // Requests the stop and then wakes sleepers, so a sleeping thread sees the request; does
    // nothing when no thread runs.
    void stopThread() {
        if (thread.joinable()) {
            thread.request_stop();
            ksb::gf_wakeSleepers();
            thread.join();
        }
    }

    bool logHas(const std::string& text) const { return log->contains(text); }

    // Counts the log lines containing text; several steps compare a count taken before an action
    // with one taken after.
    int logCount(const std::string& text) const {
        const auto lines = log->body();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const auto& line) {
            return line.find(text) != std::string::npos;
        }));
    }

    // True when the engine got a record of this kind whose flightKeyOrOnGround equals key.
    bool posted(SimInboundKind kind, std::uint32_t key) const {
        for (const SimInboundRecord& r : engine->postedEvents()) {
            if (r.kind == kind && r.flightKeyOrOnGround == key) {
                return true;
            }
        }
        return false;
    }

    // The first record of this kind for the object id, if there is one.
    std::optional<SimInboundRecord> postedFor(SimInboundKind kind, std::uint32_t objectId) const {
        for (const SimInboundRecord& r : engine->postedEvents()) {
            if (r.kind == kind && r.objectId == objectId) {
                return r;
            }
        }
        return std::nullopt;
    }

    // Packets of one message number on one connection; std::nullopt leaves the third filter open.
    std::size_t packetCount(int conn, std::uint32_t number) {
        return stub().packets(simstub::PacketFilter{conn, number, std::nullopt}).size();
    }

    // Frames and a Sim event after them: once the flag has fallen, the frames were handled.
    void framesHandled(int count) {
        stub().stepFrames(count);
        stub().sendSim(false);
        ASSERT_TRUE(waitFor([] { return !flightRunning.load(); }));
        // Raised again, so later steps run with the flight running.
        stub().sendSim(true);
        ASSERT_TRUE(waitFor([] { return flightRunning.load(); }));
    }

    // Request 101 for definition 404 covering objects within 20000 m, the radius
    // SimConnect_RequestDataOnSimObjectType takes in metres.
    void rangeRequest() {
        ASSERT_EQ(gf_withSimConnect([](SimConnectHandle* handle) {
                      return SimConnect_RequestDataOnSimObjectType(handle, 101, 404, 20000, 2);
                  }),
                  kScOk);
    }

    // The id of the stub's AI object with this tail, or 0 when there is none.
    std::uint32_t aiObject(const std::string& tail) {
        for (const auto& o : stub().objects()) {
            if (o.kind == simstub::ObjectKind::ai && o.tail == tail) {
                return o.id;
            }
        }
        return 0;
    }

    std::uint32_t create(std::uint32_t key, const std::string& callsign,
                         std::string_view title = "Test A320") {
        AiCreateRequest request;
        request.callsign = callsign;
        request.liveryTitle = title;
        request.flightKey = key;
        // 0.001 degrees north of the user, about 111 m, well inside the 20000 m range request.
        request.initPosition.Latitude = stub().user().latitude + 0.001;
        request.initPosition.Longitude = stub().user().longitude;
        request.initPosition.Altitude = 364.0;
        request.initPosition.OnGround = 1;
        gf_queueCreateAiAircraft(request);
        // One frame lets the link send the queued creation.
        stub().stepFrames(1);
        std::uint32_t id = 0;
        // The wait's result is not checked; on a timeout the function returns 0, which callers
        // assert against.
        waitFor([&] { return (id = aiObject(callsign)) != 0; });
        return id;
    }

    void mainRoad();

    ksb::test::TempFolder publicDocuments;
    ksb::test::TempFolder documents;
    ksb::test::ScopedEnv publicEnv{"KSBY_PUBLIC_DOCUMENTS", publicDocuments.path().string()};
    ksb::test::ScopedEnv documentsEnv{"KSBY_DOCUMENTS", documents.path().string()};
    std::list<ksb::test::ScopedEnv> env;
    std::optional<ksb::test::WorkingFolder> folder;
    std::optional<ksb::test::LogCapture> log;
    std::optional<ksb::test::RecordingMessageSink> messages;
    std::optional<ksb::test::RecordingExitHandler> exits;
    std::optional<ksb::test::FakeTrafficEngine> engine;
    std::jthread thread;
    std::int32_t workersBefore = 0;
};

// The steps must run in this order, because each relies on what the earlier ones left: the user
// position, the live and parked objects and the error flag.
void LinkMainRoad::mainRoad() {
    // 1. Connect.
    startThread();
    ASSERT_TRUE(waitFor([] { return mainWindow.simConnected.load(); }));
    // The stub's first connection; 0 means none arrived.
    const int conn = stub().waitForConnection(1);
    ASSERT_NE(conn, 0);
    {
        const auto all = messages->all();
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all[0], (ksb::test::RecordedMessage{ksb::test::RecordedMessage::Kind::message,
                                                      "Waiting for Prepar3Dv5 ...", true}));
    }
    ASSERT_TRUE(waitFor(
        [&] { return logHas("Lockheed Martin Prepar3D v5 (5.3.17.28160) connected "); }));
    // The link logs the connection before it shows the simulator's name.
    EXPECT_TRUE(waitFor([] {
        return mainWindow.text(WindowText::simulatorText) ==
               "Lockheed Martin Prepar3D v5 (5.3.17.28160)";
    })) << mainWindow.text(WindowText::simulatorText);
    // The shown message is cleared once the link is connected.
    ASSERT_TRUE(waitFor([&] {
        const auto all = messages->all();
        return all.back().kind == ksb::test::RecordedMessage::Kind::clear;
    }));

    // 2. Declare.
    ASSERT_TRUE(waitFor([&] { return stub().packets({conn}).size() >= 74; }));
    {
        const auto packets = stub().packets({conn});
        ASSERT_EQ(packets.size(), 74u);
        EXPECT_EQ(packets[0].name, "Open");
        std::vector<std::string> names;
        for (std::size_t i = 1; i < packets.size(); ++i) {
            // Send ids rise by one from each packet to the next.
            EXPECT_EQ(packets[i].sendId, packets[i - 1].sendId + 1);
            // Runs of one packet name fold into one entry, which leaves the declaration order.
            if (names.empty() || names.back() != packets[i].name) {
                names.push_back(packets[i].name);
            }
        }
        EXPECT_EQ(names, (std::vector<std::string>{
                             "SubscribeToSystemEvent", "AddToDataDefinition",
                             "MapClientEventToSimEvent", "AddToDataDefinition",
                             "AddClientEventToNotificationGroup", "SetNotificationGroupPriority"}));
        // Fixed indexes into the 74 packets pin individual declarations to their places.
        EXPECT_EQ(packets[1].fields.text("name"), "Sim");
        EXPECT_EQ(packets[6].fields.text("name"), "Frame");
        EXPECT_EQ(packets[7].fields.u32("definitionId"), 407u);
        EXPECT_EQ(packets[36].fields.text("datum"), "ATC ID");
        EXPECT_EQ(packets[37].fields.text("name"), "GEAR_SET");
        EXPECT_EQ(packets[53].fields.text("name"), "FREEZE_ATTITUDE_SET");
        EXPECT_EQ(packets[54].fields.u32("definitionId"), 401u);
        EXPECT_EQ(packets[57].fields.u32("eventId"), 208u);
        EXPECT_EQ(packets[72].fields.u32("eventId"), 217u);
        EXPECT_EQ(packets[73].fields.u32("priority"), 1u);
    }
    ASSERT_TRUE(waitFor([] { return flightRunning.load(); }));
    // The Sim event raises the running flag before the window's.
    EXPECT_TRUE(waitFor([] { return mainWindow.flightLoaded.load(); }));

    // 3. Tick.
    ASSERT_TRUE(gf_requestOnGroundData());
    ASSERT_TRUE(waitFor([&] { return packetCount(conn, 0x0E) == 1; }));
    for (int second = 0; second < 2; ++second) {
        stub().advance(1s);
        ASSERT_TRUE(waitFor([] {
            bool expected = true;
            // compare_exchange clears the flag as it reads it, so the next second has to set it
            // afresh.
            return secondTick.compare_exchange_strong(expected, false);
        }));
        // Ticks alone do not make the on-ground state known; that happens only after the user
        // state is set in step 4.
        EXPECT_FALSE(userOnGroundKnown.load());
    }

    // 4. User.
    gf_requestUserPosition();
    // The answer sets the user's object id to 1.
    ASSERT_TRUE(waitFor([] { return userObjectId.load() == 1; }));
    {
        const UserAircraftState state = gf_requestUserPosition();
        EXPECT_DOUBLE_EQ(state.latitude, stub().user().latitude);
        EXPECT_DOUBLE_EQ(state.longitude, stub().user().longitude);
        EXPECT_EQ(simUtcSeconds.load(), static_cast<std::int64_t>(stub().zuluNow()));
        // Hands the state back; only after the next second does userOnGroundKnown rise.
        gf_setUserState(state);
    }
    stub().advance(1s);
    ASSERT_TRUE(waitFor([] { return userOnGroundKnown.load(); }));
    EXPECT_TRUE(userOnGround.load());
    secondTick = false;
    gf_requestUserTitleAndModel();
    // The last log line of the title and model answer; the 34.0 m span from the database appears
    // halved as 17.0.
    ASSERT_TRUE(waitFor([&] { return logHas("half wing span"); }));
    EXPECT_EQ(mainWindow.text(WindowText::userTitle), "Test A320");
    EXPECT_TRUE(logHas("          SimConnect: User aircraft title: Test A320"));
    EXPECT_EQ(logCount("SimConnect: User aircraft model: "), 1);
    EXPECT_TRUE(logHas("          SimConnect: User aircraft model: A320, half wing span: 17.0 "
                       "meter, category: Large"));
    EXPECT_TRUE(mainWindow.userRecognised.load());
    EXPECT_EQ(mainWindow.text(WindowText::userStand), "A5");
    // One nautical mile is a sixtieth of a degree of latitude.
    const double oneNmLatitude = 1.0 / 60.0;
    const simstub::UserState home = stub().user();
    // A move of 0.5 nm must pass without a teleport.
    stub().teleportUser(home.latitude + 0.5 * oneNmLatitude, home.longitude, home.altitude);
    gf_requestUserPosition();
    // The 0.4 nm threshold sits below the 0.5 nm move, so the wait ends once the new position is
    // stored.
    ASSERT_TRUE(waitFor([&] {
        return gf_userAircraftView().state.latitude > home.latitude + 0.4 * oneNmLatitude;
    }));
    // The link stores the answer before it judges the jump: let it finish the answer.
    framesHandled(1);
    EXPECT_FALSE(logHas("Teleport"));
    EXPECT_TRUE(exits->all().empty());
    // A 12.5 nm jump logs Teleport and asks for a restart with 30.
    stub().teleportUser(home.latitude + 12.5 * oneNmLatitude, home.longitude, home.altitude);
    gf_requestUserPosition();
    // The line comes before the exit request.
    ASSERT_TRUE(waitFor([&] { return logHas("Teleport") && !exits->all().empty(); }));
    EXPECT_EQ(exits->all(), (std::vector<ksb::test::RecordedExit>{{ExitReason::RESTART, 30}}));
    // Going back home is another 12.5 nm jump, so a second exit request follows.
    stub().teleportUser(home.latitude, home.longitude, home.altitude);
    gf_requestUserPosition();
    ASSERT_TRUE(waitFor([&] { return exits->all().size() == 2; }));

    // 5. Create live.
    const std::uint32_t liveKey = 0x4A1B2C;
    const std::uint32_t live = create(liveKey, "DLH123");
    ASSERT_NE(live, 0u);
    // One creation leaves as one 0x29 packet.
    EXPECT_EQ(packetCount(conn, 0x29), 1u);
    rangeRequest();
    ASSERT_TRUE(waitFor([&] { return posted(SimInboundKind::liveAdded, liveKey); }));
    {
        const auto record = postedFor(SimInboundKind::liveAdded, live);
        ASSERT_TRUE(record);
        // value1 is 0 and value2 is the object's agl.
        EXPECT_EQ(record->value1, 0.0);
        EXPECT_NEAR(record->value2, stub().object(live)->agl, 1e-9);
        // Only the creation's object, never the user, is adopted or reported.
        EXPECT_FALSE(postedFor(SimInboundKind::aircraftNearUser, 1));
    }
    // The object is released first, and one frame later it is frozen in position, altitude and
    // attitude.
    ASSERT_TRUE(waitFor([&] { return stub().object(live)->released; }));
    stub().stepFrames(1);
    ASSERT_TRUE(waitFor([&] {
        const auto o = stub().object(live);
        return o->frozenLatLon && o->frozenAltitude && o->frozenAttitude;
    }));

    // 6. Create static.
    const std::uint32_t parked = create(5000, "DLH9*");
    ASSERT_NE(parked, 0u);
    rangeRequest();
    ASSERT_TRUE(waitFor([&] { return posted(SimInboundKind::staticAdded, 5000); }));
    EXPECT_EQ(postedFor(SimInboundKind::staticAdded, parked)->value2, 0.0);
    // Clears the engine's records so the checks below see only the next answer.
    engine->clearCalls();
    rangeRequest();
    ASSERT_TRUE(waitFor(
        [&] { return postedFor(SimInboundKind::aircraftNearUser, live).has_value(); }));
    // One frame after the answer, so any record for the parked object or the user would be in by
    // now.
    framesHandled(1);
    EXPECT_FALSE(postedFor(SimInboundKind::aircraftNearUser, parked));
    EXPECT_FALSE(postedFor(SimInboundKind::aircraftNearUser, 1));

    // 7. Control.
    Flight flight;
    flight.callsign = "DLH123";
    flight.category = AircraftCategory::large;
    flight.flightKey = liveKey;
    AiAircraft aircraft = gf_makeAiAircraft(flight, 3, 50.0, 8.5, 0.0, false);
    // Tied to the live object's id and marked inSimulator for the control calls.
    aircraft.objectId = live;
    aircraft.state = LiveState::inSimulator;
    const std::size_t eventsBefore = stub().events(live).size();
    gf_queueSetLights(live, {1, 1, 0, 1, 0, 1, 1});
    gf_queueEnginesOn(live);
    gf_setThrottle(aircraft, 3);
    gf_setFlaps(aircraft, 2);
    gf_setFlaps(aircraft, 2);
    gf_setGear(aircraft, false);
    gf_setSpoilers(aircraft, true);
    framesHandled(1);
    // 14 entries are expected from these calls, the repeated flaps call included.
    ASSERT_TRUE(stub().waitFor([&] { return stub().events(live).size() >= eventsBefore + 14; }));
    {
        const auto events = stub().events(live);
        std::vector<std::string> seen;
        for (std::size_t i = eventsBefore; i < events.size(); ++i) {
            // AIReleaseControl packets show as release; every other event shows as client event id
            // = data.
            seen.push_back(events[i].name == "AIReleaseControl"
                               ? "release"
                               : fmt::format("{}={}", events[i].clientEventId, events[i].data));
        }
        EXPECT_EQ(seen, (std::vector<std::string>{"208=1", "207=1", "211=0", "209=1", "210=0",
                                                  "213=1", "212=1", "221=0", "223=11468", "release",
                                                  "218=10240", "release", "220=0", "219=16383"}));
    }

    // 8. Move.
    std::vector<PositionUpdate> write;
    const std::size_t positionsBefore = stub().positions(live).size();
    for (int frame = 1; frame <= 3; ++frame) {
        // Each frame's list also carries a user entry at latitude 10. The user's latitude must
        // stay at home, so that entry is never written.
        PositionUpdate user;
        user.objectId = 1;
        user.latitude = 10.0;
        write.push_back(user);
        PositionUpdate update;
        update.objectId = live;
        update.latitude = home.latitude + 0.0001 * frame;
        update.longitude = home.longitude;
        update.altitude = 364.0;
        update.heading = 1.0;
        write.push_back(update);
        gf_swapPositionLists(write);
        const std::size_t writes = packetCount(conn, 0x10);
        stub().stepFrames(1);
        ASSERT_TRUE(
            waitFor([&] { return stub().positions(live).size() == positionsBefore + frame; }));
        // Exactly one 0x10 write per frame.
        EXPECT_EQ(packetCount(conn, 0x10), writes + 1);
    }
    // Three frames of 0.0001 degrees each make 0.0003.
    EXPECT_DOUBLE_EQ(stub().positions(live).back().latitude, home.latitude + 0.0003);
    EXPECT_DOUBLE_EQ(stub().user().latitude, home.latitude);

    // 9. Busy.
    const std::size_t transmits = packetCount(conn, 0x05);
    // One cabin lights event is queued.
    gf_queueCabinLights(live, 0);
    {
        // Frames handled while the mutex is held send nothing.
        std::unique_lock hold(gf_sendQueueMutex());
        // Three frames plus a Sim event; the flag's fall shows that they were handled while the
        // lock was held.
        stub().stepFrames(3);
        stub().sendSim(false);
        ASSERT_TRUE(waitFor([] { return !flightRunning.load(); }));
    }
    stub().sendSim(true);
    ASSERT_TRUE(waitFor([] { return flightRunning.load(); }));
    // Nothing was sent while the mutex was held.
    EXPECT_EQ(packetCount(conn, 0x05), transmits);
    stub().stepFrames(1);
    // The next frame without the lock sends the queued event exactly once.
    ASSERT_TRUE(stub().waitFor([&] { return packetCount(conn, 0x05) == transmits + 1; }));

    // 10. Refusals.
    stub().refuseTitles({"Refused Title"});
    AiCreateRequest refused;
    refused.callsign = "BAD1";
    refused.liveryTitle = "Refused Title";
    refused.flightKey = 70001;
    gf_queueCreateAiAircraft(refused);
    stub().stepFrames(1);
    ASSERT_TRUE(waitFor([&] { return posted(SimInboundKind::creationRefused, 70001); }));
    AiCreateRequest tooLong = refused;
    // A 12-character callsign. It never leaves as a creation packet; it is logged and counted as
    // one request error, and it is not reported as refused.
    tooLong.callsign = "ABCDEFGHIJKL";
    tooLong.liveryTitle = "Test A320";
    tooLong.flightKey = 70002;
    const std::size_t creations = packetCount(conn, 0x29);
    gf_queueCreateAiAircraft(tooLong);
    framesHandled(1);
    EXPECT_EQ(packetCount(conn, 0x29), creations);
    EXPECT_TRUE(logHas("! Simcon call to create ac in sim failed, hexid:70002, liv: \"Test A320\", "
                       "callsign: ABCDEFGHIJKL"));
    EXPECT_EQ(simRequestErrorCount.load(), 1);
    EXPECT_FALSE(posted(SimInboundKind::creationRefused, 70002));

    // 11. Remove.
    {
        // The traffic mutex guards the stand and the removals queue.
        std::lock_guard lock(trafficState.trafficMutex);
        gf_parkAirportState().stands[0].occupied = true;
        // Release frees the stand, marks the aircraft beingRemoved and queues its id once.
        gf_releaseAiAircraft(aircraft);
        EXPECT_EQ(aircraft.state, LiveState::beingRemoved);
        EXPECT_FALSE(gf_parkAirportState().stands[0].occupied);
        ASSERT_EQ(trafficState.removals, std::deque<std::uint32_t>{live});
        // Takes the engine's part: hands the id to the send queue and drops it from removals.
        gf_queueRemoveAiAircraft(trafficState.removals.front());
        trafficState.removals.pop_front();
        // A second release of an aircraft that is already beingRemoved queues nothing.
        gf_releaseAiAircraft(aircraft);
        EXPECT_TRUE(trafficState.removals.empty());
    }
    stub().stepFrames(1);
    ASSERT_TRUE(
        waitFor([&] { return postedFor(SimInboundKind::objectRemoved, live).has_value(); }));
    EXPECT_EQ(packetCount(conn, 0x2C), 1u);
    // The removal is sent under request id 105.
    EXPECT_EQ(stub().packets({conn, 0x2C, std::nullopt})[0].fields.u32("requestId"), 105u);
    EXPECT_FALSE(stub().object(live));

    // 12. Errors.
    for (std::uint32_t key : {70003u, 70004u}) {
        tooLong.flightKey = key;
        gf_queueCreateAiAircraft(tooLong);
    }
    // Each poll steps one frame, until the error flag rises.
    ASSERT_TRUE(waitFor([&] {
        stub().stepFrames(1);
        return simRequestError.load();
    }));
    EXPECT_TRUE(waitFor([&] {
        const auto shown = messages->messages();
        return std::find(shown.begin(), shown.end(), "SimConnect request error 3, see Log.txt") !=
               shown.end();
    }));
    // The link raises the flag and shows the message before it asks for the restart.
    EXPECT_TRUE(waitFor([&] {
        return exits->all().back() == ksb::test::RecordedExit{ExitReason::RESTART, 10};
    }));
    // With the error set, the link sends nothing more: the packet count stays the same and the
    // send queue holds no events.
    const std::size_t before = stub().packets({conn}).size();
    gf_queueCabinLights(parked, 1);
    framesHandled(1);
    gf_requestUserPosition();
    EXPECT_EQ(stub().packets({conn}).size(), before);
    EXPECT_TRUE(gf_sendQueueSnapshot().events.empty());

    // 13. Pause.
    stub().sendSim(false);
    ASSERT_TRUE(
        waitFor([] { return !flightRunning.load() && !mainWindow.flightLoaded.load(); }));

    // 14. Gone.
    stub().sendQuit(conn);
    stub().dropConnection(conn);
    ASSERT_TRUE(waitFor([&] { return activeWorkers.load() == workersBefore; }));
    thread.join();
    EXPECT_TRUE(logHas("Flight Simulator no longer connected, KSBY_P3D will stop ..."));
    EXPECT_EQ(exits->all().back(), (ksb::test::RecordedExit{ExitReason::SIM_WAS_CLOSED, 0}));
    EXPECT_FALSE(mainWindow.simConnected.load());
    EXPECT_FALSE(flightRunning.load());
    EXPECT_EQ(gf_simHandle(), nullptr);

    // 15. Restart cycle.
    gf_linkRestartReset();
    gf_clearSimRequestError();
    EXPECT_EQ(userObjectId.load(), kUserObjectIdAtStart);
    EXPECT_EQ(simRequestErrorCount.load(), 0);
    startThread();
    const int second = stub().waitForConnection(2);
    ASSERT_NE(second, 0);
    ASSERT_TRUE(waitFor([&] { return stub().packets({second}).size() >= 74; }));
    // A stop alone leaves the handle and the stub connection open; only gf_linkRestartReset closes
    // them.
    stopThread();
    EXPECT_EQ(activeWorkers.load(), workersBefore);
    EXPECT_NE(gf_simHandle(), nullptr);
    {
        const auto all = stub().connections();
        EXPECT_TRUE(all.back().open);
    }
    gf_linkRestartReset();
    EXPECT_TRUE(stub().waitFor([&] { return !stub().connections().back().open; }));
    EXPECT_EQ(gf_simHandle(), nullptr);
    // The reset also clears the user view, the previous position and the queued events.
    EXPECT_EQ(gf_userAircraftView().state.latitude, 0.0);
    EXPECT_FALSE(gf_previousUserPosition());
    EXPECT_TRUE(gf_sendQueueSnapshot().events.empty());
    // The user moved far away between the runs.
    stub().teleportUser(home.latitude + 3.0, home.longitude, home.altitude);
    const int teleports = logCount("Teleport");
    const std::size_t exitCount = exits->all().size();
    startThread();
    const int third = stub().waitForConnection(3);
    ASSERT_NE(third, 0);
    ASSERT_TRUE(waitFor([&] { return stub().packets({third}).size() >= 74; }));
    gf_requestUserPosition();
    ASSERT_TRUE(waitFor([] { return userObjectId.load() == 1; }));
    EXPECT_EQ(logCount("Teleport"), teleports);
    EXPECT_EQ(exits->all().size(), exitCount);

    // 16. Exit: a dropped connection ends the thread without a line or an exit request.
    exitInProgress = 1;
    const int closedLines = logCount("no longer connected");
    stub().dropConnection(third);
    ASSERT_TRUE(waitFor([&] { return activeWorkers.load() == workersBefore; }));
    thread.join();
    EXPECT_EQ(logCount("no longer connected"), closedLines);
    EXPECT_EQ(exits->all().size(), exitCount);
    exitInProgress = 0;
    // No protocol errors were seen anywhere along the road.
    EXPECT_TRUE(stub().protocolErrors().empty());
}

// Sets exitInProgress for the test's life, as the exit does.
struct LinkExitScope {
    LinkExitScope() { exitInProgress = 1; }
    ~LinkExitScope() { exitInProgress = 0; }
    // Not copyable, so exactly one scope sets and clears the flag.
    LinkExitScope(const LinkExitScope&) = delete;
    LinkExitScope& operator=(const LinkExitScope&) = delete;
};

// An exit with creations under way: the one still queued is never sent; the link finds the
// objects of those already sent and removes them, on its frames and, for an id that came after
// the last frame, as its thread stops.
TEST_F(LinkMainRoad, AnExitRemovesTheCreationsUnderWayAndSendsNoNewOne) {
    usePipe();
    startThread();
    const int conn = ksb::test::gf_awaitLinkReady(stub());
    ASSERT_NE(conn, 0);
    // The near object lies about 111 m away, inside this radius. The far one is 0.5 degrees away,
    // about 55 km, outside it.
    injectionRadiusMetres = 20000;
    // Sent before the exit, neither recognised: one near, one beyond the link's radius.
    const std::uint32_t near = create(0x4A1B2C, "DLH123");
    ASSERT_NE(near, 0u);
    AiCreateRequest far;
    far.callsign = "DLH9*";
    far.liveryTitle = "Test A320";
    far.flightKey = 5000;
    far.initPosition.Latitude = stub().user().latitude + 0.5;
    far.initPosition.Longitude = stub().user().longitude;
    far.initPosition.Altitude = 364.0;
    far.initPosition.OnGround = 1;
    gf_queueCreateAiAircraft(far);
    stub().stepFrames(1);
    std::uint32_t farId = 0;
    ASSERT_TRUE(waitFor([&] { return (farId = aiObject("DLH9*")) != 0; }));
    const std::size_t creations = packetCount(conn, 0x29);
    // Both creations were sent before the exit.
    ASSERT_EQ(creations, 2u);
    // The object ids of every 0x2C packet, in send order.
    const auto removed = [&] {
        std::vector<std::uint32_t> ids;
        for (const auto& packet : stub().packets({conn, 0x2C, std::nullopt})) {
            ids.push_back(packet.fields.u32("objectId"));
        }
        return ids;
    };

    // Still queued when the exit starts.
    AiCreateRequest queued = far;
    queued.callsign = "DLH456";
    queued.flightKey = 0x4A1B2D;
    gf_queueCreateAiAircraft(queued);
    // From here until the end of the test the link runs as in an exit.
    const LinkExitScope exiting;
    const std::size_t ranges = packetCount(conn, 0x0F);
    // The first frame of the exit sends one range request and finds only the near object to
    // remove; the queued creation is not sent.
    stub().stepFrames(1);
    ASSERT_TRUE(waitFor([&] { return gf_sendQueueSnapshot().removals.size() == 1; }));
    EXPECT_EQ(gf_sendQueueSnapshot().removals, std::vector<std::uint32_t>{near});
    EXPECT_EQ(packetCount(conn, 0x0F), ranges + 1);
    // The next frame sends the near object's removal.
    stub().stepFrames(1);
    ASSERT_TRUE(stub().waitFor([&] { return removed().size() == 1; }));
    EXPECT_EQ(removed(), std::vector<std::uint32_t>{near});
    // The far one is still announced and pending: every frame asks again.
    ASSERT_TRUE(stub().waitFor([&] { return packetCount(conn, 0x0F) == ranges + 2; }));

    // Its id comes after the last frame; the stop still sends its removal.
    ASSERT_EQ(gf_withSimConnect([](SimConnectHandle* handle) {
                  // A wider request made by hand, 100000 m, reaches the far object, so its id
                  // arrives after the last frame.
                  return SimConnect_RequestDataOnSimObjectType(handle, 101, 404, 100000, 2);
              }),
              kScOk);
    ASSERT_TRUE(waitFor([&] { return gf_sendQueueSnapshot().removals.size() == 1; }));
    // Stopping the thread sends the far object's removal.
    stopThread();
    ASSERT_TRUE(stub().waitFor([&] { return removed().size() == 2; }));
    EXPECT_EQ(removed(), (std::vector<std::uint32_t>{near, farId}));
    // No creation went out after the exit began, and DLH456 was never created.
    EXPECT_EQ(packetCount(conn, 0x29), creations);
    EXPECT_EQ(aiObject("DLH456"), 0u);
    // Neither was released to the simulator's AI, frozen or handed to the engine.
    for (const auto& packet : stub().packets({conn})) {
        EXPECT_NE(packet.name, "AIReleaseControl");
        EXPECT_NE(packet.name, "TransmitClientEvent");
    }
    for (const SimInboundRecord& record : engine->postedEvents()) {
        EXPECT_NE(record.kind, SimInboundKind::liveAdded);
        EXPECT_NE(record.kind, SimInboundKind::staticAdded);
    }
    EXPECT_TRUE(stub().protocolErrors().empty());
}

TEST_F(LinkMainRoad, ARefusedSimulatorEndsTheThreadAndLeavesTheConnectionOpen) {
    usePipe();
    // The stub answers Open as KittyHawk with the version given, which the link rejects.
    stub().setOpenAnswer("KittyHawk", {1, 0, 0, 0});
    startThread();
    // The thread ends on its own after the refusal.
    ASSERT_TRUE(waitFor([&] { return activeWorkers.load() == workersBefore; }));
    thread.join();
    EXPECT_EQ(messages->errors(),
              std::vector<std::string>{"78: KittyHawk, (MSFS) not being P3D connects ... ?"});
    EXPECT_TRUE(exits->all().empty());
    EXPECT_FALSE(logHas("no longer connected"));
    ASSERT_EQ(stub().connections().size(), 1u);
    // The connection stays open after the thread ends; only gf_linkRestartReset closes it.
    EXPECT_TRUE(stub().connections()[0].open);
    gf_linkRestartReset();
    EXPECT_TRUE(stub().waitFor([&] { return !stub().connections()[0].open; }));
}

TEST_F(LinkMainRoad, AStopEndsTheWaitForTheSimulator) {
    // Nothing listens on this pipe folder and the registry has no ports.
    env.emplace_back("KSBY_PIPE_DIR", (documents.path() / "no-pipes").string());
    env.emplace_back("KSBY_REGISTRY", (documents.path() / "no-registry.ini").string());
    startThread();
    ASSERT_TRUE(waitFor([&] { return !messages->all().empty(); }));
    // Only the waiting message was shown, since nothing could be reached.
    EXPECT_EQ(messages->messages(), std::vector<std::string>{"Waiting for Prepar3Dv5 ..."});
    // No wake of the sleepers by the test: the thread's own stop wakes its retry wait.
    thread.request_stop();
    thread.join();
    // The stop alone ended the thread and brought the worker count back.
    EXPECT_EQ(activeWorkers.load(), workersBefore);
    EXPECT_TRUE(stub().connections().empty());
    EXPECT_TRUE(exits->all().empty());
}

TEST_F(LinkMainRoad, OverThePipe) {
    usePipe();
    // The full road over the stub's pipe.
    mainRoad();
}

TEST_F(LinkMainRoad, OverTcp) {
    // The same road over TCP, with no pipe to find.
    useTcp();
    mainRoad();
}

} // namespace
