// The link and generate steps of the add-on scan: an add-on airport is pointed at its archived
// airport file, or written as a generated airport file, into my_ORBX or my_thirdparty.
#include "airports/addon_scan.h"
#include "airports/airports_globals.h"

#include "catalogue/catalogue.h"
#include "core/config_paths.h"
#include "core/text_file.h"
#include "platform/per_thread.h"
#include "platform/utf8_path.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <numeric>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kOrbx = "ORBX";

// Writes the link file under the scan-output lock; false when it could not be written.
bool lf_writeLinkFile(const fs::path& folder, std::string_view ident,
                      const fs::path& archivedFile) {
    const std::lock_guard lock(scanOutputMutex);
    fs::create_directories(folder);
    return gf_writeTextFile(platform::genericUtf8FromPath(archivedFile),
                            folder / gf_txtFileName(ident), true);
}

// The common tail of both link steps.
bool lf_linkTo(const fs::path& archivedFile, const fs::path& myFolder, ScannedAirport& airport,
               int& archivedStandCount, std::string linkedLine) {
    if (archivedFile.empty()) {
        return false;
    }
    if (!lf_writeLinkFile(myFolder, airport.ident, archivedFile)) {
        lf_addScanLogLine(
            fmt::format("{}{} could not be written", kScanWarning,
                        platform::utf8FromPath(myFolder / gf_txtFileName(airport.ident))));
        return false;
    }
    lf_addScanLogLine(std::move(linkedLine));
    ++linkedOrGeneratedCount;
    archivedStandCount = lf_readNumParkpos(archivedFile);
    return true;
}

// Byte-wise by name, stands of one name in their order: the order is sorted as indices and
// each stand moved once, since moving a stand (its maps, lists and name) costs more than
// comparing two names.
void lf_sortStandsByName(std::vector<ParkPosition>& stands) {
    struct SortOrder {
        std::vector<std::uint32_t> indices;
    };
    std::vector<std::uint32_t>& order = platform::perThread<SortOrder>().indices;
    order.resize(stands.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&stands](std::uint32_t a, std::uint32_t b) {
        return stands[a].name < stands[b].name;
    });
    // Slot i takes the stand at order[i]; each cycle of the permutation is walked once, and a
    // slot filled is marked as taking its own stand.
    for (std::size_t start = 0; start < stands.size(); ++start) {
        if (order[start] == start) {
            continue;
        }
        ParkPosition first = std::move(stands[start]);
        std::size_t slot = start;
        while (order[slot] != start) {
            const std::size_t from = order[slot];
            stands[slot] = std::move(stands[from]);
            order[slot] = static_cast<std::uint32_t>(slot);
            slot = from;
        }
        stands[slot] = std::move(first);
        order[slot] = static_cast<std::uint32_t>(slot);
    }
}

} // namespace

std::string gf_publisherFromFilename(const std::string& bglPath) {
    if (bglPath.find(kOrbx) != std::string::npos ||
        gf_containsNameIcase(bglPath, std::string(kOrbx))) {
        lf_addScanLogLine(fmt::format("from filename => publisher  {}", kOrbx));
        return std::string(kOrbx);
    }
    return gf_publisherOf(bglPath);
}

fs::path lf_checkArchivedFile(const fs::path& folder, std::string_view ident) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        lf_addScanLogLine(fmt::format("\n{} folder does not exist\n", folder.string()));
        return {};
    }
    fs::path file = folder / gf_xmlFileName(ident);
    if (!fs::exists(file, error)) {
        lf_addScanLogLine(fmt::format("{} does not exist", file.string()));
        return {};
    }
    return file;
}

fs::path lf_checkArchivedThirdPartyFile(std::string_view publisher, std::string_view ident) {
    return lf_checkArchivedFile(
        gf_archiveThirdPartyFolderPath() / platform::pathFromUtf8(publisher), ident);
}

bool lf_linkOrbxAirport(ScannedAirport& airport, int& archivedStandCount) {
    const fs::path archived = lf_checkArchivedFile(gf_archiveOrbxFolderPath(), airport.ident);
    return lf_linkTo(
        archived, gf_myOrbxFolderPath(), airport, archivedStandCount,
        fmt::format("{} airport {} linked to {}", kOrbx, airport.ident, archived.string()));
}

bool lf_linkThirdPartyAirport(ScannedAirport& airport, int& archivedStandCount) {
    const fs::path archived = lf_checkArchivedThirdPartyFile(airport.publisher, airport.ident);
    return lf_linkTo(archived, gf_myThirdPartyFolderPath(), airport, archivedStandCount,
                     fmt::format("thirdparty {} linked to {}", airport.ident, archived.string()));
}

bool lf_linkArchivedAirport(ScannedAirport& airport, int& archivedStandCount,
                            std::string_view bglPath) {
    archivedStandCount = 0;
    airport.bglPath = std::string(bglPath);
    airport.publisher = gf_publisherFromFilename(airport.bglPath);
    if (airport.publisher == "unknown") {
        return false;
    }
    if (airport.publisher == kOrbx) {
        return lf_linkOrbxAirport(airport, archivedStandCount);
    }
    return lf_linkThirdPartyAirport(airport, archivedStandCount);
}

void lf_generateApf(ScannedAirport& airport) {
    if (airport.stands.empty()) {
        return;
    }
    const fs::path folder =
        airport.publisher == kOrbx ? gf_myOrbxFolderPath() : gf_myThirdPartyFolderPath();
    const fs::path fileName = gf_xmlFileName(airport.ident);
    const auto helipads = std::count_if(airport.stands.begin(), airport.stands.end(),
                                        [](const ParkPosition& stand) { return stand.heli; });
    const std::size_t count = airport.stands.size();
    std::string line = fmt::format("Generated {}: {} position{}", platform::utf8FromPath(fileName),
                                   count, count == 1 ? "" : "s");
    if (helipads >= 1) {
        line += fmt::format(", of which {} helipad{}", helipads, helipads == 1 ? "" : "s");
    }
    lf_addScanLogLine(std::move(line));
    lf_sortStandsByName(airport.stands);
    const fs::path path = folder / fileName;
    // The bytes are made outside the lock, which only one worker holds at a time; only writing
    // the file needs it.
    const std::optional<std::string> bytes = gf_apfBytes(airport, false, false);
    bool saved = false;
    if (bytes) {
        const std::lock_guard lock(scanOutputMutex);
        fs::create_directories(folder);
        saved = gf_writeTextFile(*bytes, path, false);
    }
    if (!saved) {
        lf_addScanLogLine(fmt::format("{}Generating {} did not succeed", kScanWarning, path.string()));
        return;
    }
    ++linkedOrGeneratedCount;
}
