// What the stand-in records about AI objects: SIM ON GROUND by the static CG height, how each
// object ended, and the real times of each position write.
#include "stub_fixture.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

using namespace std::chrono_literals;
using raw::Bytes;
using simstub::test::StubTest;

// Ground elevation in feet for every object; positions are written at kGround plus the wanted
// height above ground, so a write at 373.5 means 9.5 ft AGL.
constexpr double kGround = 364.0;
// Only this title gets the 6.3 ft static CG height set in makeScenario; every other title uses the
// default of 9.5 ft.
constexpr const char* kTallTitle = "Test B753 CFG"; // a static CG height of its own

class Records : public StubTest {
protected:
    simstub::Scenario makeScenario() override {
        simstub::Scenario s = StubTest::makeScenario();
        s.groundElevation = kGround;
        s.defaultStaticCg.cgToGround = 9.5;
        s.staticCg[kTallTitle] = simstub::StaticCg{6.3, 0.01};
        return s;
    }

    // The messages sent since the last call, closed by the answer to a marker subscription.
    static std::vector<Bytes> answers(raw::Client& c) {
        // The marker is a subscription with request id 201. Its answer has 4 in the word at byte 8
        // and 201 at byte 16. Everything read before it is returned, so calling this with nothing
        // sent in between drains pending messages.
        c.send(raw::subscribePacket(c, 201, "Sim"));
        std::vector<Bytes> out;
        for (std::optional<Bytes> m = c.read(); m; m = c.read()) {
            if (raw::get32(*m, 8) == 4 && raw::get32(*m, 16) == 201) {
                return out;
            }
            out.push_back(*m);
        }
        // Reads ran out before the marker's answer arrived; the test is failed, but the messages
        // gathered so far are still returned.
        ADD_FAILURE() << "no marker answer";
        return out;
    }

    // Returns the newest object this connection created, or 0 if the stub lists none. The list
    // includes ended objects, so back() is still the latest creation.
    std::uint32_t create(raw::Client& c, int conn, std::string_view title, std::string_view tail,
                         const raw::InitPosition& p = {}) {
        sendAndWait(c, conn, raw::createPacket(c, title, tail, p));
        const std::vector<simstub::ObjectState> mine = stub().objectsCreatedBy(conn);
        return mine.empty() ? 0 : mine.back().id;
    }

    // Sends eight doubles, 8 × 8 = 64 bytes, under definition 402: latitude and longitude first
    // and the altitude sixth.
    void writePosition(raw::Client& c, int conn, std::uint32_t id, double lat, double lon,
                       double alt) {
        sendAndWait(c, conn,
                    raw::setDataPacket(c, 402, id, 1, 64,
                                       raw::doubles({lat, lon, 0.0, 0.0, 1.0, alt, 0.0, 140.0})));
    }
};

