/*
 * Loads the stock EHAM through the fixture, adds observations with learn(), then closes or saves
 * and reads the written learned file back with pugixml to see what was written and where. The
 * tests cover when the close writes at all, and which observations and stand changes reach the
 * file. They also cover the handmade variant with its altitude and quality factors, the learned
 * path for each airport-file folder and publisher, and failed saves. Round trips through close and
 * a second load include learned records the load could not use. learn, the direct save and the
 * radius edit take trafficMutex, as load and close do.
 */
#include "park_airport_fixture.h"

#include "core/parameters_file.h"
#include "support/file_bytes.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace ksb::test;

namespace {

// The fixture's clock.
const std::string kClock = "10:29:59";

// The <parkpos> ids of a written learned file, with their <opt> registrations.
std::vector<std::pair<std::string, std::vector<std::string>>> lf_savedStands(const fs::path& path) {
    // Parses the written file and lists each parkpos under the parkpositions root with its opt
    // registrations, in file order. A file that fails to parse records a failure and yields an
    // empty list.
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file(path.c_str()));
    std::vector<std::pair<std::string, std::vector<std::string>>> stands;
    for (pugi::xml_node parkpos : doc.child("parkpositions").children("parkpos")) {
        std::vector<std::string> registrations;
        for (pugi::xml_node o : parkpos.children("opt")) {
            registrations.emplace_back(o.attribute("reg").value());
        }
        stands.emplace_back(parkpos.attribute("id").value(), std::move(registrations));
    }
    return stands;
}

// Every <parkpos> element of a file as the XML library prints it, in file order.
std::vector<std::string> lf_parkposTexts(const fs::path& path) {
    // Prints each parkpos with pugixml's default formatting, so an element saved back can be
    // compared text for text with the one written before the load.
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file(path.c_str()));
    std::vector<std::string> texts;
    for (pugi::xml_node parkpos : doc.child("parkpositions").children("parkpos")) {
        std::ostringstream out;
        parkpos.print(out);
        texts.push_back(out.str());
    }
    return texts;
}

// Counts exact whole-line matches, so a line logged twice, or with another path, gives a count
// other than 1.
std::ptrdiff_t lf_countOf(const std::vector<std::string>& lines, const std::string& line) {
    return std::count(lines.begin(), lines.end(), line);
}

// The park airport's stands: name and number of observations, in list order.
std::vector<std::pair<std::string, std::size_t>> lf_standSummary() {
    // Names and observation counts in stand order. Taken after one load, it is compared with the
    // same after the next load to show nothing was added or lost.
    std::vector<std::pair<std::string, std::size_t>> summary;
    for (const ParkPosition& s : gf_parkAirportState().stands) {
        summary.emplace_back(s.name, s.observations.size());
    }
    return summary;
}

// Seven observations on seven days, as a stand that a scenery update renamed had learned them.
std::vector<XmlAttributes> lf_aWeekOfObservations() {
    // Days 1 to 7, each with half hours 20 and 21 and the callsign pair RYR1:RYR2, which a load
    // splits into callsign and coupled callsign.
    std::vector<XmlAttributes> opts;
    for (int day = 1; day <= 7; ++day) {
        opts.push_back(opt("EI-DVM", std::to_string(day), "20,21", "RYR1:RYR2"));
    }
    return opts;
}

// Reads the value attribute of the parameter node that gf_findParameterNode finds in the written
// file.
std::string lf_parameter(const fs::path& path, const std::string& name) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file(path.c_str()));
    return gf_findParameterNode(doc, name).attribute("value").value();
}

