/*
 * Drives gf_readApf through the fixture's load() against stock EHAM airport files and learned
 * files written into the working folder. Each test then checks the result text, the log lines, the
 * message line, the fake services' calls and the published park-airport state. One table covers
 * each learned-file setting's effect on parameters and controls, another stand numbering and
 * adjacency around the overlap threshold, another each failure result. The helpers at the top
 * rebuild the indented continuation lines and the summary that a good load ends with. Every table
 * loop clears the airports folder before each case, so cases share no files.
 */
#include "park_airport_fixture.h"
#include "support/on_windows.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace ksb::test;

namespace {

// Continuation lines of the log carry a ten-space indent, and every expected line is built with
// this same prefix.
std::string lf_continued(const std::string& text) {
    return "          " + text;
}

// A setting line is the name left-aligned in 24 columns, then ": " and the value;
// lf_setting("WEEK", "true") gives ten spaces, WEEK, twenty spaces and ": true".
std::string lf_setting(const std::string& name, const std::string& value) {
    return lf_continued(fmt::format("{:24}: {}", name, value));
}

// The lines a good load of the stock EHAM writes after the learned file's own.
std::vector<std::string> lf_summaryLines(const fs::path& readFrom, const std::string& quality,
                                         std::size_t stands = 3) {
    // The first line names the file read and the airport. Altitude is written by hand because its
    // value carries the " ft" unit. The quality text comes from the caller because it depends on
    // the stands' scores; the settings table passes an empty one and compares only this first
    // line.
    return {fmt::format("Airport file read from \"{}\" for Schiphol", readFrom.string()),
            lf_setting("publisher", "stock"),
            lf_continued(fmt::format("{:24}: -11 ft", "altitude")),
            lf_setting("num_parkpos", std::to_string(stands)),
            lf_setting("quality factor", quality),
            lf_setting("RT traffic week", "48")};
}

// Takes the first vector by value and appends the second, so the caller's vector stays as it was
// and the joined copy is returned.
std::vector<std::string> lf_concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// An empty subclass gives the load tests their own suite name while sharing the park-airport
// fixture.
class ParkAirportLoadTest : public ksb::test::ParkAirportTest {};

// Each learned file's settings, with what the parameters, the controls, the message line and the
// log show afterwards.
TEST_F(ParkAirportLoadTest, TheLearnedFileSettingsReachTheParametersControlsAndLog) {
    // One row of the settings table: whether a learned file is written and with which parameters,
    // a hook run before the files are written, and what the log, message line, fake services and
    // controls must show after the load.
    struct Case {
        std::string name;
        bool learnedFile = true;
        std::vector<std::pair<std::string, std::string>> parameters;
        std::function<void()> before;
        // The lines between "read_apf: ..." and the summary.
        std::vector<std::string> lines;
        std::vector<RecordedMessage> messages;
        std::vector<std::string> serviceCalls;
        std::function<void()> check;
    };
    // Logged when a learned file is found for the stock file; its path is the fixture's
    // kLearnedStock with the platform's separator.
    const std::string readLearned =
        fmt::format("Read from learned airport file: \"{}\"", kLearnedStock.string());
    // With no learned file this text goes to the log as a plain line; with a learned file it goes
    // to the message line instead. The two CUSTOM_PARKING_PERCENTAGE rows pin both routes.
    const std::string overruled = "parking percentage overruled by CUSTOM_PARKING_PERCENTAGE";
    const std::vector<Case> cases = {
        {"no learned file: 30 %, field disabled",
         false,
         {},
         [] { parking_percentage.setRaw(70); },
         {lf_continued("parking_percentage      : 30%")},
         {},
         {"setParkElevation(-11)"},
         [] {
             // With no learned file the percentage falls back to 30 even after being set to 70,
             // and its field is disabled but still shows 30.
             EXPECT_EQ(parking_percentage.value(), 30);
             EXPECT_FALSE(control(parking_percentage.commandId()).enabled);
             EXPECT_EQ(control(parking_percentage.commandId()).text, "30");
         }},
        {"no learned file: CUSTOM_PARKING_PERCENTAGE as a plain line",
         false,
         {},
         [] { CUSTOM_PARKING_PERCENTAGE.setRaw(55); },
         {"parking percentage overruled by CUSTOM_PARKING_PERCENTAGE",
          lf_continued("parking_percentage      : 55%")},
         {},
         {"setParkElevation(-11)"},
         [] { EXPECT_EQ(parking_percentage.value(), 55); }},
        {"learned file without settings: defaults, field enabled",
         true,
         {},
         [] {
             // These values are set away from their defaults and the field is disabled, so the
             // checks show the load putting each one back: MAX_LIVE to 300, the percentage to 30,
             // the field enabled.
             MAX_LIVE.setRaw(100);
             parking_percentage.setRaw(70);
             gf_enableControl(parking_percentage.commandId(), false);
         },
         {readLearned},
         {},
         {"setParkElevation(-11)"},
         [] {
             // A MAX_LIVE of 300 shows as an empty field rather than as "300"; the MAX_FIT_WEEK
             // row sees the same.
             EXPECT_EQ(MAX_LIVE.value(), 300);
             EXPECT_EQ(control(MAX_LIVE.commandId()).text, "");
             EXPECT_EQ(parking_percentage.value(), 30);
             EXPECT_TRUE(control(parking_percentage.commandId()).enabled);
         }},
        {"every setting, parking_percentage clamped",
         true,
         {{"LEARN_SOFT", "true"},
          {"MAX_LIVE", "120"},
          {"LATERAL_RANGE", "25"},
          {"PARK_FAKE", "false"},
          {"WEEK", "true"},
          {"PARK_SOFT", "true"},
          {"parking_percentage", "150"},
          {"INITIAL_LOAD_ONLY", "true"},
          {"MAX_FIT", "60"},
          {"RT_PARKTRAFFIC_ONLY", "false"}},
         [] { userMaxLive = 77; },
         {readLearned, lf_setting("LEARN_SOFT", "true"), lf_setting("MAX_LIVE", "120"),
          lf_setting("LATERAL_RANGE", "25"), lf_setting("PARK_FAKE", "false"),
          lf_setting("WEEK", "true"), lf_setting("PARK_SOFT", "true"),
          lf_setting("parking_percentage", "100"), lf_setting("INITIAL_LOAD_ONLY", "true"),
          lf_continued(
              "MAX_FIT                 : 47 (max number of half hours, is 24 hrs decimal)"),
          lf_setting("RT_PARKTRAFFIC_ONLY", "false")},
         {},
         {"setParkElevation(-11)"},
         [] {
             // The file's 150 is clamped to 100 and MAX_FIT 60 to 47. MAX_FIT_FL holds hours: 24
             // for 47 half hours here and 4 for 7 in the next row, one more than the half hours,
             // halved.
             EXPECT_TRUE(LEARN_SOFT.value());
             EXPECT_TRUE(control(LEARN_SOFT.commandId()).checked);
             EXPECT_EQ(MAX_LIVE.value(), 120);
             EXPECT_EQ(control(MAX_LIVE.commandId()).text, "120");
             // userMaxLive keeps the 77 set before the load; the file's MAX_LIVE reaches only the
             // parameter and its field.
             EXPECT_EQ(userMaxLive.load(), 77);
             EXPECT_EQ(LATERAL_RANGE.value(), 25);
             // The injection radius follows the loaded lateral range, so 25 gives 25.0.
             EXPECT_EQ(injectionRadiusNm.load(), 25.0);
             EXPECT_TRUE(control(LATERAL_RANGE.commandId()).enabled);
             EXPECT_TRUE(WEEK.value());
             EXPECT_TRUE(control(PARK_SOFT.commandId()).checked);
             EXPECT_EQ(parking_percentage.value(), 100);
             EXPECT_TRUE(INITIAL_LOAD_ONLY.value());
             EXPECT_EQ(MAX_FIT.value(), 47);
             EXPECT_EQ(MAX_FIT_FL.value(), 24.0f);
             EXPECT_EQ(control(MAX_FIT_FL.commandId()).text, "24");
             EXPECT_TRUE(control(parking_percentage.commandId()).enabled);
         }},
        {"MAX_FIT_WEEK when MAX_FIT is absent, MAX_LIVE 300 blanked",
         true,
         {{"MAX_LIVE", "300"}, {"MAX_FIT_WEEK", "7"}},
         {},
         {readLearned, lf_setting("MAX_LIVE", "300"),
          lf_continued("MAX_FIT                 : 7 (max number of half hours, is 4 hrs decimal)")},
         {},
         {"setParkElevation(-11)"},
         [] {
             EXPECT_EQ(MAX_FIT.value(), 7);
             EXPECT_EQ(MAX_FIT_FL.value(), 4.0f);
             EXPECT_EQ(control(MAX_LIVE.commandId()).text, "");
         }},
        {"CUSTOM_PARKING_PERCENTAGE overrules the file on the message line",
         true,
         {{"parking_percentage", "40"}},
         [] { CUSTOM_PARKING_PERCENTAGE.setRaw(55); },
         {readLearned, lf_setting("parking_percentage", "40")},
         {{RecordedMessage::Kind::message, overruled, true}},
         {"setParkElevation(-11)"},
         [] {
             EXPECT_EQ(parking_percentage.value(), 55);
             EXPECT_EQ(control(parking_percentage.commandId()).text, "55");
         }},
        {"AUTO_RANGE on keeps the manual range and recomputes",
         true,
         {{"AUTO_RANGE", "true"}},
         [] {
             // The range is set after the loop has copied the default into userLateralRange. The
             // expected 33 there can therefore only come from the load storing the manual range
             // when AUTO_RANGE turns on. That step also calls updateRangeFields before the
             // elevation is set, and disables the range field.
             LATERAL_RANGE.setRaw(33);
             lf_setCheckBox(AUTO_RANGE, false);
         },
         {readLearned, lf_setting("AUTO_RANGE", "true")},
         {},
         {"updateRangeFields", "setParkElevation(-11)"},
         [] {
             EXPECT_EQ(userLateralRange.load(), 33);
             EXPECT_TRUE(control(AUTO_RANGE.commandId()).checked);
             EXPECT_FALSE(control(LATERAL_RANGE.commandId()).enabled);
         }},
        {"AUTO_RANGE off goes back to the manual range",
         true,
         {{"AUTO_RANGE", "false"}},
         [] {
             // The field holds 8 while the user's range is 20. Turning AUTO_RANGE off must put 20
             // back into the parameter, the injection radius and the enabled field, and the load
             // clears the message line.
             LATERAL_RANGE.setRaw(8);
             userLateralRange = 20;
         },
         {readLearned, lf_setting("AUTO_RANGE", "false")},
         {{RecordedMessage::Kind::clear, "", false}},
         {"setParkElevation(-11)"},
         [] {
             EXPECT_FALSE(AUTO_RANGE.value());
             EXPECT_EQ(LATERAL_RANGE.value(), 20);
             EXPECT_EQ(injectionRadiusNm.load(), 20.0);
             EXPECT_EQ(control(LATERAL_RANGE.commandId()).text, "20");
             EXPECT_TRUE(control(LATERAL_RANGE.commandId()).enabled);
         }},
        {"RT_PARKTRAFFIC_ONLY on keeps the percentage field disabled",
         true,
         {{"RT_PARKTRAFFIC_ONLY", "true"}},
         [] { gf_enableControl(parking_percentage.commandId(), true); },
         {readLearned, lf_setting("RT_PARKTRAFFIC_ONLY", "true")},
         {},
         {"setParkElevation(-11)"},
         [] {
             EXPECT_TRUE(RT_PARKTRAFFIC_ONLY.value());
             EXPECT_FALSE(control(parking_percentage.commandId()).enabled);
         }},
    };
    // Each case starts from no airport files, default parameters and user values copied from them.
    // parkSettingsChanged is raised so the check below sees the load clear it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        gf_resetParametersForTests();
        userLateralRange = LATERAL_RANGE.value();
        userMaxLive = MAX_LIVE.value();
        parkSettingsChanged = true;
        // The hook runs before any file is written, so it changes parameters and controls only,
        // never file contents.
        if (c.before) {
            c.before();
        }
        // The stock file is written in every row. The learned file is written only when the row
        // asks for one, holding the airport name plus the row's parameters.
        ehamAirportFile().write(ksb::test::kStockFile);
        if (c.learnedFile) {
            AirportFileBuilder learned = ehamLearnedFile();
            for (const auto& [name, value] : c.parameters) {
                learned.parameter(name, value);
            }
            learned.write(kLearnedStock);
        }
        // The log, the message count and the fake services' call list are reset or noted only now,
        // so whatever startOver and the hook did stays out of the comparisons.
        freshLog();
        const auto messagesBefore = messages.all().size();
        services.takeCalls();

        // An empty result text means success. The fixture starts the text as "not set", so a load
        // that never writes it fails here.
        EXPECT_EQ(load(ksb::test::kStockFile), "");

        // The expected log is the read_apf line, then the row's lines, then the summary. Only the
        // summary's first line is compared, since the row passes no quality text.
        std::vector<std::string> expected{
            fmt::format("read_apf: {}", ksb::test::kStockFile.string())};
        expected = lf_concat(expected, c.lines);
        const auto summary = lf_summaryLines(ksb::test::kStockFile, "");
        const std::vector<std::string> lines = logLines();
        // ASSERT ends the case when the count is off, so the slicing below never runs past the end
        // of lines.
        ASSERT_EQ(lines.size(), expected.size() + summary.size());
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()),
                  expected);
        EXPECT_EQ(lines[expected.size()], summary[0]);
        // Only the messages added by this load are compared, counted from the size noted before
        // it.
        const auto all = messages.all();
        EXPECT_EQ(std::vector<RecordedMessage>(all.begin() + messagesBefore, all.end()),
                  c.messages);
        EXPECT_EQ(services.takeCalls(), c.serviceCalls);
        // Whatever the row, a good load leaves the airport loaded, the settings flag cleared and
        // the flush button enabled.
        EXPECT_TRUE(gf_parkAirportState().parkAirportLoaded);
        EXPECT_FALSE(parkSettingsChanged);
        EXPECT_TRUE(control(FLUSH_STATIC_BUTTON.commandId()).enabled);
        c.check();
    }
}