// Once a position is written, an object is on the ground while it is at most 1 ft above ground
// plus its static CG. Before any write, the flag comes from the creation packet, whatever the
// height.
TEST_F(Records, SimOnGroundFollowsTheStaticCgHeightAfterTheFirstWrite) {
    int conn = 0;
    raw::Client c = connectDeclared(&conn);
    struct Case {
        const char* name;
        const char* title;
        std::uint32_t creationFlag;
        std::optional<double> aboveCg; // feet above ground + static CG; nullopt: no write
        double creationAgl = 0.0;
        bool onGround;
    };
    // Worked examples: default CG 9.5 + 1.0 gives 10.5 ft AGL, altitude 374.5, on the ground; 9.5
    // + 1.1 gives 10.6 ft, in the air. The 1.1 ft cases create with the flag on to show the write
    // overrides it. −6.3 puts the tall title at 0 ft AGL.
    const Case cases[] = {
        {"default CG, 0.9 ft above it", "Test A320 DLH", 0, 0.9, 0.0, true},
        {"default CG, exactly 1 ft above it", "Test A320 DLH", 0, 1.0, 0.0, true},
        {"default CG, 1.1 ft above it", "Test A320 DLH", 1, 1.1, 0.0, false},
        {"own CG, 0.9 ft above it", kTallTitle, 0, 0.9, 0.0, true},
        {"own CG, exactly 1 ft above it", kTallTitle, 0, 1.0, 0.0, true},
        {"own CG, 1.1 ft above it", kTallTitle, 1, 1.1, 0.0, false},
        {"own CG, at the ground itself", kTallTitle, 0, -6.3, 0.0, true},
        {"before a write: the creation's flag on, 2,000 ft up", "Test A320 DLH", 1, std::nullopt,
         2000.0, true},
        {"before a write: the creation's flag off, on the ground", "Test A320 DLH", 0, std::nullopt,
         0.0, false},
    };
    // Every case creates a new object on the one connection.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        raw::InitPosition p;
        p.altitude = kGround + k.creationAgl;
        p.onGround = k.creationFlag;
        const std::uint32_t id = create(c, conn, k.title, "DLH4AB", p);
        ASSERT_NE(id, 0U);
        // Without a write, the expected AGL is the creation height, 2,000 ft or 0.
        double agl = k.creationAgl;
        if (k.aboveCg) {
            const double cg = std::string(k.title) == kTallTitle ? 6.3 : 9.5;
            agl = cg + *k.aboveCg;
            writePosition(c, conn, id, 50.04, 8.57, kGround + agl);
        }
        const simstub::ObjectState o = stub().object(id).value();
        EXPECT_EQ(o.simOnGround, k.onGround);
        EXPECT_NEAR(o.agl, agl, 1e-9);
        // The client reads the same through definitions 409 and 404.
        answers(c);
        c.send(raw::requestPacket(c, 170, 409, id, 1));
        c.send(raw::requestPacket(c, 171, 404, id, 1));
        const std::vector<Bytes> got = answers(c);
        ASSERT_EQ(got.size(), 2U);
        EXPECT_EQ(raw::get32(got[0], 40), k.onGround ? 1U : 0U);
        EXPECT_NEAR(raw::getF64(got[1], 40), agl, 1e-9);
        // Definition 404 carries the AGL double at byte 40 and the on-ground flag at byte 56.
        EXPECT_EQ(raw::get32(got[1], 56), k.onGround ? 1U : 0U);
    }
}

