// The stdin commands of tools/simstub that long runs use, run in process: a pause for a number
// of stand-in seconds, and the count of AI objects per creating connection.
#include "commands.h"
#include "stub_fixture.h"

#include "support/simstub/object_records.h"

#include <fmt/format.h>
#include <map>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;
using simstub::test::StubTest;

class Commands : public StubTest {
protected:
    // Each call builds a fresh CommandRunner and returns the texts it printed, in order. Pause and
    // object state persist across calls, as the timed-pause test shows by pausing in one call and
    // resuming in another, so a test can spread one scenario over several run() calls.
    std::vector<std::string> run(const std::string& line) {
        std::vector<std::string> printed;
        CommandRunner runner(stub(), {}, [&](const std::string& text) { printed.push_back(text); });
        runner.run(line);
        return printed;
    }
    // Whether a frame goes out now.
    bool framesFlow() {
        // Checking steps one frame, so every call to framesFlow also advances the stub by a frame;
        // a paused stub sends nothing, so the count stays at before.
        const std::uint64_t before = stub().framesSent();
        stub().stepFrames(1);
        return stub().framesSent() > before;
    }
};

// The accepted range is open at 0 and closed at 86400: 0.5 and 86400 pass, while 0 and 86401 print
// the usage. A bare "pause" pauses with no end and prints nothing. A rejected line leaves frames
// flowing.
TEST_F(Commands, PauseTakesPositiveStandInSecondsOrNone) {
    struct Case {
        const char* line;
        std::vector<std::string> printed;
        bool paused;
    };
    const std::string usage = "usage: pause [stand-in seconds above 0, at most 86400]";
    const Case cases[] = {
        {"pause 120", {"frames paused for 120 stand-in s"}, true},
        {"pause 0.5", {"frames paused for 0.5 stand-in s"}, true},
        {"pause", {}, true},
        {"pause 0", {usage}, false},
        {"pause -3", {usage}, false},
        {"pause 86401", {usage}, false},
        {"pause soon", {usage}, false},
        {"pause 1 2", {usage}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Reset before each case so a pause left by the previous row cannot make a rejected line
        // look as if it paused.
        stub().pauseFrames(false);
        EXPECT_EQ(run(c.line), c.printed);
        EXPECT_EQ(framesFlow(), !c.paused);
    }
}

// The timed end is inclusive: 29.5 s in, frames are still held; 0.5 s more reaches exactly 30 s
// and they flow again.
TEST_F(Commands, ATimedPauseEndsAfterItsStandInSecondsUnlessAnotherPauseOrResumeCame) {
    run("pause 30");
    stub().advance(29.5s);
    EXPECT_FALSE(framesFlow());
    stub().advance(0.5s);
    EXPECT_TRUE(framesFlow());

    // A pause without an end replaces the timed one.
    run("pause 30");
    // The untimed pause overrides the pending 30 s end, so even 60 s later nothing flows.
    run("pause");
    stub().advance(60s);
    EXPECT_FALSE(framesFlow());

    // A resume ends it at once, and the timed one's end changes nothing after it.
    run("pause 30");
    run("resume");
    EXPECT_TRUE(framesFlow());
    // A new timed pause after the resume still runs its own 10 s and then releases frames.
    run("pause 10");
    stub().advance(10s);
    EXPECT_TRUE(framesFlow());
}

// c2 creates nothing and gets no line, while c1 and c3 are listed by connection number. The total
// sums the listed lines: 2 + 1 = 3 AI, split 2 live and 1 static.
TEST_F(Commands, ObjectsCountGivesTheAiObjectsPerCreatingConnection) {
    int c1 = 0;
    int c2 = 0;
    int c3 = 0;
    raw::Client one = connectDeclared(&c1);
    raw::Client two = connectDeclared(&c2);
    raw::Client three = connectDeclared(&c3);
    sendAndWait(one, c1, raw::createPacket(one, "Test A320 DLH", "DLH4AB"));
    sendAndWait(one, c1, raw::createPacket(one, "Test A320 DLH", "DLH100*"));
    sendAndWait(three, c3, raw::createPacket(three, "Test A320 DLH", "DLH5CD"));
    // The wait is for 4 objects, although the answer counts 3 AI.
    ASSERT_TRUE(stub().waitFor([&] { return stub().objects().size() == 4; }));
    EXPECT_EQ(run("objects count"), (std::vector<std::string>{
                                        "objects c1: 2 AI (1 live, 1 static)",
                                        "objects c3: 1 AI (1 live, 0 static)",
                                        "objects total: 3 AI (2 live, 1 static)",
                                    }));

    // The objects go with their connection; the connection keeps its line.
    one.close();
    // Closing c1 drops both of its objects, from 4 to 2, but its line stays with zero counts
    // rather than vanishing.
    ASSERT_TRUE(stub().waitFor([&] { return stub().objects().size() == 2; }));
    EXPECT_EQ(run("objects count"), (std::vector<std::string>{
                                        "objects c1: 0 AI (0 live, 0 static)",
                                        "objects c3: 1 AI (1 live, 0 static)",
                                        "objects total: 1 AI (1 live, 0 static)",
                                    }));
    // The full list ends with the same counts.
    const std::vector<std::string> all = run("objects");
    // The full listing has at least the three count lines, and its last line equals the total
    // given by "objects count".
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all.back(), "objects total: 1 AI (1 live, 0 static)");
    // Subcommands must match exactly; a near miss is reported as unknown, not read as "count".
    EXPECT_EQ(run("objects counts"), (std::vector<std::string>{"unknown command: objects counts"}));
}

