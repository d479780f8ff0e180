/*
 * Gets the program ready for a run: makes the working folders, reads the parameters and brings
 * their stored version up to date, seeds the run limits from the user's settings, looks for the
 * service licence, then enables the parameter controls and fills the derived fields before the
 * airports are read. lf_prepareStart is the one entry, and lf_createFolders and
 * lf_loadAllParameters are also its first two steps. The order matters: parameters must be loaded
 * before any of their values are copied into the run globals or shown in the controls.
 */
#include "app/daily_steps.h"
#include "app/detect_sim.h"
#include "app/run_controls.h"
#include "app/start_up.h"
#include "app/startup_services.h"
#include "app/version_upkeep.h"
#include "core/config_paths.h"
#include "core/controls.h"
#include "core/globals.h"
#include "core/injection_radius.h"
#include "core/log.h"
#include "core/main_window.h"
#include "core/parameters.h"
#include "core/parameters_file.h"
#include "core/run_values.h"
#include "core/time_of_week.h"
#include "platform/utf8_path.h"

#include <filesystem>
#include <initializer_list>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Created when missing, parents first.
const std::vector<fs::path>& lf_workingFolders() {
    // Built once on the first call. fs::create_directory makes no missing parents and throws when
    // it fails, as no error_code is passed, so an entry moved ahead of its parent makes the start
    // throw.
    static const std::vector<fs::path> folders{
        platform::pathFromUtf8(kOutputFolder),
        gf_infoFolderPath(),
        gf_errorsFolderPath(),
        platform::pathFromUtf8(kAirportsFolder),
        platform::pathFromUtf8(kAirportsFolder) / platform::pathFromUtf8(kLearnedFolder),
        gf_learnedStockFolderPath(),
        gf_learnedOrbxFolderPath(),
        gf_learnedThirdPartyFolderPath(),
        gf_myOrbxFolderPath(),
        gf_myThirdPartyFolderPath(),
        platform::pathFromUtf8(kInputFolder),
        gf_myRegcodesFolderPath(),
    };
    return folders;
}

// Enables the window of each listed control; every pointer is dereferenced without a check.
void lf_enableAll(std::initializer_list<const ParameterControl*> controls) {
    for (const ParameterControl* control : controls) {
        gf_enableWindow(*control);
    }
}

} // namespace

// Walks the folders in list order; a path that already exists, even as a file, is left alone.
void lf_createFolders() {
    for (const fs::path& folder : lf_workingFolders()) {
        if (!fs::exists(folder)) {
            fs::create_directory(folder);
        }
    }
}

void lf_loadAllParameters() {
    gf_readParameters(gf_parameterLists());
    // Set before the version upkeep, which removes and saves parameters.
    parametersLoaded = true;
    lf_updateParametersVersion();
    gf_setInjectionRadius(LATERAL_RANGE.value());
}

void lf_prepareStart() {
    lf_createFolders();
    lf_loadAllParameters();
    // MAX_LIVE as the user set it; a park airport's file may override the limit in force later.
    userMaxLive = MAX_LIVE.value();
    // The limit in force starts equal to the user's setting.
    liveLimit = MAX_LIVE.value();
    // May throw the licence search's user errors, which end the start before any control below is
    // enabled.
    gf_rtServices().findRealTrafficLicense();
    lf_enableParameterControls();
    // Native path texts are UTF-8 on this platform.
    PROGRAM_INSTALL_PATH.setValue(platform::utf8FromPath(fs::current_path()));
    dayHalfHourNow = gf_currentDayHalfHour();
    lf_dailyCheck();
    gf_enableWindow(SIM_INSTALL_PATH);
    lf_showTextParameter(SIM_INSTALL_PATH);
    // Only an empty simulator path starts the detection; a stored path is kept as it is.
    if (SIM_INSTALL_PATH.value().empty()) {
        lf_detectSimVersion();
    }
    gf_invalidate(kControlsRegion);
    lf_enableAll({&LIG_PRIORITIZE, &SCAN_LIVERIES, &LIG_AUTOMATIC, &SCAN_AIRPORTS, &AFG_AUTOMATIC,
                  &LIGHT_AIRCRAFT, &HELICOPTERS, &HIGH_PERF_AIRCRAFT, &AIRPORT_RANGE,
                  &AIRPORT_HEIGHT, &INITIAL_LOAD_ONLY, &PARK_SOFT, &PARK_FAKE, &WEEK, &MAX_FIT_FL});
    // Its value comes with a park airport.
    gf_enableControl(parking_percentage.commandId(), false);
    // Keeps the user's lateral range apart from the range in force, like userMaxLive above.
    userLateralRange = LATERAL_RANGE.value();
    // Shown value is half of MAX_FIT plus a half: MAX_FIT 1 shows as 1.0, 3 as 2.0, 5 as 3.0.
    MAX_FIT_FL.setRaw(static_cast<float>(MAX_FIT.value()) * 0.5f + 0.5f);
    lf_showFloatParameter(MAX_FIT_FL);
    gf_enableControl(FLUSH_STATIC_BUTTON.commandId(), false);
    lf_enableAll({&NAV_LIGHTS_WHILE_PARKED, &MATCHING_DEPTH, &COLLISION_USER_GND, &LATERAL_RANGE});
    // The airports are read last, after every control is enabled; the log is then flushed so the
    // start's lines are written out before the run goes on.
    gf_startupServices().readAirports();
    gf_flushLog();
}
