// The airport archive: fetched as archive.zip, its airport files extracted below airports, and
// the two docs files beside it.
#include "catalogue/catalogue.h"
#include "core/config_paths.h"
#include "core/log.h"
#include "core/message_sink.h"
#include "core/parameters.h"
#include "core/text_file.h"
#include "platform/utf8_path.h"
#include "updates/downloads.h"
#include "updates/update_steps.h"
#include "updates/updates.h"
#include "updates/zip_read_ahead.h"

#include <fmt/format.h>

#include <system_error>
#include <utility>

namespace fs = std::filesystem;
using namespace ksb;

namespace {

// Written files between progress messages: the 300th, 600th and so on written entry shows
// "Extracting ... N files".
constexpr int kProgressEvery = 300;

// The download, the open and the removal in gf_updateArchive all use this path in the working
// folder, so they must agree on it.
fs::path lf_zipPath() {
    return fs::current_path() / platform::pathFromUtf8(kArchiveZipFile);
}

// The roll-back versions: a server set back to one of them is followed.
bool lf_rolledBack(const VersionTriple& server, const VersionTriple& local) {
    // Example: server 1.0.0 with local 1.2.0 is followed though it is older; server 1.0.0 with
    // local 1.0.0 is not, nor is server 0.9.0 with local 1.2.0.
    return (server == VersionTriple{1, 0, 0} || server == VersionTriple{0, 1, 0}) && local > server;
}

// Makes only the last component, and the throwing create_directory fails when the parent is
// missing, so callers make folders from the outside in.
void lf_createMissing(const fs::path& folder) {
    if (!fs::exists(folder)) {
        fs::create_directory(folder);
    }
}

} // namespace

// Walks the '/'-separated components, checking each with gf_isFolderName and the first against
// kArchiveFolder. Example: "archive/stock/KSEA.xml" gives archive/stock/KSEA.xml, while
// "stock/KSEA.xml" or "/archive/x.xml" gives nullopt.
std::optional<fs::path> lf_archiveEntryTarget(std::string_view name) {
    if (name.empty() || name.front() == '/') {
        return std::nullopt;
    }
    fs::path target;
    std::size_t start = 0;
    bool first = true;
    for (;;) {
        const std::size_t end = name.find('/', start);
        // With no further '/', substr with npos takes the rest of the name as the last component;
        // a trailing '/' makes that last component empty.
        const std::string_view component =
            name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!gf_isFolderName(component) || (first && component != kArchiveFolder)) {
            return std::nullopt;
        }
        target /= platform::pathFromUtf8(component);
        first = false;
        if (end == std::string_view::npos) {
            return target;
        }
        start = end + 1;
    }
}

// Any one of the three reasons is enough: newer, a roll-back, or missing folders even when the
// versions match.
bool lf_archiveWanted(const VersionTriple& server, const VersionTriple& local, bool foldersMissing) {
    return server > local || lf_rolledBack(server, local) || foldersMissing;
}

// Binary mode, so the zip's bytes are stored untouched.
bool lf_downloadArchiveZip() {
    return lf_downloadFromServer(fmt::format("archive/p3d/{}", kArchiveZipFile), lf_zipPath(), true);
}

// The same tests as the early returns in lf_extractArchive, so an entry that would be skipped or
// refused is never inflated.
bool lf_archiveEntryIsRead(const ZipEntry& entry) {
    const std::string& name = entry.name;
    return !name.ends_with('/') && name.ends_with(".xml") && lf_archiveEntryTarget(name) &&
           entry.size <= kMaxArchiveEntryBytes;
}

// Single-entry form: a fresh ExtractionFolders per call, so no parent folder is remembered between
// calls, and an entry that is not read gets an empty ZipRead.
EntryOutcome lf_extractArchive(const ZipArchive& archive, const ZipEntry& entry,
                               const fs::path& zipPath, int& counter) {
    ExtractionFolders folders{fs::current_path() / platform::pathFromUtf8(kAirportsFolder), {}};
    return lf_extractArchive(
        entry,
        lf_archiveEntryIsRead(entry) ? archive.readText(entry, kMaxArchiveEntryBytes) : ZipRead{},
        zipPath, counter, folders);
}

// Checks run in this order: folder or non-.xml skipped and not counted, unsafe name, declared
// size, publisher folder, read outcome, parent folder, then the write.
EntryOutcome lf_extractArchive(const ZipEntry& entry, ZipRead read, const fs::path& zipPath,
                               int& counter, ExtractionFolders& folders) {
    const std::string& name = entry.name;
    if (name.ends_with('/') || !name.ends_with(".xml")) {
        return EntryOutcome::skipped;
    }
    const std::optional<fs::path> relative = lf_archiveEntryTarget(name);
    if (!relative) {
        gf_logLine(fmt::format("unsafe archive entry {} skipped", name));
        return EntryOutcome::failed;
    }
    if (entry.size > kMaxArchiveEntryBytes) {
        gf_logLine(fmt::format("archive entry {} too large, skipped", name));
        return EntryOutcome::failed;
    }
    // A third-party entry gets its publisher's folder made beside airports; an unknown or unusable
    // publisher is only logged and the entry is still written.
    if (name.find(kThirdPartyFolder) != std::string::npos) {
        const std::string publisher = gf_publisherOf(name);
        if (publisher == "unknown") {
            gf_logLine(fmt::format("pub {} not found", name));
        } else if (!gf_isFolderName(publisher)) {
            gf_logLine(fmt::format("publisher \"{}\" of {} is not a folder name, ignored",
                                   publisher, name));
        } else {
            lf_createMissing(folders.airports.parent_path() / gf_archiveThirdPartyFolderPath() /
                             platform::pathFromUtf8(publisher));
        }
    }
    const fs::path target = folders.airports / *relative;
    // The read can report tooLarge even after entry.size passed the bound above; by then the
    // publisher folder may already exist.
    if (read.outcome == ZipRead::Outcome::tooLarge) {
        gf_logLine(fmt::format("archive entry {} too large, skipped", name));
        return EntryOutcome::failed;
    }
    // A parent that cannot be made fails the write below, which is reported there.
    if (target.parent_path() != folders.lastParent) {
        std::error_code error;
        fs::create_directories(target.parent_path(), error);
        folders.lastParent = error ? fs::path() : target.parent_path();
    }
    // The line end joins the text, so that the file takes one write.
    read.text += kLineEnd;
    // Any read outcome other than read fails the entry and is logged as a failed write.
    if (read.outcome != ZipRead::Outcome::read || !gf_writeTextFile(read.text, target, false)) {
        gf_logLine(fmt::format("writing {} failed?", target.string()));
        return EntryOutcome::failed;
    }
    ++counter;
    // Example: with kProgressEvery 300, counters 300 and 600 show a message, 301 does not.
    if (counter % kProgressEvery == 0) {
        gf_showMessage(fmt::format("Extracting {} ...  {} files", zipPath.string(), counter),
                       false);
    }
    return EntryOutcome::written;
}