// The end-to-end rows read the stand-in program's answer to "connections" and "objects" with the
// same checks as the stand-in in their process: both sources give the same records.
TEST_F(Commands, TheObjectsAnswerReadsAsTheRecordsInProcess) {
    int c1 = 0;
    int c2 = 0;
    raw::Client one = connectDeclared(&c1);
    raw::Client two = connectDeclared(&c2);
    // The title holds a quote, a backslash and a non-ASCII byte, so the printed answer must quote
    // and escape it in a way the reader undoes.
    sendAndWait(one, c1, raw::createPacket(one, "Test \"A320\" \\ D\xE9", "DLH4AB"));
    sendAndWait(one, c1, raw::createPacket(one, "Test A320 DLH", "DLH100*"));
    sendAndWait(two, c2, raw::createPacket(two, "Test A320 DLH", "DLH5CD"));
    ASSERT_TRUE(stub().waitFor([&] { return stub().objects().size() == 4; }));
    // Object ids are assigned by the stub, so the test looks them up by tail before addressing
    // packets to them.
    std::map<std::string, std::uint32_t> ids;
    for (const simstub::ObjectState& o : stub().objects()) {
        ids[o.tail] = o.id;
    }
    // Writing data to DLH4AB is what the read later reports as positionWritten on the first
    // object.
    sendAndWait(one, c1,
                raw::setDataPacket(one, 402, ids["DLH4AB"], 1, 64,
                                   raw::doubles({50.05, 8.58, 0.0, 0.0, 1.5, 2364.0, 0.0, 140.0})));
    sendAndWait(one, c1, raw::removePacket(one, ids["DLH100*"]));
    // Closing c2 ends DLH5CD with the connection rather than by a remove packet.
    two.close();
    ASSERT_TRUE(stub().waitFor([&] { return stub().objects().size() == 2; }));

    std::vector<std::string> lines = run("connections");
    const std::vector<std::string> objects = run("objects");
    // A packet line and a connection's events among them, as the stand-in prints them from its
    // other threads.
    lines.push_back("12.000 c1 #40 AIReleaseControl object=1000");
    lines.push_back("c3 connected pipe");
    lines.push_back("c3 closed: end-of-file");
    lines.insert(lines.end(), objects.begin(), objects.end());
    // One set of records is parsed from the text and the other is taken straight from the stub;
    // the comparisons below require them to be equal field by field.
    const simstub::ObjectRecords read = simstub::gf_readObjectRecords(lines);
    const simstub::ObjectRecords direct = simstub::gf_objectRecords(stub());

    // Each record as one text of the fields read, the stand-in time to the printed millisecond.
    const auto connectionTexts = [](const simstub::ObjectRecords& r) {
        std::vector<std::string> out;
        for (const simstub::ConnectionInfo& c : r.connections) {
            out.push_back(fmt::format("c{} {} open={} name={} end={}", c.id, c.endpoint, c.open,
                                      c.openName, c.endReason));
        }
        return out;
    };
    const auto objectTexts = [](const simstub::ObjectRecords& r) {
        std::vector<std::string> out;
        for (const simstub::ObjectState& o : r.objects) {
            std::string end = "-";
            if (o.end) {
                // Time is formatted to three decimals, because the answer prints milliseconds and
                // finer digits could differ between the two sources.
                end = fmt::format("{} c{} #{} {:.3f}", static_cast<int>(o.end->kind), o.end->conn,
                                  o.end->sendId, o.end->time);
            }
            out.push_back(fmt::format("{} {} {} c{} moved={} end={}", o.id, o.title, o.tail,
                                      o.owner, o.positionWritten, end));
        }
        return out;
    };
    EXPECT_EQ(connectionTexts(read), connectionTexts(direct));
    EXPECT_EQ(objectTexts(read), objectTexts(direct));
    // Two connections, c1 and c2, and the second one is closed.
    ASSERT_EQ(read.connections.size(), 2u);
    EXPECT_FALSE(read.connections[1].open);
    ASSERT_EQ(read.objects.size(), 3u);
    // One moved, one removed by its client, one gone with its connection.
    EXPECT_TRUE(read.objects[0].positionWritten);
    EXPECT_EQ(read.objects[1].end->kind, simstub::EndKind::removed);
    EXPECT_EQ(read.objects[2].end->kind, simstub::EndKind::withConnection);
    // createdBy also counts ended objects: c1 made two, one moved and one removed.
    EXPECT_EQ(read.createdBy(c1).size(), 2u);
    EXPECT_EQ(read.createdBy(c2).size(), 1u);
}

