/*
 * Keeps parameters.xml's stored program version in step with the running program and makes sure a
 * service licence file is there. lf_updateParametersVersion compares the stored version text with
 * the program's. A default value stores the version and provides a licence by copying the service
 * app's or writing a template. An older version runs the update steps, and a newer one is
 * overwritten with the current version. Only the update path skips the licence check.
 */
#include "app/version_upkeep.h"

#include "core/config_paths.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/parameters_file.h"
#include "core/program_info.h"
#include "core/text_file.h"
#include "core/version_triple.h"
#include "platform/file_copy.h"
#include "platform/utf8_path.h"

#include <filesystem>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Settings of older versions that parameters.xml may still hold.
constexpr std::string_view kObsoleteParameters[] = {
    "TIME_COMPRESSION_CHECK", "SECONDS_DELAY",    "FLIGHTPLANS_FOLDER", "CALLSIGN_OBJECTID",
    "DESTINATION_AIRPORT",    "DESTINATION_GATE", "MAX_FIT_WEEK"};

void lf_storeProgramVersion() {
    // Stored as text, formatted from the program's version triple.
    PROGRAM_VERSION.setValue(gf_versionToString(gf_programVersion()));
}

void lf_ensureLicenceFile() {
    // Only a missing file gets a template; an existing file is never overwritten.
    if (!fs::exists(platform::pathFromUtf8(kLicenceFileName))) {
        lf_createServiceLicenceTemplate();
    }
}

// The RealTraffic app's licence, copied into the working folder; false when there is none or the
// copy did not take place.
bool lf_copyAppLicence() {
    const fs::path appData = gf_getAppDataPath();
    // Without an app-data path there is nowhere to copy from.
    if (appData.empty()) {
        return false;
    }
    const fs::path source = appData / platform::pathFromUtf8(kLicenceAppFolder) /
                            platform::pathFromUtf8(kLicenceFileName);
    if (!fs::exists(source)) {
        return false;
    }
    std::error_code error;
    // Replaces any file at the destination; the error code is not logged, and the caller only sees
    // false.
    if (!platform::copyFileReplacing(source, platform::pathFromUtf8(kLicenceFileName), error)) {
        return false;
    }
    gf_log(fmt::format("copied your \"{}\" to here", source.string()));
    return true;
}

void lf_versionUpdate(const VersionTriple& stored) {
    gf_log(fmt::format("This is a version update from {} -> {}", gf_versionToString(stored),
                       gf_versionToString(gf_programVersion())));
    // Without an error_code, fs::remove throws when it fails, which leaves this function before
    // the version is stored.
    if (fs::exists(platform::pathFromUtf8(kInstallerFileName))) {
        fs::remove(platform::pathFromUtf8(kInstallerFileName));
    }
    // Stored only now: when the installer cannot be removed, the next start runs the whole
    // update again.
    lf_storeProgramVersion();
    // Each obsolete setting is removed by its name.
    for (std::string_view name : kObsoleteParameters) {
        gf_removeParameter(Parameter(std::string(name)));
    }
    // Passes the stored MAX_FIT through setClamped and saves the result.
    MAX_FIT.setClamped(MAX_FIT.value());
    MAX_FIT.save();
    // The next daily check counts as a new day.
    DATA_CHECKED_AT_DATE.assign({});
    // Reset to 0 and saved at once, together with the cleared check date.
    LAST_EPOCH_TIME.setClamped(0);
    LAST_EPOCH_TIME.save();
}

} // namespace

void lf_createServiceLicenceTemplate() {
    nlohmann::ordered_json licence;
    // ordered_json keeps insertion order, so License is written before Name.
    licence["License"] = "fill in your license here";
    licence["Name"] = "not relevant";
    const fs::path path = platform::pathFromUtf8(kLicenceFileName);
    // A failed write is only logged; no error reaches the caller.
    if (gf_writeTextFile(licence.dump(), path, false)) {
        gf_log(fmt::format("A RealTraffic license file \"{}\" created to fill in your license",
                           path.string()));
    } else {
        gf_logLine(
            fmt::format("RealTraffic license file \"{}\" could not be written", path.string()));
    }
}

void lf_updateParametersVersion() {
    const std::string storedText = PROGRAM_VERSION.value();
    // A stored text equal to the default means no version was stored yet; an existing licence file
    // is then kept as it is.
    if (storedText == PROGRAM_VERSION.defaultValue()) {
        lf_storeProgramVersion();
        if (fs::exists(platform::pathFromUtf8(kLicenceFileName))) {
            return;
        }
        if (!lf_copyAppLicence()) {
            lf_createServiceLicenceTemplate();
        }
        return;
    }
    // Compared as parsed triples, not as text: for example a stored 1.9.0 against the program's
    // 1.10.0 takes the update path.
    const VersionTriple stored = gf_parseVersion(storedText);
    const VersionTriple& own = gf_programVersion();
    if (stored < own) {
        lf_versionUpdate(stored);
        return;
    }
    // A stored version newer than the program's is overwritten without any update step; equal
    // versions change nothing.
    if (own < stored) {
        lf_storeProgramVersion();
    }
    lf_ensureLicenceFile();
}