// One ExtractionFolders spans all entries so the parent cache carries over, and a failed entry
// does not stop the loop, so every entry is tried.
bool lf_extractArchiveEntries(const ZipArchive& archive, const fs::path& zipPath, int& counter) {
    const std::vector<ZipEntry> entries = archive.entries();
    ZipReadAhead ahead(archive, entries);
    ExtractionFolders folders{fs::current_path() / platform::pathFromUtf8(kAirportsFolder), {}};
    bool everyEntryWritten = true;
    for (const ZipEntry& entry : entries) {
        // next() is pulled only for entries that are read, in archive order.
        ZipRead read = lf_archiveEntryIsRead(entry) ? ahead.next() : ZipRead{};
        if (lf_extractArchive(entry, std::move(read), zipPath, counter, folders) ==
            EntryOutcome::failed) {
            everyEntryWritten = false;
        }
    }
    return everyEntryWritten;
}

// Downloads into the working folder, copies into the docs folder through lf_installFile, then
// removes the download whether or not that copy worked; failures are only logged.
void lf_downloadDocs(std::string_view extension) {
    const std::string name = fmt::format("P3D_archive.{}", extension);
    const fs::path downloaded = fs::current_path() / platform::pathFromUtf8(name);
    const fs::path installed =
        fs::current_path() / platform::pathFromUtf8(kDocsFolder) / platform::pathFromUtf8(name);
    if (!lf_downloadFromServer(fmt::format("docs/{}", name), downloaded, false)) {
        gf_logLine(fmt::format("downloading {} failed?", installed.string()));
        return;
    }
    if (lf_installFile(downloaded, installed)) {
        gf_log(fmt::format("{} downloaded", name));
    } else {
        gf_logLine(fmt::format("writing {} failed?", installed.string()));
    }
    if (fs::exists(downloaded)) {
        fs::remove(downloaded);
    }
}

// Fetches the server version, decides, downloads, makes the folders, extracts, removes the zip,
// and only after a whole extraction records the version and fetches the docs; true only then.
bool gf_updateArchive() {
    const VersionTriple server = lf_fetchArchiveVersionInfo();
    // 0.0.0 stands for a version that could not be fetched or read.
    if (server == VersionTriple{}) {
        gf_logLine("No archive version info found at the KSBY server?");
        return false;
    }
    const VersionTriple local = gf_parseVersion(ARCHIVE_VERSION.value());
    // False here means nothing to do, the same value as a failure.
    if (!lf_archiveWanted(server, local, lf_archiveFoldersMissing())) {
        return false;
    }
    const std::string versionText = gf_versionToString(server);
    gf_showMessage(fmt::format("Downloading archive files version {} ...", versionText), true);
    if (!lf_downloadArchiveZip()) {
        gf_showMessage(fmt::format("Downloading archive files version {} failed", versionText),
                       true);
        return false;
    }
    const fs::path airports = fs::current_path() / platform::pathFromUtf8(kAirportsFolder);
    // airports first, since lf_createMissing makes one level only; the archive folders follow.
    lf_createMissing(airports);
    for (const fs::path& folder : {gf_archiveFolderPath(), gf_archiveStockFolderPath(),
                                   gf_archiveOrbxFolderPath(), gf_archiveThirdPartyFolderPath()}) {
        lf_createMissing(fs::current_path() / folder);
    }
    const fs::path zipPath = lf_zipPath();
    int counter = 0;
    bool everyEntryWritten = true;
    {
        const std::optional<ZipArchive> archive = ZipArchive::open(zipPath);
        if (!archive) {
            gf_logLine(fmt::format("could not open {}", zipPath.string()));
            return false;
        }
        everyEntryWritten = lf_extractArchiveEntries(*archive, zipPath, counter);
    }
    gf_showMessage(fmt::format("{} extracted {} files", zipPath.string(), counter), true);
    // The zip goes even when some entries failed.
    if (fs::exists(zipPath)) {
        fs::remove(zipPath);
    }
    // Missing airport files must be fetched again, so the version waits for a whole extraction.
    if (!everyEntryWritten) {
        return false;
    }
    ARCHIVE_VERSION.setValue(versionText);
    gf_showMessage(fmt::format("Archive has been updated to version {}", versionText), true);
    // Docs failures are only logged and do not change the true result.
    lf_downloadDocs("txt");
    lf_downloadDocs("csv");
    return true;
}
