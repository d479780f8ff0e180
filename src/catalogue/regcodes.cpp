// Registration codes: in-line ones from the scanned records, then input/AIG-regcodes.xml, then
// input/my_regcodes/*.TXT. A later source replaces an earlier one's title for a registration.
#include "catalogue/regcodes.h"

#include "catalogue/catalogue_state.h"
#include "catalogue/livery_index.h"
#include "core/codec.h"
#include "core/config_paths.h"
#include "core/flight_text.h"
#include "core/log.h"
#include "core/parameters_file.h"
#include "core/strings.h"
#include "core/text_file.h"
#include "core/xml_attributes.h"
#include "platform/utf8_path.h"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <algorithm>
#include <exception>
#include <set>

namespace fs = std::filesystem;

namespace {

// This is the longest registration taken from either offline source, in bytes of the text checked.
constexpr std::size_t kMaxRegcodeLength = 12;

// What one regcode file (or one line of it) is entering.
struct RegcodeContext {
    // Lines go to the caller's report vector, which must outlive the context.
    std::vector<std::string>& report;
    std::string path;
    // This is the index's title for the entry or line being entered, and the title each
    // registration is mapped to.
    std::string_view title;
    // It is set per AIG entry from its special attribute, or per .TXT line by a trailing #.
    bool special = false;
    // Set when a .TXT line lists one registration; such a registration counts as special.
    bool single = false;
    // These counters feed the summary line. A repeat of a registration for the same title counts
    // as added.
    std::size_t added = 0;
    std::size_t replaced = 0;
    std::size_t specials = 0;
};

// A registration already mapped to another title is reported and moved to this one, so the later
// source wins. One that is unknown, or already mapped to the same title, counts as added; the
// latter makes no change. Each special call appends the title again, so a title with three special
// registrations appears three times in specialTitles.
void lf_enterRegcode(RegcodeContext& context, const std::string& registration, bool special) {
    auto& titles = liveryIndex.regcodeTitles;
    const auto it = titles.find(registration);
    if (it != titles.end() && it->second != context.title) {
        context.report.push_back(fmt::format("   regcode {} for \"{}\", instead of for \"{}\"",
                                             registration, context.title, it->second));
        it->second = context.title;
        ++context.replaced;
    } else {
        if (it == titles.end()) {
            titles.emplace(registration, context.title);
        }
        ++context.added;
    }
    if (special) {
        liveryIndex.specialTitles.push_back(context.title);
        ++context.specials;
    }
}

bool lf_validLength(const std::string& registration) {
    return !registration.empty() && registration.size() <= kMaxRegcodeLength;
}

// One registration of an AIG entry, as stored (scrambled); its length is that of the stored text.
void lf_applyRegcodeEntry(RegcodeContext& context, const std::string& stored) {
    if (!lf_validLength(stored)) {
        context.report.push_back(
            fmt::format("{}wrong regcode length \"{}\" in {}", logPrefix, stored, context.title));
        return;
    }
    lf_enterRegcode(context, decryptRegcode(stored), context.special);
}

// One registration of a .TXT line.
void lf_applyRegcodeLine(RegcodeContext& context, const std::string& registration) {
    if (!lf_validLength(registration)) {
        context.report.push_back(fmt::format("{}wrong regcode length \"{}\" in {}", logPrefix,
                                             registration, context.path));
        return;
    }
    lf_enterRegcode(context, registration, context.special || context.single);
}

// The replaced and special parts are added only when their counts are nonzero.
std::string lf_summaryLine(const RegcodeContext& context) {
    std::string line = fmt::format("{}: {} new regcode{} added", context.path, context.added,
                                   gf_pluralSuffix(context.added));
    if (context.replaced >= 1) {
        line +=
            fmt::format(", {} regcode{} replaced", context.replaced, gf_pluralSuffix(context.replaced));
    }
    if (context.specials >= 1) {
        line += fmt::format(", {} regcode{} defined as special", context.specials,
                            gf_pluralSuffix(context.specials));
    }
    return line;
}

// A load failure is reported and returns with no summary line. An entry whose title is not in the
// index, or that lists no registration, is skipped unreported; entries with no reg are the
// don't-use titles read by lf_readDontUseTitlesXml. One summary line covers the whole file.
void lf_readAigRegcodeFile(std::vector<std::string>& report) {
    // title starts empty, and the flags and counters start at their defaults.
    RegcodeContext context{report, platform::utf8FromPath(gf_regcodesFilePath()), {}};
    report.push_back("Processing " + context.path);
    pugi::xml_document doc;
    if (!gf_loadXmlFile(doc, gf_regcodesFilePath())) {
        report.push_back(fmt::format("{} Failed to load regcode file {}", logPrefix, context.path));
        return;
    }
    for (const pugi::xml_node& livery : doc.child("AIG-regcodes").children("livery")) {
        context.title = lf_findTitleInIndex(gf_getAttributeValue(livery, "title"));
        if (context.title.empty()) {
            continue;
        }
        const std::vector<std::string> registrations =
            gf_splitToVector(gf_getAttributeValue(livery, "reg"));
        if (registrations.empty()) {
            continue;
        }
        context.special = gf_getAttributeBool(livery, "special");
        for (const std::string& stored : registrations) {
            lf_applyRegcodeEntry(context, stored);
        }
    }
    report.push_back(lf_summaryLine(context));
}

// Four or more fields are a format error, reported and logged. Two fields are a title and its
// registrations. A third field must be #, which makes them special; any other third field drops
// the line silently. Example: a title with one registration and # is entered once as special.
// special is reset on each line, while single is set from the registration count.
void lf_parseRegcodeLine(RegcodeContext& context, const std::string& line) {
    const std::vector<std::string> fields = gf_splitWords(line);
    if (fields.size() >= 4) {
        context.report.push_back(
            fmt::format("{}{} wrong format: {}", logPrefix, context.path, line));
        gf_logLine(fmt::format("{} wrong format: {}", context.path, line));
        return;
    }
    // One field is a don't-use title, read before the scan.
    if (fields.size() < 2) {
        return;
    }
    context.title = lf_findTitleInIndex(fields[0]);
    if (context.title.empty()) {
        return;
    }
    const std::vector<std::string> registrations = gf_splitToVector(fields[1]);
    if (registrations.empty()) {
        return;
    }
    context.special = false;
    if (fields.size() == 3) {
        if (fields[2] != "#") {
            return;
        }
        context.special = true;
    }
    context.single = registrations.size() == 1;
    for (const std::string& registration : registrations) {
        lf_applyRegcodeLine(context, registration);
    }
}

// Each file has its own context and summary line. A file that readLines cannot yield is skipped
// without a line. A standard exception ends that file only, with its report line, and the next
// file follows. Files come sorted by upper-case name, so a later file replaces an earlier one's
// title.
void lf_readRegcodeTxtFiles(std::vector<std::string>& report) {
    const fs::path folder = gf_myRegcodesFolderPath();
    report.push_back("Processing files in " + folder.string());
    for (const fs::path& file : gf_regcodeTxtFiles(folder)) {
        RegcodeContext context{report, platform::utf8FromPath(file), {}};
        try {
            const auto lines = gf_readRegcodeTxtLines(file);
            if (!lines) {
                continue;
            }
            for (const std::string& line : *lines) {
                lf_parseRegcodeLine(context, line);
            }
            report.push_back(lf_summaryLine(context));
        } catch (const std::exception& e) {
            report.push_back(fmt::format("{} Error in reading regcode file {}, what: {}", logPrefix,
                                         context.path, e.what()));
        }
    }
}

// The key is the record's atcid and the value is the index title. Two records with the same index
// title share a registration without a clash. On a clash, the record in scannedLiveries loses its
// atcid.
void lf_addInlineRegcode(std::vector<std::string>& clashes, LiveryRecord& record,
                         std::string_view title) {
    auto& titles = liveryIndex.regcodeTitles;
    const auto it = titles.find(record.atcid);
    if (it == titles.end()) {
        titles.emplace(record.atcid, title);
        return;
    }
    if (it->second == title) {
        return;
    }
    // The first holder in list order keeps the registration.
    clashes.push_back(fmt::format("[{}] {} \"{}\" => in use by \"{}\"", gf_airlineTypeKey(record),
                                  record.atcid, record.title, it->second));
    record.atcid.clear();
}

// Extensions compared in upper case, as Windows would.
bool lf_isTxtFile(const fs::directory_entry& entry) {
    return entry.is_regular_file() && gf_equalsUpper(".TXT", entry.path().extension().string());
}

// Only ASCII letters are changed; every other byte is kept.
std::string lf_upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    return text;
}

} // namespace

