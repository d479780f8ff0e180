// The Windows program under Wine against the stand-ins, with the Linux rows' checks: the
// simulator stand-in in this process over TCP on 127.0.0.1 (its port imported into Wine's
// registry), or the Windows stand-in over the named pipe; the web stand-in in this process
// serves the web API and the update server. The traffic-scene rows sit beside their Linux twins.
#include "e2e_run.h"
#include "row_checks.h"

#include "platform/utf8_path.h"
#include "support/e2e/traffic_scene.h"
#include "support/file_bytes.h"
#include "support/livery_tree.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <system_error>

namespace ksb::e2e {
namespace {

TEST(WineRows, StartOverTcpWithThePortFromTheRegistry) {
    E2eRun run(gf_testName());
    RunOptions o;
    o.windowsProgram = true;
    run.prepare(o);
    run.startSim();
    run.startProgram();
    ASSERT_TRUE(gf_toLoop(run));
    ASSERT_TRUE(run.probe());
    gf_expectNormalStart(run);
    gf_expectOneSession(run, "G-1");
    ASSERT_EQ(run.sim->connections().size(), 1u);
    EXPECT_EQ(run.sim->connections().front().endpoint, "ipv4");
    gf_closeInLoop(run);
}

// The Windows stand-in serves the named pipe in the program's prefix; the program waits for it.
TEST(WineRows, StartOverTheNamedPipeOfTheWindowsStandIn) {
    E2eRun run(gf_testName());
    RunOptions o;
    o.windowsProgram = true;
    o.registryRoute = false;
    run.prepare(o);
    run.startProgram();
    ASSERT_TRUE(run.awaitLog("Waiting for Prepar3Dv5 ...", kWineStartBound));
    run.startSim();
    ASSERT_TRUE(gf_toLoop(run));
    ASSERT_TRUE(run.probe());
    gf_expectNormalStart(run);
    gf_expectOneSession(run, "G-1");
    EXPECT_EQ(run.wineSim->count(" connected pipe"), 1u) << run.diagnostics("one pipe client");
    gf_closeInLoop(run);
}

// The Windows program started in a folder where no file can be made (procfs refuses even root):
// status 1, and its message box, written to a file through the box's test seam since nobody
// closes a box here, says that the folder cannot be written and what to do.
TEST(WineRows, ProgramFolderNotWritableShowsItInAMessageBox) {
    E2eRun run(gf_testName());
    RunOptions o;
    o.windowsProgram = true;
    run.prepare(o);
    const std::filesystem::path box = run.folder.root / "error-box.txt";
    run.options.environment.emplace_back("KSBY_ERROR_BOX_FILE", box.string());
    WorkFolder other = run.folder;
    other.work = "/proc";
    run.program = run.startAnother(other, "");
    EXPECT_EQ(run.waitForExit(kWineStartBound), std::optional<int>(1))
        << run.diagnostics("status 1");
    const std::string text = gf_fileText(box);
    EXPECT_EQ(text.rfind("KSBY_P3D\n", 0), 0u) << text;
    for (const char* part : {"KSBY_P3D cannot write in its folder Z:\\proc.",
                             "Unpack the program into a folder of your own"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part << " in:\n" << text;
    }
    EXPECT_EQ(run.driver->count("KSBY_P3D"), 0u);
}

// A Windows user whose name is not ASCII, with the liveries in add-on folders and a working
// folder whose names are not either: the profile "C:\users\Jürgen Müller" keeps parameters.xml
// and the flight plans, the working folder is "Arbeitsordner Été". The liveries are the AI
// add-on packages of the simulator's simobjects.cfg, an 8-bit file in code page 1252, which
// names "S:\Flugsimulator Zubehör\Fløy AI Traffic" and the user's "Documents\Prepar3D v5
// Add-ons\Fløy AI". The first start scans the liveries, which clears the scan's check box, and
// runs the scene; the second start reads the window's place and the cleared box back
// from the profile. The flight-plan path the stand-in receives, read as Windows reads it (code
// page 1252, the prefix's drives), names the plan's file.
TEST(WineRows, UserAndFoldersWithNonAsciiNames) {
    const std::string user = "J\xC3\xBCrgen M\xC3\xBCller";
    const std::string addOns = "Flugsimulator Zubeh\xC3\xB6r";
    const std::string liveries = "Fl\xC3\xB8y AI Traffic";
    // The simulator's simobjects.cfg in the ANSI code page (1252): its add-on folders, one in the
    // user's documents, where the simulator's add-ons go by default.
    const std::string sharedText = "S:\\Flugsimulator Zubeh\xF6r\\Fl\xF8y AI Traffic";
    const std::string documentsText =
        "C:\\users\\J\xFCrgen M\xFCller\\Documents\\Prepar3D v5 Add-ons\\Fl\xF8y AI";
    E2eRun run(gf_testName());
    RunOptions o;
    o.windowsProgram = true;
    o.wineUser = user;
    o.parameters = {{"SCAN_LIVERIES", "true"},
                    {"LIG_AUTOMATIC", "true"},
                    {"MAIN_WINDOW_X", "300"},
                    {"MAIN_WINDOW_Y", "60"}};
    o.trafficScene = true;
    run.prepare(o);
    const std::string workName = "Arbeitsordner \xC3\x89t\xC3\xA9";
    const std::filesystem::path work = run.root / platform::pathFromUtf8(workName);
    std::filesystem::rename(run.folder.work, work);
    run.folder.work = work;
    test::writeBytes(run.folder.programData / "Lockheed Martin" / "Prepar3D v5" / "simobjects.cfg",
                     fmt::format("[Entry.0]\r\nTitle=Fl\xF8y AI Traffic\r\nPath={}\r\n"
                                 "Active=True\r\n\r\n[Entry.1]\r\nTitle=Fl\xF8y AI\r\nPath={}\r\n"
                                 "Active=True\r\n",
                                 sharedText, documentsText));
    // Wine links the profile's documents to HOME, which the program must leave alone: a folder
    // of the profile's own, as on Windows.
    const std::filesystem::path documents =
        gf_wineRoamingFolder(run.root / "wineprefix", user).parent_path().parent_path() /
        "Documents";
    std::filesystem::remove(documents);
    const std::filesystem::path documentsFolder =
        documents / "Prepar3D v5 Add-ons" / "Fl\xC3\xB8y AI";
    // The scene's liveries, found only by the scan, the last three in the documents; not the
    // generic one, whose code the scene's database does not hold as an airline.
    std::filesystem::remove(run.folder.work / "output" / "LiveriesScanned.xml");
    std::vector<LiveryRecord> scene = trafficScene::liveries();
    std::erase_if(scene, [](const LiveryRecord& l) { return l.airline == "ZZZ"; });
    const std::size_t shared = scene.size() - 3;
    for (std::size_t i = 0; i < scene.size(); ++i) {
        const LiveryRecord& l = scene[i];
        const std::filesystem::path aircraft =
            (i < shared ? run.folder.driveS / addOns / liveries : documentsFolder) /
            fmt::format("Fl\xC3\xB8y {} {}", l.type, i);
        test::writeCfgFile(aircraft / "aircraft.cfg",
                           {"[fltsim.0]", "title=" + l.title, "sim=" + l.type,
                            "model=", "texture=" + l.airline, "atc_parking_codes=" + l.airline, "",
                            "[General]", "atc_model=" + l.type});
        test::makeLiveryItems(aircraft, {""}, {l.airline}, {l.type});
    }
    run.startSim();
    run.startProgram();
    ASSERT_TRUE(run.awaitWindow());
    const auto first = run.driver->geometry(*run.window);
    ASSERT_TRUE(gf_toLoop(run));
    for (const auto& [count, text] :
         {std::pair(shared, sharedText), std::pair(scene.size() - shared, documentsText)}) {
        EXPECT_EQ(run.logCount(fmt::format("{} liveries found in {}", count, text)), 1u)
            << run.diagnostics("the scan's line of " + text);
    }
    const std::string scanned = gf_fileText(run.folder.work / "output" / "LiveriesScanned.xml");
    for (const LiveryRecord& l : scene) {
        EXPECT_NE(scanned.find(l.title), std::string::npos) << run.diagnostics(l.title);
    }
    // The scene's aircraft, each with a plan whose path names the file in the profile.
    std::vector<simstub::ObjectState> planned;
    EXPECT_TRUE(run.await(
        [&] {
            planned.clear();
            for (const simstub::ObjectState& object : run.standInObjects().objects) {
                if (!object.flightPlanPath.empty() && !object.end) {
                    planned.push_back(object);
                }
            }
            return !planned.empty();
        },
        "an AI object with a flight plan", scaled(std::chrono::seconds(90))));
    const std::filesystem::path plans = run.folder.appData / "KSBY_P3D" / "orig_dest";
    for (const simstub::ObjectState& object : planned) {
        SCOPED_TRACE(object.flightPlanPath);
        const std::filesystem::path file =
            gf_linuxPathOfAnsi(run.root / "wineprefix", object.flightPlanPath);
        std::error_code error;
        EXPECT_TRUE(
            std::filesystem::equivalent(file, plans / fmt::format("{}.pln", object.id), error))
            << file.string() << "\n"
            << run.diagnostics("the plan's file");
    }
    run.closeFromTheLoop();
    EXPECT_EQ(run.logCount("could not save"), 0u) << run.diagnostics("saves");
    const std::string parameters = gf_fileText(run.folder.parametersFile());
    for (const std::string& saved :
         {std::string(R"(name="SCAN_LIVERIES" value="false")"),
          std::string(R"(name="MAIN_WINDOW_X" value="300")"),
          std::string(R"(name="MAIN_WINDOW_Y" value="60")"), "\\" + workName + "\" />"}) {
        EXPECT_NE(parameters.find(saved), std::string::npos) << saved << "\n" << parameters;
    }

    run.window.reset();
    run.program = run.startAnother(run.folder, "second");
    ASSERT_TRUE(run.awaitWindow());
    const auto second = run.driver->geometry(*run.window);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(std::pair(second->x, second->y), std::pair(first->x, first->y));
    ASSERT_TRUE(gf_toLoop(run));
    EXPECT_EQ(run.logCount("parameters.xml not found"), 0u);
    EXPECT_EQ(run.logCount(fmt::format("No scan done, {} liveries read from ", scene.size())), 1u)
        << run.diagnostics("the scan's cleared check box read back");
    run.closeFromTheLoop();
}

} // namespace
} // namespace ksb::e2e