// With this learned file, D1 holds one observation from the airport file, D2 one learned
// observation and F9 none.
TEST_F(ParkAirportLoadTest, AGoodLoadPublishesTheAirport) {
    ehamAirportFile().write(ksb::test::kStockFile);
    ehamLearnedFile()
        .parkpos({{"id", "D2"}}, {opt("EI-DVM", "2", "30,31", "RYR7:RYR8")})
        .write(kLearnedStock);

    EXPECT_EQ(load(ksb::test::kStockFile), "");

    // The state takes its name, publisher and altitude from the airport file's parameters; the
    // altitude is kept both as an integer and as a double.
    const ksb::ParkAirportState& state = gf_parkAirportState();
    EXPECT_EQ(state.airportName, "Schiphol");
    EXPECT_EQ(state.publisher, "stock");
    EXPECT_EQ(state.altitudeFt, -11);
    EXPECT_EQ(state.altitude, -11.0);
    EXPECT_EQ(state.currentPath, ksb::test::kStockFile);
    EXPECT_FALSE(state.handmade);
    // D1 and D2 score 10124 each, F9 nothing: 20248 / 3 x 0.00625 = 42.2.
    EXPECT_EQ(state.qualityFactors.real, 42);
    EXPECT_EQ(state.qualityFactors.soft, 0);
    ASSERT_EQ(state.stands.size(), 3u);
    // Stand ids are numbered from 1 in file order, so F9, the third stand, gets 3.
    EXPECT_EQ(state.stands[0].standId, 1u);
    EXPECT_EQ(state.stands[2].standId, 3u);
    // The window shows the stand count, the publisher and the quality as real and soft factors,
    // "42/ 0".
    EXPECT_EQ(mainWindow.stands.load(), 3);
    EXPECT_EQ(mainWindow.text(WindowText::parkAirportSecond), "stock");
    EXPECT_EQ(mainWindow.text(WindowText::parkQuality), "42/ 0");
    EXPECT_FALSE(mainWindow.handmadeMark.load());
    const auto lines = logLines();
    const auto summary = lf_summaryLines(ksb::test::kStockFile, "42/ 0");
    // The summary is the log's last six lines, now with the computed quality in it.
    ASSERT_GE(lines.size(), summary.size());
    EXPECT_EQ(
        std::vector<std::string>(lines.end() - static_cast<long>(summary.size()), lines.end()),
        summary);
    // The elevation reaches the services exactly once, as the airport file's altitude.
    EXPECT_EQ(services.calls(), std::vector<std::string>{"setParkElevation(-11)"});
}