// Records are taken in scannedLiveries order. A record whose title is not in the index is logged
// and keeps its atcid without entering it. The clash file is written only when there are clashes,
// and the errors folder is created if needed; otherwise an earlier file is not removed.
void lf_checkInlineRegcodes() {
    std::vector<std::string> clashes;
    for (LiveryRecord& record : scannedLiveries) {
        if (record.atcid.empty()) {
            continue;
        }
        const std::string_view title = lf_findTitleInIndex(record.title);
        if (title.empty()) {
            gf_logLine(
                fmt::format("sys error: livery \"{}\" for a [{}] with regcode {} not available",
                            record.title, gf_airlineTypeKey(record), record.atcid));
            continue;
        }
        lf_addInlineRegcode(clashes, record, title);
    }
    if (clashes.empty()) {
        return;
    }
    const fs::path folder = gf_errorsFolderPath();
    if (!fs::exists(folder)) {
        fs::create_directories(folder);
    }
    const fs::path path = folder / "InlineRegcodes.txt";
    gf_writeLinesToFile(clashes, path);
    gf_logLine(
        fmt::format("{} in-line regcode clashes, see \"{}\"", clashes.size(), path.string()));
}

// Each source is read only when it is present. Each read starts the report with a Processing line,
// so the report is empty only when neither source was read. The old OfflineRegcodes.txt is removed
// first, so such a run leaves none.
void gf_processOfflineRegcodes() {
    std::vector<std::string> report;
    if (fs::exists(gf_regcodesFilePath())) {
        lf_readAigRegcodeFile(report);
    }
    if (gf_countFilesInFolder(gf_myRegcodesFolderPath()) >= 1) {
        lf_readRegcodeTxtFiles(report);
    }
    const fs::path path = gf_infoFolderPath() / "OfflineRegcodes.txt";
    if (fs::exists(path)) {
        fs::remove(path);
    }
    if (report.empty()) {
        return;
    }
    gf_writeLinesToFile(report, path);
    gf_log(fmt::format("Offline regcode files processed, results can be found in \"{}\"",
                       path.string()));
    // The count is of entries in specialTitles, which may repeat a title.
    if (!liveryIndex.specialTitles.empty()) {
        gf_log(fmt::format("{} special liveries", liveryIndex.specialTitles.size()));
    }
}