// Each way of ending an object is checked against the stub's end record and the watcher's view.
// The watcher connection is shared; each case has a new creator.
TEST_F(Records, AnEndedObjectKeepsHowItEndedAndItsRecords) {
    int watcherConn = 0;
    raw::Client watcher = connectDeclared(&watcherConn);
    struct Case {
        const char* name;
        enum class How { ownPacket, otherPacket, clientCloses, standInDrops } how;
        simstub::EndKind kind;
        bool otherStays; // the creator's second object still exists afterwards
    };
    using How = Case::How;
    const Case cases[] = {
        {"removed by its creator", How::ownPacket, simstub::EndKind::removed, true},
        {"removed by another connection", How::otherPacket, simstub::EndKind::removed, true},
        {"its connection closes", How::clientCloses, simstub::EndKind::withConnection, false},
        {"the stand-in drops its connection", How::standInDrops, simstub::EndKind::withConnection,
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        int conn = 0;
        raw::Client creator = connectDeclared(&conn);
        const std::uint32_t id = create(creator, conn, "Test A320 DLH", "DLH4AB");
        // A second object of the same creator shows which endings take all of its objects and
        // which take only the removed one.
        const std::uint32_t other = create(creator, conn, "Test A320 DLH", "DLH100*");
        writePosition(creator, conn, id, 50.05, 8.58, 2000.0);
        answers(creator);
        answers(watcher); // their ObjectAdded news
        // Moves stub time forward so that end.time must equal this value, which is separate from
        // the real-time bracket below.
        stub().advance(2500ms);
        const double standInTime = stub().now();

        const auto before = std::chrono::system_clock::now();
        // The end is credited to the connection that sent the removal. Closing cases keep the
        // creator's connection and a sendId of 0.
        int endConn = conn;
        std::uint32_t sendId = 0;
        switch (k.how) {
        case How::ownPacket:
            sendAndWait(creator, conn, raw::removePacket(creator, id));
            sendId = creator.lastSendId();
            break;
        case How::otherPacket:
            sendAndWait(watcher, watcherConn, raw::removePacket(watcher, id));
            sendId = watcher.lastSendId();
            endConn = watcherConn;
            break;
        case How::clientCloses:
            creator.close();
            // Only the client-side close is waited on here, until the stub has dropped the object.
            ASSERT_TRUE(stub().waitFor([&] { return !stub().object(id).has_value(); }));
            break;
        case How::standInDrops:
            stub().dropConnection(conn);
            break;
        }
        const auto after = std::chrono::system_clock::now();

        // The watcher hears of it.
        bool heard = false;
        // Looks for a message with 5 at byte 8, 203 at byte 16 and the removed object's id at byte
        // 20.
        for (const Bytes& m : answers(watcher)) {
            heard = heard ||
                    (raw::get32(m, 8) == 5 && raw::get32(m, 16) == 203 && raw::get32(m, 20) == id);
        }
        EXPECT_TRUE(heard);

        EXPECT_FALSE(stub().object(id).has_value());
        EXPECT_EQ(stub().object(other).has_value(), k.otherStays);
        // Ended objects stay in the creator's list, in creation order, with their tail, owner and
        // last latitude kept.
        const std::vector<simstub::ObjectState> mine = stub().objectsCreatedBy(conn);
        ASSERT_EQ(mine.size(), 2U);
        EXPECT_EQ(mine[0].id, id);
        EXPECT_EQ(mine[1].id, other);
        EXPECT_EQ(mine[1].end.has_value(), !k.otherStays);
        ASSERT_TRUE(mine[0].end.has_value());
        const simstub::ObjectEnd& end = *mine[0].end;
        EXPECT_EQ(end.kind, k.kind);
        EXPECT_EQ(end.conn, endConn);
        EXPECT_EQ(end.sendId, sendId);
        EXPECT_EQ(end.time, standInTime);
        EXPECT_GE(end.realTime, before);
        EXPECT_LE(end.realTime, after);
        EXPECT_EQ(mine[0].tail, "DLH4AB");
        EXPECT_EQ(mine[0].owner, conn);
        EXPECT_EQ(mine[0].latitude, 50.05);
        // Its records stay.
        EXPECT_EQ(stub().positions(id).size(), 1U);
        // The watcher only removed an object, so it is credited with no creation.
        EXPECT_TRUE(stub().objectsCreatedBy(watcherConn).empty());
        const std::vector<simstub::ObjectState> ended = stub().endedObjects();
        ASSERT_FALSE(ended.empty());
        EXPECT_TRUE(std::any_of(ended.begin(), ended.end(),
                                [&](const simstub::ObjectState& o) { return o.id == id; }));
    }
    // A removal of an object that has ended is refused as any unknown id.
    watcher.send(raw::removePacket(watcher, 1000));
    const std::vector<Bytes> got = answers(watcher);
    ASSERT_EQ(got.size(), 1U);
    // The refusal is a single reply with 1 at byte 8 and 3 at byte 12.
    EXPECT_EQ(raw::get32(got[0], 8), 1U);
    EXPECT_EQ(raw::get32(got[0], 12), 3U);
}

// Each recorded position holds the real time of its write, bracketed by clock readings, and the
// stub time. The stub time is 0, 1 and 2 here because of the one-second advances.
TEST_F(Records, EveryPositionCarriesTheRealTimeOfItsWrite) {
    int conn = 0;
    raw::Client c = connectDeclared(&conn);
    const std::uint32_t id = create(c, conn, "Test A320 DLH", "DLH4AB");
    struct Bracket {
        std::chrono::system_clock::time_point before, after;
    };
    std::vector<Bracket> brackets;
    for (int i = 0; i < 3; ++i) {
        Bracket b;
        b.before = std::chrono::system_clock::now();
        // Write i is at latitude 50.04 + 0.01·i and altitude kGround + 100·i.
        writePosition(c, conn, id, 50.04 + i * 0.01, 8.57, kGround + 100.0 * i);
        // A write without latitude and longitude records no position.
        sendAndWait(c, conn, raw::setDataPacket(c, 401, id, 1, 24, raw::doubles({0, 0, 0})));
        b.after = std::chrono::system_clock::now();
        brackets.push_back(b);
        stub().advance(1s); // stand-in time moves on its own clock
    }
    const std::vector<simstub::PositionRecord> positions = stub().positions(id);
    ASSERT_EQ(positions.size(), brackets.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(positions[i].realTime, brackets[i].before);
        EXPECT_LE(positions[i].realTime, brackets[i].after);
        EXPECT_EQ(positions[i].time, static_cast<double>(i));
        // writtenAfter is a lower bound on when the client wrote the data, so it never lies after
        // the time the record was taken.
        EXPECT_LE(positions[i].writtenAfter, positions[i].realTime);
        if (i > 0) {
            // Taken at once: the bound follows the writes, it does not stay at the connection.
            EXPECT_GE(positions[i].writtenAfter, brackets[i - 1].before);
        }
    }
}

// A reader held up takes the writes made meanwhile late and in one burst: they keep the last
// moment the connection was seen empty, not the moment they were taken.
TEST_F(Records, WritesTakenLateKeepWhenTheyMayHaveBeenWritten) {
    // The line sink blocks the connection's thread, three writes pile up behind it, and then it is
    // let go. The burst must keep the bound from before the block.
    int conn = 0;
    raw::Client c = connectDeclared(&conn);
    const std::uint32_t id = create(c, conn, "Test A320 DLH", "DLH4AB");
    writePosition(c, conn, id, 50.04, 8.57, kGround);
    struct Hold {
        std::mutex m;
        std::condition_variable cv;
        bool on = false;
        bool holding = false;
    };
    const auto hold = std::make_shared<Hold>();
    // Every packet's line goes to the sink from the connection's own thread.
    stub().setLineSink([hold](const std::string&, bool) {
        std::unique_lock lock(hold->m);
        if (hold->on) {
            hold->holding = true;
            hold->cv.notify_all();
            hold->cv.wait_for(lock, 10s, [&] { return !hold->on; });
        }
    });
    {
        // on is set and the marker is sent under the lock. The wait below releases the lock so the
        // sink can take it and set holding.
        std::unique_lock lock(hold->m);
        hold->on = true;
        c.send(raw::subscribePacket(c, 201, "Sim"));
        ASSERT_TRUE(hold->cv.wait_for(lock, 10s, [&] { return hold->holding; }));
    }
    // Taken only after the reader is blocked, so the three writes are sent while it is stalled.
    const auto beforeBurst = std::chrono::system_clock::now();
    for (int i = 1; i <= 3; ++i) {
        c.send(raw::setDataPacket(
            c, 402, id, 1, 64,
            raw::doubles({50.04 + i * 0.01, 8.57, 0.0, 0.0, 1.0, kGround, 0.0, 140.0})));
    }
    // Read before release, so every burst write is taken after this moment.
    const auto released = std::chrono::system_clock::now();
    {
        std::lock_guard lock(hold->m);
        hold->on = false;
    }
    // Notified after the lock is dropped, so the sink can take the lock at once and return.
    hold->cv.notify_all();
    // Waits until the last burst packet is handled before the fifth write.
    waitPacket(conn, c.lastSendId());
    writePosition(c, conn, id, 50.08, 8.57, kGround);
    stub().setLineSink({});

    const std::vector<simstub::PositionRecord> positions = stub().positions(id);
    // Five positions: the write before the hold, three from the burst and one after.
    ASSERT_EQ(positions.size(), 5U);
    for (std::size_t i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(positions[i].realTime, released);
        EXPECT_LE(positions[i].writtenAfter, beforeBurst);
    }
    // Once the burst is taken the bound catches up.
    EXPECT_GE(positions[4].writtenAfter, released);
    EXPECT_LE(positions[4].writtenAfter, positions[4].realTime);
}

} // namespace