// Each line breaks one part of a readable line, such as the id, a field name, a quote, the owner
// prefix, an end clause, a state word or a connection field. Reading must throw runtime_error
// naming the whole line verbatim.
TEST_F(Commands, AnObjectsAnswerLineThatCannotBeReadIsNamed) {
    const char* const lines[] = {
        "object x ai title=\"T\" tail=\"A\" owner=c1 positionWritten=0",
        "object 1000 ai title=\"T\" tail=\"A\" owner=c1 lat=50.000000",
        "object 1000 ai title=\"T tail=\"A\" owner=c1 positionWritten=0",
        "object 1000 ai title=\"T\" tail=\"A\" owner=1 positionWritten=0",
        "object 1000 ended title=\"T\" tail=\"A\" owner=c1: vanished at 3.000",
        "object 1000 ended title=\"T\" tail=\"A\" owner=c1: removed by c1 at 3.000 (x)",
        "object 1000 parked title=\"T\" tail=\"A\" owner=c1 positionWritten=0",
        "c1 ipv4 half name=\"\"",
        "c1 ipv4 closed name=\"KSBY_P3D\" end-of-file",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        try {
            // A valid total line goes first so the failure can only come from the line under test.
            simstub::gf_readObjectRecords({"objects total: 0 AI (0 live, 0 static)", line});
            // Reaching here means the bad line was accepted.
            ADD_FAILURE() << "read";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("simstub answer: cannot read the line: ") + line);
        }
    }
}

} // namespace