// learn adds observations the way the engine would, and messagesAfter slices the recorded
// messages; the rest comes from the park-airport fixture.
class ParkAirportSaveTest : public ksb::test::ParkAirportTest {
protected:
    // As the engine learns: an observation with the next sequence number.
    static void learn(const std::string& standName, const std::string& registration, int day) {
        // Adds to every stand of that name, not only the first, and raises learnedUpdateCount once
        // per stand matched. A name with no stand adds nothing and leaves the count alone.
        std::lock_guard lock(trafficState.trafficMutex);
        for (ParkPosition& s : gf_parkAirportState().stands) {
            if (s.name == standName) {
                StandObservation o;
                o.registration = registration;
                // The engine takes them from the aircraft database.
                const auto record = gf_dbaseRecordOfReg(registration);
                // A registration missing from the database leaves airline and type empty;
                // otherwise the operator code wins over the airline when it is set.
                if (record) {
                    o.airline =
                        record->operatorCode.empty() ? record->airline : record->operatorCode;
                    o.type = record->type;
                }
                o.day = day;
                // Every observation made here has half hour 12 only and the learned mark, with the
                // number lf_nextSequenceNumber gives for this stand.
                o.halfHours.set(12);
                o.learned = true;
                o.sequenceNumber = lf_nextSequenceNumber(s);
                s.observations.push_back(o);
                ++gf_parkAirportState().learnedUpdateCount;
            }
        }
    }
    // The messages recorded since the count taken before the step under test.
    std::vector<RecordedMessage> messagesAfter(std::size_t before) const {
        const auto all = messages.all();
        return {all.begin() + static_cast<long>(before), all.end()};
    }
};