// Radii of 30 m give 60 m together; neighbours are closer than 60 / 1.1 = 54.5 m. C lies 20 m
// west of A, so it neighbours A alone.
TEST_F(ParkAirportLoadTest, StandsAreNumberedAndLinkedAroundTheOverlapFactor) {
    // One row per distance of B east of A; C stays 20 m west of A throughout.
    struct Case {
        std::string name;
        double secondLongitudeOffsetMetres;
        bool neighbours;
    };
    // Metres per degree of longitude at 52.3°: 1852 m per nautical mile, times 60 miles per
    // degree, times the cosine of the latitude. That is about 67,950 m, so 54 m is roughly
    // 0.000795° of longitude.
    const double metresPerDegree = 1852.0 * 60.0 * std::cos(52.3 * kRadiansPerDegree);
    const std::vector<Case> cases = {
        {"clearly overlapping", 40.0, true},
        {"just inside 1.1", 54.0, true},
        {"just outside 1.1", 55.0, false},
        {"far apart", 500.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty airports folder and writes a new stock file with the
        // three stands.
        fs::remove_all("airports");
        AirportFileBuilder file;
        file.parameter("altitude", "0")
            .parkpos(standAttributes("A", 52.3, 4.76))
            .parkpos(
                standAttributes("B", 52.3, 4.76 + c.secondLongitudeOffsetMetres / metresPerDegree))
            .parkpos(standAttributes("C", 52.3, 4.76 - 20.0 / metresPerDegree));
        file.write(ksb::test::kStockFile);
        EXPECT_EQ(load(ksb::test::kStockFile), "");
        const auto& stands = gf_parkAirportState().stands;
        ASSERT_EQ(stands.size(), 3u);
        // C is 20 m from A but at least 60 m from B in every row (20 plus B's 40 or more). That is
        // beyond 54.5 m, so C's only neighbour is A.
        EXPECT_EQ(stands[2].adjacentStandIds, (std::vector<std::uint32_t>{1}));
        // B then links only A, and A lists B and C in ascending id order. When B is too far away,
        // A lists C alone and B has no neighbours.
        if (c.neighbours) {
            EXPECT_EQ(stands[0].adjacentStandIds, (std::vector<std::uint32_t>{2, 3}));
            EXPECT_EQ(stands[1].adjacentStandIds, (std::vector<std::uint32_t>{1}));
        } else {
            EXPECT_EQ(stands[0].adjacentStandIds, (std::vector<std::uint32_t>{3}));
            EXPECT_EQ(stands[1].adjacentStandIds, (std::vector<std::uint32_t>{}));
        }
        // The adjacency list is trimmed so its capacity equals its size.
        EXPECT_EQ(stands[0].adjacentStandIds.capacity(), stands[0].adjacentStandIds.size());
    }
}

TEST_F(ParkAirportLoadTest, EveryFailureIsAResultTextAndLeavesTheAirportUnloaded) {
    // A row: what to write before the load, the result text expected, whether the airport counts
    // as loaded, and which service calls follow.
    struct Case {
        std::string name;
        std::function<void()> prepare;
        std::string result;
        bool loaded;
        std::vector<std::string> serviceCalls;
    };
    const std::string stock = ksb::test::kStockFile.string();
    const std::vector<Case> cases = {
        {"no park airport set",
         [] {
             // The name is cleared after startOver set it, so the load stops with its own result
             // even though a good file exists.
             gf_parkAirportState().name.clear();
             ehamAirportFile().write(ksb::test::kStockFile);
         },
         "gf_readApf, no park airport set",
         false,
         {}},
        {"does not parse",
         [] { AirportFileBuilder().raw("<meta").write(ksb::test::kStockFile); },
         stock + " found, but could not be loaded:",
         false,
         {}},
        {"missing file", [] {}, stock + " found, but could not be loaded:", false, {}},
        {"meta refused",
         [] { ehamAirportFile().withoutMetaEntry("author").write(ksb::test::kStockFile); },
         stock + " found but refused to load, copyright problem",
         false,
         {}},
        {"no altitude: user error 65",
         [] { AirportFileBuilder().parameter("publisher", "stock").write(ksb::test::kStockFile); },
         "65: Parameter altitude not found",
         false,
         {}},
        {"a duplicate stand: user error 94",
         [] {
             // Two stands named A1 at different positions give user error 94 and no load.
             AirportFileBuilder()
                 .parameter("altitude", "10")
                 .parkpos(standAttributes("A1", 52.3, 4.76))
                 .parkpos(standAttributes("A1", 52.3, 4.77))
                 .write(ksb::test::kStockFile);
         },
         "94: Parking position A1 appears more than once?",
         false,
         {}},
        {"no stands still loads",
         [] { AirportFileBuilder().parameter("altitude", "10").write(ksb::test::kStockFile); },
         "no stands found",
         true,
         {"setParkElevation(10)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        services.takeCalls();
        c.prepare();
        // Every row but the last leaves the airport unloaded with no service calls. With no stands
        // the load still counts as done and sets the elevation to 10.
        EXPECT_EQ(load(ksb::test::kStockFile), c.result);
        EXPECT_EQ(gf_parkAirportState().parkAirportLoaded.load(), c.loaded);
        EXPECT_EQ(services.takeCalls(), c.serviceCalls);
    }
}

// my_ORBX becomes learned/ORBX: an airport file whose path is just short enough has a learned
// path too long to look at, and that look-up throws.
TEST_F(ParkAirportLoadTest, AFileSystemErrorWhileLookingForTheLearnedFileIsAResult) {
    KSBY_NOT_ON_WINDOWS(ksb::test::kNoStateError);
    // Components of 200 characters are added until the path reaches 4000. The 16 characters of
    // airports/my_ORBX plus twenty components of 201 give 4036.
    fs::path apf = "airports/my_ORBX";
    while (apf.string().size() < 4000) {
        apf /= std::string(200, 'x');
    }
    // The last component is 4093 − 4036 − 1 = 56 characters, so with its separator the file path
    // is 4093 characters long. That is still short enough to write, while the longer learned
    // folder name pushes the learned path over.
    apf /= std::string(4093 - apf.string().size() - 1, 'y');
    ehamAirportFile("ORBX").write(apf);
    ASSERT_TRUE(fs::exists(apf));

    const std::string result = load(apf);

    // The filesystem error is caught and returned as the result text; the airport stays unloaded
    // and no elevation call is made.
    EXPECT_TRUE(result.starts_with("exception in readApf: filesystem error: ")) << result;
    EXPECT_TRUE(result.find("File name too long") != std::string::npos) << result;
    EXPECT_FALSE(gf_parkAirportState().parkAirportLoaded);
    EXPECT_TRUE(services.calls().empty());
}

} // namespace