// Entries with no reg attribute are the don't-use titles. A repeat within the file is logged and
// taken once. A load failure or a standard exception is logged and not passed on; titles taken
// before an exception stay in dontUseTitles.
void lf_readDontUseTitlesXml() {
    const std::string path = platform::utf8FromPath(gf_regcodesFilePath());
    try {
        pugi::xml_document doc;
        if (!gf_loadXmlFile(doc, gf_regcodesFilePath())) {
            gf_logLine(fmt::format("Failed to load regcode file {}", path));
            return;
        }
        std::set<std::string> seen;
        std::size_t taken = 0;
        for (const pugi::xml_node& livery : doc.child("AIG-regcodes").children("livery")) {
            if (!gf_getAttributeValue(livery, "reg").empty()) {
                continue;
            }
            std::string title = gf_getAttributeValue(livery, "title");
            if (!seen.insert(title).second) {
                gf_logLine(
                    fmt::format("don't use title \"{}\" not unique in file {}", title, path));
                continue;
            }
            dontUseTitles.push_back(std::move(title));
            ++taken;
        }
        gf_log(fmt::format("{} don't use title{} read from files in {}", taken, gf_pluralSuffix(taken),
                           path));
    } catch (const std::exception& e) {
        gf_logLine(fmt::format("Error in reading regcode file {}, what: {}", path, e.what()));
    }
}

