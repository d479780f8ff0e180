/*
 * Turns the [fltsim.N] sections of one cfg file into LiveryRecords. lf_collectFltSimSections
 * checks the header numbering, and lf_fixMissingAtcModel finds the file's type code through the
 * aircraft database or modelFixes. lf_procesFltSimSection then fills a FltSimSection from each
 * line of a section, checks that its model, texture and sim items exist on disk, and emits one
 * record for each distinct operator code. A dropped section is reported and gives no records. The
 * shared seenTitles set lets only the first section with a given title produce records. The code
 * reads the shared tables modelFixes, pvtFixes, govFixes, dontUseTitles and aircraftDatabase.
 */
#include "catalogue/fltsim_sections.h"

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_state.h"
#include "catalogue/fltsim_keys.h"
#include "catalogue/scan_state.h"
#include "core/log.h"
#include "core/strings.h"
#include "platform/native_path.h"
#include "platform/utf8_path.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <exception>
#include <filesystem>
#include <list>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Equal to the "10000" that lf_matchFltSimHeader returns for a header without a usable number.
constexpr std::int32_t kHeaderWithoutNumber = 10000;

void lf_drop(const FltSimSection& section, std::string_view what) {
    lf_addIncompleteSectionLine(fmt::format("{} {} ", section.folder, section.header) +
                                std::string(what));
}

// The name is first trimmed of trailing dots and blanks. A missing item comes back as not_found
// and does not throw. The case-insensitive path through toNativePath runs only when the exact name
// is missing.
fs::file_type lf_itemType(const std::string& folder, const std::string& name) {
    const std::string item = lf_itemName(name);
    // Throws for anything but a missing item (a name too long, a text that is no path). The
    // exact name first: one query instead of the case-insensitive lookup's several.
    const fs::file_type exact =
        fs::status(platform::pathFromUtf8(folder) / platform::pathFromUtf8(item)).type();
    if (exact != fs::file_type::not_found) {
        return exact;
    }
    return fs::status(platform::toNativePath(platform::pathFromUtf8(folder), item)).type();
}

// Takes one line of a section's keys (title, atc_parking_codes, the shared keys); false ends the
// section as dropped.
bool lf_takeSectionLine(FltSimSection& section, const std::string& line) {
    // Each key is taken once, and a second title drops the section. A line that sets one field
    // returns at once, so a single line fills at most one field.
    if (!section.title.empty()) {
        std::string second;
        if (lf_matchTitle(line, second)) {
            lf_drop(section, "has more than one title key");
            return false;
        }
    } else if (lf_matchTitle(line, section.title)) {
        return true;
    }
    if (!section.operatorCodes.empty()) {
        // The duplicate test is a plain substring search. Once codes are set, any further line
        // that mentions atc_parking_codes, even in a comment, drops the section.
        if (line.find("atc_parking_codes") != std::string::npos) {
            lf_drop(section, "has more than one atc_parking_codes key");
            return false;
        }
    } else if (std::string codes = lf_matchAtcParkingCodes(line); !codes.empty()) {
        gf_removeBlanks(codes);
        // Blanks go first. "BOE" becomes "ZZZ", but "BOE, AIB" becomes "BOE,AIB", which is not one
        // code and stays as it is.
        section.operatorCodes = lf_isManufacturerCode(codes) ? "ZZZ" : std::move(codes);
        return true;
    }
    return gf_takeSharedSectionKeys(section, line, &lf_drop, &lf_checkRegistration);
}

std::vector<LiveryRecord> lf_processSection(FltSimSection& section,
                                            std::vector<std::string>& sectionLines) {
    // Without this step, a trailing comment such as "//atc_parking_codes=X" before the next header
    // would hit the substring duplicate tests and drop a good section.
    lf_dropTrailingLines(sectionLines);
    for (const std::string& line : sectionLines) {
        if (!lf_takeSectionLine(section, line)) {
            return {};
        }
    }
    // The existence checks run before the title check, so a section that misses both is reported
    // for its item. An empty model gives "model.", which lf_itemName trims to "model".
    if (!lf_sectionItemsExist(section, {{"model." + section.model, fs::file_type::directory},
                                        {"texture." + section.texture, fs::file_type::directory},
                                        {section.sim + ".air", fs::file_type::regular}})) {
        return {};
    }
    if (section.title.empty()) {
        lf_drop(section, "misses title");
        return {};
    }
    // Titles in dontUseTitles are skipped without any report.
    if (std::find(dontUseTitles.begin(), dontUseTitles.end(), section.title) !=
        dontUseTitles.end()) {
        return {};
    }
    if (section.operatorCodes.empty()) {
        lf_drop(section, "empty atc_parking_codes=");
        return {};
    }
    // Example: "AAL,BAW,AAL" gives the liveries AAL and BAW, in sorted order.
    std::list<std::string> codes = gf_splitAtCommas(section.operatorCodes);
    codes.sort();
    codes.unique();
    for (std::string& code : codes) {
        lf_finishLivery(section, std::move(code));
    }
    return std::move(section.records);
}

} // namespace