TEST_F(ParkAirportSaveTest, TheCloseWritesOnlyWhenSomethingWasLearnedOrChanged) {
    // A row sets the update count and the settings flag after the load. The message is what the
    // close must post, and an empty one means nothing may be written.
    struct Case {
        std::string name;
        std::int32_t updates;
        bool settingsChanged;
        bool handmade;
        std::string message; // empty: nothing written
    };
    const std::string path = kLearnedStock.string();
    // Only a positive count or a changed setting makes the close write. A count of 0 or -1 alone
    // leaves the file as it was; -1 with a changed setting writes and reports -1.
    const std::vector<Case> cases = {
        {"nothing learned", 0, false, false, ""},
        {"a negative count alone", -1, false, false, ""},
        {"one update", 1, false, false,
         fmt::format("{} \"{}\" saved with 1 update ", kClock, path)},
        {"two updates", 2, false, false,
         fmt::format("{} \"{}\" saved with 2 updates ", kClock, path)},
        {"a setting changed", 0, true, false,
         fmt::format("{} \"{}\" saved with 0 updates and one or more parameter changes", kClock,
                     path)},
        {"a setting changed, negative count", -1, true, false,
         fmt::format("{} \"{}\" saved with -1 update and one or more parameter changes", kClock,
                     path)},
        {"handmade", 1, false, true,
         fmt::format("{} handmade \"{}\" saved with 1 update ", kClock, path)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        ehamAirportFile().write(ksb::test::kStockFile);
        // For the handmade row the learned file carries handmade=true, and the close's message
        // then says handmade.
        if (c.handmade) {
            ehamLearnedFile()
                .parameter("handmade", "true")
                .parkpos(standAttributes("H1", 52.3, 4.76))
                .write(kLearnedStock);
        }
        // ASSERT ends the row if the load fails, since the close checks need a loaded airport.
        ASSERT_EQ(load(ksb::test::kStockFile), "");
        // The bytes before the close, or an empty string when there is no file, so "unchanged"
        // also covers "still absent".
        const std::string before =
            fs::exists(kLearnedStock) ? ksb::test::readBytes(kLearnedStock) : std::string();
        // Both values are set after the load because the load itself clears parkSettingsChanged.
        gf_parkAirportState().learnedUpdateCount = c.updates;
        parkSettingsChanged = c.settingsChanged;
        const auto messagesBefore = messages.all().size();
        services.takeCalls();

        close();

        // No write means no message and the same bytes; a write means exactly one message and
        // different bytes.
        if (c.message.empty()) {
            EXPECT_TRUE(messagesAfter(messagesBefore).empty());
            EXPECT_EQ(fs::exists(kLearnedStock) ? ksb::test::readBytes(kLearnedStock)
                                                : std::string(),
                      before);
        } else {
            EXPECT_EQ(
                messagesAfter(messagesBefore),
                (std::vector<RecordedMessage>{{RecordedMessage::Kind::message, c.message, true}}));
            EXPECT_NE(ksb::test::readBytes(kLearnedStock), before);
        }
        const ksb::ParkAirportState& state = gf_parkAirportState();
        // Only a write zeroes the update count and clears the settings flag; with nothing written,
        // both keep the row's values.
        EXPECT_EQ(state.learnedUpdateCount, c.message.empty() ? c.updates : 0);
        EXPECT_EQ(parkSettingsChanged.load(), c.message.empty() && c.settingsChanged);
        // Every close, written or not, unloads the airport and drops the handmade mark and the
        // path. It also disables the flush button and the percentage field, and tells the services
        // there is no elevation.
        EXPECT_FALSE(state.parkAirportLoaded);
        EXPECT_FALSE(state.handmade);
        EXPECT_TRUE(state.currentPath.empty());
        // The chooser empties the name and the stands after the close.
        EXPECT_EQ(state.name, "EHAM");
        EXPECT_FALSE(state.stands.empty());
        EXPECT_FALSE(control(FLUSH_STATIC_BUTTON.commandId()).enabled);
        EXPECT_FALSE(control(parking_percentage.commandId()).enabled);
        EXPECT_EQ(services.takeCalls(), std::vector<std::string>{"setParkElevation(none)"});
    }
}

TEST_F(ParkAirportSaveTest, TheSaveWritesOnlyWhatWasLearnedAndLeavesTheStandsAlone) {
    // PARK_FAKE is on both as a parameter and in the learned file, so the stands may carry test
    // traffic that the save must leave out.
    PARK_FAKE.setRaw(true);
    ehamAirportFile().write(ksb::test::kStockFile);
    // The learned file gives D2 one learned observation and F9 a cargo change with no
    // observations.
    ehamLearnedFile()
        .parameter("PARK_FAKE", "true")
        .parkpos({{"id", "D2"}}, {opt("EI-DVM", "1", "5")})
        .parkpos({{"id", "F9"}, {"cargo_change", "true"}, {"cargo", "true"}})
        .write(kLearnedStock);
    ASSERT_EQ(load(ksb::test::kStockFile), "");
    // D1 now holds the airport file's D-AIPA and a learned PH-BFA.
    learn("D1", "PH-BFA", 2);
    // The counts before the save, to show the save changes nothing in memory.
    std::vector<std::size_t> observationCounts;
    for (const ParkPosition& s : gf_parkAirportState().stands) {
        observationCounts.push_back(s.observations.size());
    }

    {
        std::lock_guard lock(trafficState.trafficMutex);
        // Saves without closing, under trafficMutex.
        gf_saveParkAirportApf();
    }

    // D1's airport-file observation and every test flight stay out; F9 keeps its change.
    using Saved = std::vector<std::pair<std::string, std::vector<std::string>>>;
    // The stands come out in airport-file order.
    EXPECT_EQ(lf_savedStands(kLearnedStock),
              (Saved{{"D1", {"PH-BFA"}}, {"D2", {"EI-DVM"}}, {"F9", {}}}));
    std::vector<std::size_t> after;
    for (const ParkPosition& s : gf_parkAirportState().stands) {
        after.push_back(s.observations.size());
    }
    // The save leaves the in-memory observations as they were, test traffic included. It also
    // zeroes the update count and keeps the airport loaded.
    EXPECT_EQ(after, observationCounts);
    EXPECT_EQ(gf_parkAirportState().learnedUpdateCount, 0);
    EXPECT_TRUE(gf_parkAirportState().parkAirportLoaded);
}

TEST_F(ParkAirportSaveTest, AHandmadeSaveWritesWholeStandsAltitudeAndFactorsWithoutTestTraffic) {
    // The same PARK_FAKE set-up as above, now with a handmade learned file. It holds H1 (radius 40
    // m, one observation) and H2 (18.5 m, none).
    PARK_FAKE.setRaw(true);
    ehamAirportFile().write(ksb::test::kStockFile);
    ehamLearnedFile()
        .parameter("handmade", "true")
        .parameter("PARK_FAKE", "true")
        .parkpos(standAttributes("H1", 52.3, 4.76, 40.0), {opt("EI-DVM", "1", "5")})
        .parkpos(standAttributes("H2", 52.31, 4.76, 18.5))
        .write(kLearnedStock);
    ASSERT_EQ(load(ksb::test::kStockFile), "");
    // H2 fits an A320 of the test traffic, which neither the file nor its factors hold.
    ASSERT_EQ(stand("H2").observations.size(), 1u);
    ASSERT_TRUE(stand("H2").observations[0].testTraffic);
    // Quality factors over a copy of the stands with every test-traffic observation removed; the
    // saved Qf values must equal these.
    const QualityFactors withoutTestTraffic = [] {
        std::vector<ParkPosition> stands = gf_parkAirportState().stands;
        for (ParkPosition& s : stands) {
            std::erase_if(s.observations, [](const StandObservation& o) { return o.testTraffic; });
        }
        return gf_computeQualityFactors(stands);
    }();
    // The no-argument form rates the park airport's stands, test traffic included.
    EXPECT_NE(withoutTestTraffic.soft, gf_computeQualityFactors().soft);
    // One update, so the close writes.
    gf_parkAirportState().learnedUpdateCount = 1;

    close();

    using Saved = std::vector<std::pair<std::string, std::vector<std::string>>>;
    // H2's test-traffic observation is not written, and H1 keeps its one learned observation.
    EXPECT_EQ(lf_savedStands(kLearnedStock), (Saved{{"H1", {"EI-DVM"}}, {"H2", {}}}));
    EXPECT_EQ(lf_parameter(kLearnedStock, "handmade"), "true");
    // The altitude written is the airport file's -11, and the Qf parameters are the factors
    // without test traffic.
    EXPECT_EQ(lf_parameter(kLearnedStock, "altitude"), "-11");
    EXPECT_EQ(lf_parameter(kLearnedStock, "Qf_real"), std::to_string(withoutTestTraffic.real));
    EXPECT_EQ(lf_parameter(kLearnedStock, "Qf_soft"), std::to_string(withoutTestTraffic.soft));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(kLearnedStock.c_str()));
    // The first stand's radius goes out with one decimal, the same text it was read from.
    EXPECT_STREQ(doc.child("parkpositions").child("parkpos").attribute("radius").value(), "40.0");
}

