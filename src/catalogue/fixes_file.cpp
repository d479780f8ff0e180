// input/fixes.xml: wrong type codes and their corrections, and the operator codes that stand
// for private and for government aircraft.
#include "catalogue/catalogue.h"
#include "catalogue/livery_scan.h"
#include "catalogue/scan_state.h"
#include "core/config_paths.h"
#include "core/exceptions.h"
#include "core/log.h"
#include "core/parameters_file.h"
#include "core/xml_attributes.h"
#include "platform/utf8_path.h"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <filesystem>

namespace {

// Entries with an empty wrong code are skipped. A code that is an ICAO airline is refused with a
// log line, and for a duplicate the first entry is kept; kind only labels the log.
void lf_readOperatorFixes(const pugi::xml_document& doc, const char* section, const char* kind,
                          std::set<std::string>& target) {
    for (const pugi::xml_node& fix : doc.child(section).children("fix")) {
        const std::string wrong = gf_getAttributeValue(fix, "wrong");
        if (wrong.empty()) {
            continue;
        }
        if (gf_isIcaoAirline(wrong)) {
            gf_logLine(fmt::format("{} fix {} is an ICAO airline code? ", kind, wrong));
            continue;
        }
        if (!target.insert(wrong).second) {
            gf_logLine(fmt::format("wrong: {}, already exists, skipped", wrong));
        }
    }
}

} // namespace

bool gf_readFixesXml() {
    const std::filesystem::path file = platform::pathFromUtf8(kInputFolder) / "fixes.xml";
    const std::string path = platform::utf8FromPath(file);
    // The tables are cleared before loading, so they are empty after the throw below.
    modelFixes.clear();
    pvtFixes.clear();
    govFixes.clear();
    pugi::xml_document doc;
    if (!gf_loadXmlFile(doc, file)) {
        throw ksb::UserErrorException(3, path + " (or sections of it) not found?");
    }
    for (const pugi::xml_node& fix : doc.child("fixes").children("fix")) {
        const std::string wrong = gf_getAttributeValue(fix, "wrong");
        const std::string correct = gf_getAttributeValue(fix, "correct");
        if (correct.empty()) {
            continue;
        }
        // gf_isKnownType and gf_isIcaoAirline read the aircraft database, so it must be loaded
        // before this call.
        if (!gf_isKnownType(correct)) {
            gf_logLine(
                fmt::format("wrong fix {}->{}, the latter is not a valid model", wrong, correct));
            continue;
        }
        // For a repeated wrong code, the first correction is kept.
        if (!modelFixes.emplace(wrong, correct).second) {
            gf_logLine(fmt::format("wrong part of fix: {}, already exists, skipped", wrong));
        }
    }
    lf_readOperatorFixes(doc, "PVT_fixes", "PVT", pvtFixes);
    lf_readOperatorFixes(doc, "GOV_fixes", "GOV", govFixes);
    gf_log(fmt::format("\"{}\" read", path));
    // Returns true only when all three tables got at least one entry; a file that loads can still
    // return false.
    return !modelFixes.empty() && !pvtFixes.empty() && !govFixes.empty();
}