// Takes the keys both kinds of section share. The drop and checkRegistration callbacks let each
// caller report in its own way.
bool gf_takeSharedSectionKeys(FltSimSection& section, const std::string& line, SectionDrop drop,
                              RegistrationCheck checkRegistration) {
    if (!section.parkingTypes.empty()) {
        if (lf_hasAtcParkingTypesKey(line)) {
            drop(section, "has more than one atc_parking_types key");
            return false;
        }
    } else if (lf_matchAtcParkingTypes(line, section.parkingTypes)) {
        // Example: "Gate, cargo" becomes "GATE,CARGO", which is what the "CARGO" search in
        // lf_finishLivery expects.
        gf_removeBlanks(section.parkingTypes);
        for (char& c : section.parkingTypes) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
        return true;
    }
    if (!section.atcId.empty()) {
        if (lf_hasAtcIdKey(line)) {
            // This duplicate is reported directly and not through drop.
            lf_addIncompleteSectionLine(fmt::format("{}, {}, has more than one atc_id key",
                                                    section.folder, section.header));
            return false;
        }
    } else {
        std::string value;
        if (lf_matchAtcId(line, value)) {
            // checkRegistration may leave atcId empty. A later atc_id line is then parsed again
            // instead of being counted as a duplicate.
            checkRegistration(value, section.title, section.atcId);
            return true;
        }
    }
    if (section.model.empty() && lf_matchModel(line, section.model)) {
        return true;
    }
    if (section.sim.empty() && lf_matchSim(line, section.sim)) {
        return true;
    }
    // Texture is the last key tried. A line that matches no key is still accepted.
    if (section.texture.empty()) {
        lf_matchTexture(line, section.texture);
    }
    return true;
}

// Example: "A\B/aircraft.cfg" gives "A\B". A path with no separator gives empty, and lf_itemText
// then uses the bare name.
std::string lf_fileFolder(std::string_view cfgPath) {
    const std::size_t last = cfgPath.find_last_of("\\/");
    return last == std::string_view::npos ? std::string() : std::string(cfgPath.substr(0, last));
}

// Expects the numbers in sorted order. With expected at 4, the numbers 4, 5, 7 advance past 4 and
// 5, and 7 is reported. A duplicate 5 would fail in the same way. True stops the check at the
// first fault.
bool lf_checkFltSimNumber(FltSimNumbering& state, std::int32_t number) {
    if (number == state.expected) {
        ++state.expected;
        return false;
    }
    const std::string fault =
        number == kHeaderWithoutNumber
            ? std::string("a [fltsim.] section without a number")
            : fmt::format("non-consecutive [fltsim.x] numbers at .x={}", number);
    lf_addInvalidCfgFileLine(state.cfgPath + " contains " + fault);
    return true;
}

// False rejects the file. True is returned both for good numbering and for a file with no headers,
// which is reported.
bool lf_collectFltSimSections(const std::vector<std::string>& lines, const std::string& cfgPath) {
    std::vector<std::int32_t> numbers;
    for (const std::string& line : lines) {
        const std::string digits = lf_matchFltSimHeader(line);
        if (digits.empty()) {
            continue;
        }
        std::int32_t number = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // from_chars refuses digit text beyond int32 with result_out_of_range, and the whole file
        // is rejected.
        if (error != std::errc() || end != digits.data() + digits.size()) {
            gf_logLine(fmt::format("fltsim num {} incorrect", line));
            return false;
        }
        numbers.push_back(number);
    }
    if (numbers.empty()) {
        lf_addNoFltsimSectionLine(cfgPath);
        return true;
    }
    std::sort(numbers.begin(), numbers.end());
    FltSimNumbering state{cfgPath};
    for (const std::int32_t number : numbers) {
        if (lf_checkFltSimNumber(state, number)) {
            return false;
        }
    }
    return true;
}

// The first atc_model line wins. A known type is used as it is, a wrong one is mapped through
// modelFixes, and anything else is reported and gives empty.
std::string lf_fixMissingAtcModel(const std::string& cfgPath,
                                  const std::vector<std::string>& lines) {
    std::string value;
    for (const std::string& line : lines) {
        value = lf_matchAtcModel(line);
        if (!value.empty()) {
            break;
        }
    }
    if (value.empty()) {
        lf_addInvalidCfgFileLine("Line atc_model= is missing in [General] section of " + cfgPath);
        return {};
    }
    if (aircraftDatabase.typeSet(TypeSection::aircrafts).contains(value)) {
        return value;
    }
    if (const auto fix = modelFixes.find(value); fix != modelFixes.end()) {
        lf_addFixLine(
            fmt::format("Fix: {} found in {} changed into {}", value, cfgPath, fix->second));
        return fix->second;
    }
    lf_addInvalidAircraftLine(value, cfgPath);
    return {};
}

LiveryRecord lf_makeLiveryRecord(std::int32_t priority, const std::string& airline,
                                 const std::string& type, bool cargo, const std::string& title,
                                 const std::string& atcid, bool registerTitle) {
    // A title already in seenTitles gives a default record with an empty airline, which
    // lf_finishLivery reads as a duplicate.
    if (registerTitle && !seenTitles.insert(title)) {
        return {};
    }
    LiveryRecord record;
    record.airline = airline;
    record.type = type;
    record.title = title;
    record.atcid = atcid;
    record.priority = priority;
    record.cargo = cargo;
    return record;
}

