/*
 * Writes, hands over and removes the simulator flight-plan files of live aircraft, and creates or
 * removes their folder. The folder path is computed once and cached in trafficState under its own
 * mutex. lf_setFlightPlan writes the XML file through gf_writeFlightPlanFile, passes the file's
 * ANSI path to the link services and records the outcome in hasFlightPlan. The file is named by
 * the aircraft's current object id, so lf_removeFlightPlanFile finds it only while that id is
 * unchanged.
 */
#include "traffic/handover/flight_plans.h"

#include "core/config_paths.h"
#include "core/log.h"
#include "core/message_sink.h"
#include "core/strings.h"
#include "platform/ansi_path.h"
#include "platform/utf8_path.h"
#include "traffic/traffic_state.h"

#include <fmt/format.h>

#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Only these three categories get an IFR plan; every other category is written as VFR.
bool lf_instrumentFlight(AircraftCategory category) {
    return category == AircraftCategory::buzjet || category == AircraftCategory::large ||
           category == AircraftCategory::heavy;
}

} // namespace

fs::path gf_flightPlanFolder() {
    {
        // Fast path: once a path is cached, callers return it without touching the data folder.
        std::lock_guard lock(trafficState.flightPlanFolderMutex);
        if (!trafficState.flightPlanFolder.empty()) {
            return trafficState.flightPlanFolder;
        }
    }
    // Outside the lock: the data folder has a lock of its own.
    fs::path folder = gf_dataFolder() / "orig_dest";
    std::lock_guard lock(trafficState.flightPlanFolderMutex);
    // Checked again under the lock: if another thread stored a path while this one computed, that
    // stored path wins, so every caller gets the same path.
    if (trafficState.flightPlanFolder.empty()) {
        trafficState.flightPlanFolder = std::move(folder);
    }
    return trafficState.flightPlanFolder;
}

fs::path gf_flightPlanFileName(std::uint32_t objectId) {
    // Formatted as UTF-8 and converted through the platform helper, e.g. object id 42 gives
    // "42.pln".
    return platform::pathFromUtf8(fmt::format("{}.pln", objectId));
}

bool gf_writeFlightPlanFile(const fs::path& path, const LiveAircraft& aircraft) {
    // Truncation replaces any earlier file of the same object id entirely rather than appending to
    // it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        return false;
    }
    const std::string_view end = kLineEnd;
    out << R"(<?xml version="1.0" encoding="UTF-8"?>)" << end
        << R"(<SimBase.Document Type="AceXML" version="4,3">)" << end
        << "<FlightPlan.FlightPlan>" << end
        << "<FPType>" << (lf_instrumentFlight(aircraft.category) ? "IFR" : "VFR") << "</FPType>"
        // From the web service as they stand: a '<' or '&' must not break the file.
        << end << "<DepartureID>" << gf_xmlEscaped(aircraft.departure) << "</DepartureID>" << end
        << "<DestinationID>" << gf_xmlEscaped(aircraft.destination) << "</DestinationID>" << end
        << "</FlightPlan.FlightPlan>" << end << "</SimBase.Document>" << end;
    // Closing flushes the stream; a write error during that flush shows only in fail() afterwards,
    // so checking before close could miss it.
    out.close();
    return !out.fail();
}

void lf_setFlightPlan(LiveAircraft& aircraft) {
    // Without both ends no file is written, no message is shown and hasFlightPlan keeps its
    // earlier value.
    if (aircraft.departure.empty() || aircraft.destination.empty()) {
        return;
    }
    const fs::path path = gf_flightPlanFolder() / gf_flightPlanFileName(aircraft.objectId);
    bool done = false;
    if (gf_writeFlightPlanFile(path, aircraft)) {
        std::error_code error;
        const fs::path absolute = fs::absolute(path, error);
        // When the absolute form cannot be built, the path as given is used.
        const fs::path& full = error ? path : absolute;
        // After the write: a short form exists only for a file that exists.
        if (const std::optional<std::string> text = platform::ansiPathText(full)) {
            done = trafficState.linkServices.setFlightPlan(aircraft.objectId, *text);
            if (!done) {
                // A failed simulator call counts; a plan the simulator cannot be given does not.
                trafficState.linkServices.countRequestError();
            }
        } else {
            gf_logLine(fmt::format("flight plan not handed to the simulator, its path has no "
                                   "ANSI or short form of at most {} bytes: \"{}\"",
                                   platform::kMaxAnsiPathBytes, platform::utf8FromPath(full)));
        }
    }
    // True only when the simulator accepted the plan; a failed write, a path with no ANSI form or
    // a refused call all leave false and show the message.
    aircraft.hasFlightPlan = done;
    if (!done) {
        gf_showMessage(aircraft.summary() + " creating a flight plan failed !", true);
    }
}

void lf_removeFlightPlanFile(LiveAircraft& aircraft) {
    std::error_code error;
    // The error_code overload throws nothing: a missing file is ignored and the flag is cleared
    // either way.
    fs::remove(gf_flightPlanFolder() / gf_flightPlanFileName(aircraft.objectId), error);
    aircraft.hasFlightPlan = false;
}

namespace ksb {

void gf_createFlightPlanFolder() {
    const fs::path folder = gf_flightPlanFolder();
    const fs::path data = folder.parent_path();
    // The data folder is created first because create_directory makes only one level; these
    // overloads throw on failure.
    if (!fs::exists(data)) {
        fs::create_directory(data);
    }
    if (!fs::exists(folder)) {
        fs::create_directory(folder);
    }
}

bool gf_removeFlightPlanFolder() {
    try {
        const fs::path folder = gf_flightPlanFolder();
        // False both when there was no folder and when removal failed.
        if (!fs::exists(folder)) {
            return false;
        }
        fs::remove_all(folder);
        return true;
    } catch (const fs::filesystem_error& e) {
        gf_logLine(fmt::format("gf_removeFlightPlanFolder: {}", e.what()));
        return false;
    }
}

} // namespace ksb