// The learned file lies where the next load looks for it, whatever the publisher says.
TEST_F(ParkAirportSaveTest, TheLearnedFileGoesToTheLearnedPathOfTheLoadedFile) {
    // A row: where the airport file lies, the publisher it names, and where the learned file must
    // end up.
    struct Case {
        std::string name;
        fs::path apf;
        std::string publisher;
        fs::path learned;
    };
    // Stock files learn into learned/stock whatever publisher they name, and ORBX files into
    // learned/ORBX. Third-party files learn into a folder for the publisher under
    // learned/thirdparty, or straight into learned/thirdparty when there is no publisher.
    const std::vector<Case> cases = {
        {"stock archive", ksb::test::kStockFile, "stock", kLearnedStock},
        {"stock file naming another publisher", ksb::test::kStockFile, "ORBX", kLearnedStock},
        {"ORBX archive", ksb::test::kArchivedOrbx, "ORBX",
         nativePath("airports/learned/ORBX/EHAM.xml")},
        {"third-party archive", ksb::test::kArchivedThirdParty, "Aerosoft",
         nativePath("airports/learned/thirdparty/Aerosoft/EHAM.xml")},
        {"my_ORBX", ksb::test::kOrbxFile, "ORBX", nativePath("airports/learned/ORBX/EHAM.xml")},
        {"my_thirdparty, folder created", ksb::test::kThirdPartyFile, "Aerosoft",
         nativePath("airports/learned/thirdparty/Aerosoft/EHAM.xml")},
        {"my_thirdparty without a publisher", ksb::test::kThirdPartyFile, "",
         nativePath("airports/learned/thirdparty/EHAM.xml")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        // Load, learn one observation on D2 and close; the close writes because the count is 1.
        ehamAirportFile(c.publisher).write(c.apf);
        ASSERT_EQ(load(c.apf), "");
        learn("D2", "EI-DVM", 4);
        close();

        // The file must exist at the expected path before the second load looks for it.
        ASSERT_TRUE(fs::exists(c.learned));
        gf_parkAirportState().name = "EHAM";
        freshLog();
        ASSERT_EQ(load(c.apf), "");
        // The second load logs the learned path it read. D2's single observation can only have
        // come from that file, because the airport file gives D2 none.
        EXPECT_TRUE(log->contains(
            fmt::format("Read from learned airport file: \"{}\"", c.learned.string())));
        EXPECT_EQ(stand("D2").observations.size(), 1u);
    }
}

TEST_F(ParkAirportSaveTest, AFailedSaveReportsKeepsTheOldFileAndZeroesTheCounts) {
    // A row: the airport file, its publisher, what blocks the save, the path the failure message
    // names, and an optional log warning.
    struct Case {
        std::string name;
        fs::path apf;
        std::string publisher;
        std::function<void()> obstruct;
        fs::path target;     // named in the failure message
        std::string warning; // the line after it; empty for none
    };
    // A folder at EHAM.xml.tmp blocks writing the temporary file, and an airport file in an
    // unknown folder is named as the target but left unwritten. A plain file at learned/thirdparty
    // stops the publisher folder from being created.
    const std::vector<Case> cases = {
        {"the file cannot be written", ksb::test::kStockFile, "stock",
         [] { fs::create_directories("airports/learned/stock/EHAM.xml.tmp"); }, kLearnedStock, ""},
        {"an airport file outside the known folders is never written over",
         "airports/elsewhere/EHAM.xml", "stock", [] {}, "airports/elsewhere/EHAM.xml", ""},
        {"the publisher's folder cannot be created", ksb::test::kThirdPartyFile, "Aerosoft",
         [] { ksb::test::writeBytes("airports/learned/thirdparty", "a file"); },
         nativePath("airports/learned/thirdparty/Aerosoft/EHAM.xml"),
         "===> could not create folder \"" + nativePath("airports/learned/thirdparty/Aerosoft") +
             "\": Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        ehamAirportFile(c.publisher).write(c.apf);
        // Every row has an old learned stock file with one D2 observation, to show that a failed
        // save leaves it intact.
        ehamLearnedFile().parkpos({{"id", "D2"}}, {opt("EI-DVM", "1", "5")}).write(kLearnedStock);
        const std::string oldLearned = ksb::test::readBytes(kLearnedStock);
        const std::string oldApf = ksb::test::readBytes(c.apf);
        ASSERT_EQ(load(c.apf), "");
        // One update and a changed setting, so the close does try to save.
        learn("D1", "PH-BFA", 2);
        parkSettingsChanged = true;
        c.obstruct();
        const auto messagesBefore = messages.all().size();
        freshLog();

        close();

        // Exactly one message, naming the target path.
        EXPECT_EQ(messagesAfter(messagesBefore),
                  (std::vector<RecordedMessage>{
                      {RecordedMessage::Kind::message,
                       fmt::format("{} saving \"{}\" did not succeed", kClock, c.target.string()),
                       true}}));
        if (!c.warning.empty()) {
            // When the row expects a warning, it is the only log line of the close.
            EXPECT_EQ(logLines(), std::vector<std::string>{c.warning});
        }
        // Neither the old learned file nor the airport file is touched.
        EXPECT_EQ(ksb::test::readBytes(kLearnedStock), oldLearned);
        EXPECT_EQ(ksb::test::readBytes(c.apf), oldApf);
        // No temporary file is left; the first case's obstruction is a folder of its own.
        const fs::path temporary = c.target.string() + ".tmp";
        EXPECT_TRUE(!fs::exists(temporary) || fs::is_empty(temporary));
        // Even on failure the update count is zeroed, the settings flag cleared and the airport
        // unloaded.
        EXPECT_EQ(gf_parkAirportState().learnedUpdateCount, 0);
        EXPECT_FALSE(parkSettingsChanged);
        EXPECT_FALSE(gf_parkAirportState().parkAirportLoaded);
    }
}

// What the engine learns comes back from the learned file as it was, and nothing else is added.
TEST_F(ParkAirportSaveTest, ALearnedFileRoundTripsThroughCloseAndLoad) {
    // The airport file sits in the ORBX archive, so the learned file is read from and written to
    // learned/ORBX.
    ehamAirportFile().write(ksb::test::kArchivedOrbx);
    const fs::path learnedPath = nativePath("airports/learned/ORBX/EHAM.xml");
    // The learned file brings a learned D2 observation with a callsign pair, and a manual stand M1
    // with its own position, radius and heading and one observation.
    ehamLearnedFile()
        .parkpos({{"id", "D2"}}, {opt("EI-DVM", "1", "5", "RYR1:RYR2")})
        .parkpos({{"id", "M1"},
                  {"manual", "true"},
                  {"latitude", "52.305"},
                  {"longitude", "4.765"},
                  {"radius", "25.0"},
                  {"heading", "45"}},
                 {opt("PH-BFA", "6", "7,8")})
        .write(learnedPath);
    ASSERT_EQ(load(ksb::test::kArchivedOrbx), "");
    // D1 gains a learned observation beside its airport-file one.
    learn("D1", "D-AIPA", 5);
    {
        std::lock_guard lock(trafficState.trafficMutex);
        // stands[2] is F9, the third airport-file stand. Its radius is held in nautical miles, so
        // 50 m is 50 / 1852, and radiusChanged marks it as changed.
        ParkPosition& f9 = gf_parkAirportState().stands[2];
        f9.radius = 50.0 / 1852.0;
        f9.radiusChanged = true;
        ++gf_parkAirportState().learnedUpdateCount;
    }
    // A copy of every stand before the close, compared field by field with the stands after the
    // reload.
    const std::vector<ParkPosition> before = gf_parkAirportState().stands;
    close();

    gf_parkAirportState().name = "EHAM";
    ASSERT_EQ(load(ksb::test::kArchivedOrbx), "");

    const std::vector<ParkPosition>& after = gf_parkAirportState().stands;
    // The same stand count: the round trip dropped nothing and added nothing.
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(after[i].name);
        EXPECT_EQ(after[i].name, before[i].name);
        EXPECT_EQ(after[i].manual, before[i].manual);
        EXPECT_EQ(after[i].radiusChanged, before[i].radiusChanged);
        // The radius must match within 0.05 m, since the file keeps it with one decimal in metres;
        // the heading within 1e-9.
        EXPECT_NEAR(after[i].radius, before[i].radius, 0.05 / 1852.0);
        EXPECT_NEAR(after[i].heading, before[i].heading, 1e-9);
        ASSERT_EQ(after[i].observations.size(), before[i].observations.size());
        // Observations must come back in the same order with the same fields, sequence numbers
        // included.
        for (std::size_t k = 0; k < after[i].observations.size(); ++k) {
            const StandObservation& a = after[i].observations[k];
            const StandObservation& b = before[i].observations[k];
            EXPECT_EQ(a.registration, b.registration);
            EXPECT_EQ(a.airline, b.airline);
            EXPECT_EQ(a.type, b.type);
            EXPECT_EQ(a.callsign, b.callsign);
            EXPECT_EQ(a.coupledCallsign, b.coupledCallsign);
            EXPECT_EQ(a.day, b.day);
            EXPECT_EQ(a.halfHours, b.halfHours);
            EXPECT_EQ(a.sequenceNumber, b.sequenceNumber);
            EXPECT_EQ(a.learned, b.learned);
            EXPECT_EQ(a.soft, b.soft);
        }
    }
}

// What the load could not use of a learned file (a stand gone from the airport file, a refused
// manual stand) is written back by the close as it was read, next to what was learned, and the
// next load skips it again in the same way; no backup is needed.
TEST_F(ParkAirportSaveTest, SkippedLearnedRecordsAreWrittenBackAsTheyWereRead) {
    const std::string path = kLearnedStock.string();
    // A manual stand: id, manual mark, latitude with two decimals, and a fixed longitude and
    // radius.
    const auto manual = [](const std::string& id, double latitude) {
        return XmlAttributes{{"id", id},
                             {"manual", "true"},
                             {"latitude", fmt::format("{:.2f}", latitude)},
                             {"longitude", "4.75"},
                             {"radius", "18.0"}};
    };
    // A row: the learned file, which of its parkpos elements the load skips, and the one log line
    // that names them.
    struct Case {
        std::string name;
        AirportFileBuilder learned;
        std::vector<std::size_t> skipped; // the learned file's <parkpos> elements the load skips
        std::string line;                 // the load's line for them
    };
    // Only the listed elements are skipped. Where two manual M5 stands are given, the first
    // becomes the stand and the second is skipped. After a missing B3, the manual B3 still loads
    // as a stand.
    const std::vector<Case> cases = {
        {"a stand gone from the airport file",
         ehamLearnedFile()
             .parkpos({{"id", "D2"}}, {opt("D-AIPA", "2", "3")})
             .parkpos({{"id", "B3"}, {"radius_change", "true"}, {"radius", "40.0"}},
                      lf_aWeekOfObservations()),
         {1},
         fmt::format("learned stand B3 in {} not found?", path)},
        {"a manual stand whose id the airport file has",
         ehamLearnedFile().parkpos(manual("D1", 52.31), {opt("PH-BFA", "5", "10")}),
         {0},
         fmt::format("===> manually created standid D1 already exists in {}", path)},
        {"a manual stand without a position",
         ehamLearnedFile().parkpos({{"id", "M2"}, {"manual", "true"}, {"radius", "18"}},
                                   {opt("PH-BFA", "5", "10")}),
         {0},
         fmt::format("===> manually created standid M2 misses correct attributes in {}", path)},
        {"a manual stand named twice: the first one stays the stand",
         ehamLearnedFile()
             .parkpos(manual("M5", 52.31), {opt("PH-BFA", "5", "10")})
             .parkpos(manual("M5", 52.32), {opt("PH-BFA", "5", "11"), opt("PH-BFA", "6", "11")}),
         {1},
         fmt::format("===> manually created standid M5 already exists in {}", path)},
        {"a stand gone, before a manual stand of its name that must not take it",
         ehamLearnedFile()
             .parkpos({{"id", "B3"}}, lf_aWeekOfObservations())
             .parkpos(manual("B3", 52.31), {opt("PH-BFA", "5", "10")}),
         {0},
         fmt::format("learned stand B3 in {} not found?", path)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        ehamAirportFile().write(ksb::test::kStockFile);
        c.learned.write(kLearnedStock);
        // Each parkpos as printed before any load, so a skipped one can be found unchanged in the
        // saved file.
        const std::vector<std::string> original = lf_parkposTexts(kLearnedStock);
        freshLog();

        ASSERT_EQ(load(ksb::test::kStockFile), "");
        // The load logs the row's line exactly once.
        EXPECT_EQ(lf_countOf(logLines(), c.line), 1);
        // A learned D1 observation, so the close has something to write.
        learn("D1", "EI-DVM", 4);
        // Stand names and counts after the first load, which the reload must reproduce.
        const auto loaded = lf_standSummary();
        close();

        // The skipped records go back into the learned file itself, so no EHAM0.xml backup
        // appears.
        EXPECT_FALSE(fs::exists(kBackup));
        const std::vector<std::string> saved = lf_parkposTexts(kLearnedStock);
        // Each skipped element appears exactly once in the saved file, printed the same as before.
        for (const std::size_t at : c.skipped) {
            EXPECT_EQ(std::count(saved.begin(), saved.end(), original.at(at)), 1) << original[at];
        }
        // Besides them, what was learned.
        const auto stands = lf_savedStands(kLearnedStock);
        // D1's saved entry holds only the learned EI-DVM, not the airport file's D-AIPA.
        EXPECT_NE(std::find(stands.begin(), stands.end(),
                            std::pair<std::string, std::vector<std::string>>{"D1", {"EI-DVM"}}),
                  stands.end());

        // The reload skips the same records with the same single line and ends with the same
        // stands and counts, so nothing skipped was merged in.
        freshLog();
        gf_parkAirportState().name = "EHAM";
        ASSERT_EQ(load(ksb::test::kStockFile), "");
        EXPECT_EQ(lf_countOf(logLines(), c.line), 1);
        EXPECT_EQ(lf_standSummary(), loaded);
    }
}

// A scenery update took stand B3 away and a later one brought it back: what B3 had learned
// before is its own again.
TEST_F(ParkAirportSaveTest, AStandBackInTheAirportFileHasWhatItLearnedBefore) {
    // At first B3 exists only in the learned file, so the load skips it and the close writes it
    // back with its week of observations.
    ehamAirportFile().write(ksb::test::kStockFile);
    ehamLearnedFile().parkpos({{"id", "B3"}}, lf_aWeekOfObservations()).write(kLearnedStock);
    ASSERT_EQ(load(ksb::test::kStockFile), "");
    learn("D1", "EI-DVM", 4);
    close();

    // The airport file now has B3 again, as a fourth stand.
    ehamAirportFile().parkpos(standAttributes("B3", 52.305, 4.765)).write(ksb::test::kStockFile);
    gf_parkAirportState().name = "EHAM";
    ASSERT_EQ(load(ksb::test::kStockFile), "");

    // B3 gets all seven observations back in day order, each with the callsign pair split and
    // sequence numbers 1 to 7.
    const std::vector<StandObservation>& b3 = stand("B3").observations;
    ASSERT_EQ(b3.size(), 7u);
    for (std::size_t i = 0; i < b3.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(b3[i].registration, "EI-DVM");
        EXPECT_EQ(b3[i].day, static_cast<int>(i) + 1);
        EXPECT_EQ(b3[i].callsign, "RYR1");
        EXPECT_EQ(b3[i].coupledCallsign, "RYR2");
        EXPECT_TRUE(b3[i].learned);
        EXPECT_EQ(b3[i].sequenceNumber, i + 1);
    }
    // D1 holds its airport-file observation plus the learned EI-DVM.
    EXPECT_EQ(stand("D1").observations.size(), 2u);
}

} // namespace