void lf_checkRegistration(const std::string& value, const std::string& title, std::string& atcId) {
    // Text after the first ';' is ignored. atcId is cleared first, so any refusal leaves it empty.
    // Only a single part is kept, and several valid parts leave it empty without a log.
    const std::string cut = value.substr(0, value.find(';'));
    const std::vector<std::string> parts = gf_splitToVector(cut);
    atcId.clear();
    if (parts.empty()) {
        gf_log(fmt::format("invalid atc_id={} ==> in: {}", cut, title));
        return;
    }
    for (const std::string& part : parts) {
        if (part.empty()) {
            gf_log(fmt::format("empty regcode in {} {}", title, cut));
            return;
        }
        if (part.size() > kMaxRegistrationBytes) {
            gf_log(fmt::format(
                "regcode: {}, has more than 12 chars or contains UTF16 chars in \"{}\"?", part,
                title));
            return;
        }
        if (part.find('*') != std::string::npos) {
            gf_logLine(
                fmt::format("{} {} wild cards no longer supported, atc_id skipped ", title, part));
            return;
        }
    }
    if (parts.size() == 1) {
        atcId = parts.front();
    }
}

std::string lf_itemName(std::string name) {
    // Example: "texture." gives "texture", and "model.  " gives "model".
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
        name.pop_back();
    }
    return name;
}

bool lf_sectionItemsExist(const FltSimSection& section, std::initializer_list<SectionItem> items) {
    for (const SectionItem& item : items) {
        fs::file_type type = fs::file_type::none;
        try {
            // Only runtime_error is caught here; std::filesystem::filesystem_error derives from
            // it.
            type = lf_itemType(section.folder, item.name);
        } catch (const std::runtime_error& e) {
            // A name the file system refuses (too long, not in the code page) costs its section
            // only, not the file's other sections.
            lf_drop(section, fmt::format("{} cannot be looked up: {}", item.name, e.what()));
            return false;
        }
        if (type != item.type) {
            lf_addIncompleteSectionLine(fmt::format(
                "{} {} does not exist", lf_itemText(section.folder, item.name), section.header));
            return false;
        }
    }
    return true;
}

std::string lf_itemText(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

void lf_finishLivery(FltSimSection& section, std::string operatorCode) {
    // PVT and GOV codes both become "PVT". A four-byte code ending in X or C is then cut to three
    // bytes, so "BAWC" becomes "BAW", and must be an ICAO airline.
    if (pvtFixes.contains(operatorCode) || govFixes.contains(operatorCode)) {
        lf_addFixLine(fmt::format("Fix: {} found in {} changed into {}", operatorCode,
                                  section.cfgPath, "PVT"));
        operatorCode = "PVT";
    }
    if (operatorCode.size() == 4 && (operatorCode[3] == 'X' || operatorCode[3] == 'C')) {
        operatorCode.resize(3);
    }
    if (!gf_isIcaoAirline(operatorCode)) {
        lf_addInvalidAirlineLine(operatorCode, section.cfgPath, section.header);
        return;
    }
    // A "ZZZ" record never keeps a registration. It only gets here if "ZZZ" itself is in
    // icaoAirlines.
    if (operatorCode == "ZZZ") {
        section.atcId.clear();
    }
    const bool cargo = section.parkingTypes.find("CARGO") != std::string::npos;
    LiveryRecord record =
        lf_makeLiveryRecord(section.priority, operatorCode, section.typeCode, cargo, section.title,
                            section.atcId, section.registerTitle);
    if (record.airline.empty()) {
        lf_drop(section, fmt::format("title \"{}\" already exists", section.title));
        return;
    }
    section.records.push_back(std::move(record));
    // Only the first record that succeeds registers the title, so the section's other codes share
    // it.
    section.registerTitle = false;
}

void lf_dropTrailingLines(std::vector<std::string>& sectionLines) {
    while (!sectionLines.empty() &&
           (sectionLines.back().empty() || sectionLines.back().starts_with("//"))) {
        sectionLines.pop_back();
    }
}

std::vector<LiveryRecord> lf_procesFltSimSection(std::int32_t priority,
                                                 std::vector<std::string>& sectionLines,
                                                 const std::string& typeCode,
                                                 const std::string& cfgPath,
                                                 const std::string& folder) {
    try {
        FltSimSection section;
        section.priority = priority;
        section.typeCode = typeCode;
        section.cfgPath = cfgPath;
        section.folder = folder;
        // The first line is the [fltsim.N] header, which the reports quote.
        if (!sectionLines.empty()) {
            section.header = sectionLines.front();
        }
        return lf_processSection(section, sectionLines);
    } catch (const std::exception& e) {
        gf_log(fmt::format("exception in lf_procesFltSimSection: {}, file: {}", e.what(), cfgPath));
        // The exception is logged with the file path and then rethrown.
        throw;
    }
}