// Only single-field lines of at least 9 bytes are don't-use titles; shorter ones are skipped
// without a log line. The title of each line with two or more fields enters the same seen set. So
// a don't-use title and a regcode line for the same title in one file log a uniqueness line for
// whichever comes second; when the regcode line comes first, the don't-use title is not taken.
void lf_readDontUseTitlesTxt() {
    const fs::path folder = gf_myRegcodesFolderPath();
    std::size_t taken = 0;
    for (const fs::path& file : gf_regcodeTxtFiles(folder)) {
        const std::string path = platform::utf8FromPath(file);
        try {
            const auto lines = gf_readRegcodeTxtLines(file);
            if (!lines) {
                continue;
            }
            // Per file only: the same title in two files is taken twice.
            std::set<std::string> seen;
            for (const std::string& line : *lines) {
                if (line.empty()) {
                    continue;
                }
                const std::vector<std::string> fields = gf_splitWords(line);
                if (fields.size() == 1) {
                    const std::string& title = fields.front();
                    if (title.size() < 9) {
                        continue;
                    }
                    if (seen.insert(title).second) {
                        dontUseTitles.push_back(title);
                        ++taken;
                    } else {
                        gf_logLine(fmt::format("don't use title \"{}\" not unique in file {}",
                                               title, path));
                    }
                } else if (fields.size() >= 2 && !seen.insert(fields.front()).second) {
                    gf_logLine(
                        fmt::format("title \"{}\" not unique in file {}", fields.front(), path));
                }
            }
        } catch (const std::exception& e) {
            gf_logLine(fmt::format("Error in reading regcode file {}, what: {}", path, e.what()));
        }
    }
    gf_log(fmt::format("{} don't use title{} read from files in {}", taken, gf_pluralSuffix(taken),
                       folder.string()));
}

// A folder that is missing, or cannot be tested, gives no files; the test uses an error code,
// while directory_iterator throws std::filesystem::filesystem_error on failure. Only regular files
// with a .TXT extension, in any case, are listed. Equal upper-case names are ordered by path.
std::vector<fs::path> gf_regcodeTxtFiles(const fs::path& folder) {
    std::vector<std::pair<std::string, fs::path>> files;
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        return {};
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (lf_isTxtFile(entry)) {
            const std::string name = entry.path().filename().string();
            files.emplace_back(lf_upper(name), entry.path());
        }
    }
    // The iteration order differs between file systems; names in upper case do not.
    std::sort(files.begin(), files.end());
    std::vector<fs::path> paths;
    paths.reserve(files.size());
    for (auto& [name, path] : files) {
        paths.push_back(std::move(path));
    }
    return paths;
}

// A nullopt from readLines is returned as it is, and callers skip such a file. Only the first line
// is checked for the mark.
std::optional<std::vector<std::string>> gf_readRegcodeTxtLines(const fs::path& path) {
    TextFile file(path);
    auto lines = file.readLines(256);
    if (!lines) {
        return lines;
    }
    // Editors put a UTF-8 mark before the first title; it is no part of the title.
    constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
    std::string& first = lines->front();
    if (first.starts_with(kUtf8Mark)) {
        first.erase(0, kUtf8Mark.size());
    }
    return lines;
}
