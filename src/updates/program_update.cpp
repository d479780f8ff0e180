// The program's own version: a newer one is fetched as an installer for the user to run.
#include "core/config_paths.h"
#include "core/exceptions.h"
#include "core/log.h"
#include "core/message_sink.h"
#include "core/parameters.h"
#include "core/program_info.h"
#include "platform/utf8_path.h"
#include "updates/downloads.h"
#include "updates/update_steps.h"
#include "updates/updates.h"

#include <fmt/format.h>

#include <fstream>
#include <system_error>

namespace fs = std::filesystem;
using namespace ksb;

// Removes any old installer first; code stays -1 when the file cannot be opened or its close
// fails, else it is streamTo's code.
bool lf_extractZipEntryToFile(const ZipArchive& archive, const ZipEntry& entry,
                              const fs::path& zipPath) {
    const fs::path installer = fs::current_path() / platform::pathFromUtf8(kInstallerFileName);
    if (fs::exists(installer)) {
        fs::remove(installer);
    }
    int code = -1;
    {
        std::ofstream out(installer, std::ios::binary | std::ios::trunc);
        if (out.is_open()) {
            code = archive.streamTo(entry, out);
            out.close();
            // A good stream result still fails when the close (its flush) failed.
            if (code == 0 && out.fail()) {
                code = -1;
            }
        }
    }
    if (code != 0) {
        gf_logLine(fmt::format("extracting error code : {}", code));
        // A broken installer must never be offered to the user.
        std::error_code ignored;
        // The error_code overload, so the cleanup cannot throw on this failure path.
        fs::remove(installer, ignored);
        return false;
    }
    gf_log(fmt::format("{} extracted to {}", zipPath.string(), installer.string()));
    return true;
}

bool lf_downloadProgramInstaller(const VersionTriple& version) {
    const std::string versionText = gf_versionToString(version);
    // Example: version 2.3.1 gives "setup_" + kProgramName + "_v2.3.1.zip".
    const std::string zipName = fmt::format("setup_{}_v{}.zip", kProgramName, versionText);
    const fs::path zipPath = fs::current_path() / platform::pathFromUtf8(zipName);
    if (!lf_downloadFromServer(fmt::format("release/{}", zipName), zipPath, true)) {
        gf_showMessage(
            fmt::format("Downloading program installer file version {} failed", versionText),
            true);
        return false;
    }
    gf_log(fmt::format("downloaded {}", zipPath.string()));
    bool written = false;
    {
        const std::optional<ZipArchive> archive = ZipArchive::open(zipPath);
        if (!archive) {
            gf_logLine(fmt::format("could not open {}", zipPath.string()));
        } else {
            // Every entry replaces the file; the last one decides.
            for (const ZipEntry& entry : archive->entries()) {
                written = lf_extractZipEntryToFile(*archive, entry, zipPath);
            }
        }
    }
    // The zip goes whether or not extraction worked.
    if (fs::exists(zipPath)) {
        fs::remove(zipPath);
    }
    return written;
}

// Returns when the version cannot be read or is not newer; with an installer ready it throws
// UserErrorException with 99, so control leaves to the caller's handler.
void gf_checkProgramVersion() {
    const VersionTriple server = lf_fetchProgramVersionInfo();
    if (server == VersionTriple{}) {
        gf_logLine("Program Version file not found?");
        return;
    }
    // Equal versions download nothing.
    if (server <= gf_programVersion()) {
        return;
    }
    if (lf_downloadProgramInstaller(server)) {
        throw UserErrorException(
            99, fmt::format(
                    "New version {} available. Exit here, and run as administrator:   "
                    "\"{}\"",
                    gf_versionToString(server),
                    platform::utf8FromPath(platform::pathFromUtf8(PROGRAM_INSTALL_PATH.value()) /
                                           platform::pathFromUtf8(kInstallerFileName))));
    }
    // Reached only when the download or extraction failed.
    gf_showMessage("download/extract of the new version failed? Try manually via my website",
                   true);
}
