// IVAO traffic packages: the type comes from the folder IVAO_MTL\IVAO_<type>, the operator from
// the first three word characters after the type in the title.
#include "catalogue/catalogue.h"
#include "catalogue/catalogue_state.h"
#include "catalogue/cfg_file_walk.h"
#include "catalogue/fltsim_keys.h"
#include "catalogue/fltsim_sections.h"
#include "catalogue/scan_state.h"
#include "core/log.h"
#include "core/strings.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

namespace fs = std::filesystem;

namespace {

// Case is folded character by character through lf_lower. The size test comes first, so std::equal
// never reads past the end of b.
bool lf_equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lf_lower(x) == lf_lower(y);
           });
}

// Only ASCII letters, digits and '_' count here. These are what \w stands for in the path pattern
// below, and a byte of non-ASCII text never counts.
bool lf_isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool lf_isSeparator(char c) {
    return c == '\\' || c == '/';
}

// The <type> of ".+[\\/]IVAO_MTL[\\/]IVAO_(\w+)[\\/]aircraft.cfg" matched as a whole, ignoring
// case.
std::optional<std::string> lf_matchIvaoMtlPath(std::string_view path) {
    // The match runs from the end backwards. Example: C:\Sim\IVAO_MTL\IVAO_B744w\aircraft.cfg
    // loses aircraft.cfg and its separator. That leaves the folder IVAO_B744w, with the word
    // characters B744w after the prefix, a parent ending in \IVAO_MTL and a lead of C:\Sim, so
    // B744w comes back.
    constexpr std::string_view kFile = "aircraft.cfg";
    // The extra character is room for the separator tested below, so path.back() is never taken on
    // an empty view.
    if (path.size() < kFile.size() + 1 ||
        !lf_equalsNoCase(path.substr(path.size() - kFile.size()), kFile)) {
        return std::nullopt;
    }
    path.remove_suffix(kFile.size());
    if (!lf_isSeparator(path.back())) {
        return std::nullopt;
    }
    path.remove_suffix(1);
    const std::size_t folderStart = path.find_last_of("\\/");
    if (folderStart == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view folder = path.substr(folderStart + 1);
    constexpr std::string_view kPrefix = "IVAO_";
    // An equal size would leave no type character, and \w+ needs at least one.
    if (folder.size() <= kPrefix.size() ||
        !lf_equalsNoCase(folder.substr(0, kPrefix.size()), kPrefix) ||
        !std::all_of(folder.begin() + kPrefix.size(), folder.end(), lf_isWordChar)) {
        return std::nullopt;
    }
    const std::string_view parent = path.substr(0, folderStart);
    constexpr std::string_view kMtl = "IVAO_MTL";
    // Two more than IVAO_MTL leaves room for its separator and one lead character. It also keeps
    // the index of the separator test in range.
    if (parent.size() < kMtl.size() + 2 ||
        !lf_equalsNoCase(parent.substr(parent.size() - kMtl.size()), kMtl) ||
        !lf_isSeparator(parent[parent.size() - kMtl.size() - 1])) {
        return std::nullopt;
    }
    // ".+" before the separator: at least one character, none a line terminator.
    const std::string_view lead = parent.substr(0, parent.size() - kMtl.size() - 1);
    if (lead.empty() || lead.find_first_of("\r\n") != std::string_view::npos) {
        return std::nullopt;
    }
    // The type keeps the case it has in the folder name; only the prefixes were compared ignoring
    // case.
    return std::string(folder.substr(kPrefix.size()));
}

// Names are compared case-sensitively. A trailing lowercase w is removed and the name returns at
// once, so B744Fw gives B744F, not B744. Otherwise B744F and T154M lose their last letter, T154B2
// loses its last two (giving T154), and the six named glider folders all become GLID. Any other
// name is kept.
std::string lf_adjustIvaoType(std::string name) {
    if (!name.empty() && name.back() == 'w') {
        name.pop_back();
        return name;
    }
    if (name == "B744F" || name == "T154M") {
        name.pop_back();
    } else if (name == "T154B2") {
        name.resize(name.size() - 2);
    } else if (name == "GLID_SH" || name == "GLID_A13" || name == "GLID_A25" ||
               name == "GLID_KA6" || name == "GLID_KA8" || name == "GLID_L13") {
        name = "GLID";
    }
    return name;
}

// The three word characters after the type code (and optional blanks) that start the title.
std::optional<std::string> lf_operatorFromTitle(std::string_view title, std::string_view type) {
    // The prefix test ignores case, yet the three characters come back as the title has them.
    // Example: type B744 with the title "B744 KLM 747-400" skips one blank and gives KLM;
    // "B744KLM" also gives KLM, as the blanks are optional.
    if (title.size() < type.size() || !lf_equalsNoCase(title.substr(0, type.size()), type)) {
        return std::nullopt;
    }
    std::size_t pos = type.size();
    while (pos < title.size() && lf_isSpace(title[pos])) {
        ++pos;
    }
    if (title.size() - pos < 3 ||
        !std::all_of(title.begin() + static_cast<std::ptrdiff_t>(pos),
                     title.begin() + static_cast<std::ptrdiff_t>(pos + 3), lf_isWordChar)) {
        return std::nullopt;
    }
    // As with .+ in a pattern, the rest of the title must hold no line terminator.
    if (title.substr(pos + 3).find_first_of("\r\n") != std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(title.substr(pos, 3));
}

// atcId is cleared before the loop, so each early return leaves it empty: one empty, overlong or
// wildcard part logs and ends the check. Only a value of exactly one good part is taken; several
// good parts leave atcId empty without a log line.
void lf_checkIvaoRegistration(const std::string& value, const std::string& title,
                              std::string& atcId) {
    const std::vector<std::string> parts = gf_splitToVector(value);
    atcId.clear();
    for (const std::string& part : parts) {
        if (part.empty()) {
            gf_log(fmt::format("empty regcode in: {}", value));
            return;
        }
        if (part.size() > kMaxRegistrationBytes) {
            gf_log(fmt::format("regcode: {}, has more than 12 chars in title: {}", part, title));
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

// This is passed to the shared-key reader as its SectionDrop. Its repeated-key faults therefore
// land in the same incomplete-sections list as this file's own, prefixed with folder and header.
void lf_dropIvao(const FltSimSection& section, std::string_view what) {
    lf_addIncompleteSectionLine(fmt::format("{} {} ", section.folder, section.header) +
                                std::string(what));
}

// False ends the section as dropped.
bool lf_takeIvaoLine(FltSimSection& section, const std::string& line) {
    // A first title line is stored. Once a title is held, a further title line drops the section;
    // it is read into a throwaway so the first title stays. Every other line goes to the shared
    // keys.
    if (!section.title.empty()) {
        std::string second;
        if (lf_matchTitle(line, second)) {
            lf_dropIvao(section, "has more than one title key");
            return false;
        }
    } else if (lf_matchTitle(line, section.title)) {
        return true;
    }
    return gf_takeSharedSectionKeys(section, line, &lf_dropIvao, &lf_checkIvaoRegistration);
}

LiveryRecord lf_processIvaoSection(FltSimSection& section, std::vector<std::string>& lines) {
    // Trailing empty and "//" lines go first, so they are never read as keys.
    lf_dropTrailingLines(lines);
    for (const std::string& line : lines) {
        if (!lf_takeIvaoLine(section, line)) {
            return {};
        }
    }
    // The items are checked before the title, so a section lacking its folders or .air file is
    // listed as incomplete even when it also has no title.
    if (!lf_sectionItemsExist(section,
                              {{"model." + section.model, fs::file_type::directory},
                               {section.sim + ".air", fs::file_type::regular},
                               {"texture." + section.texture, fs::file_type::directory}})) {
        return {};
    }
    if (section.title.empty()) {
        lf_dropIvao(section, "misses title");
        return {};
    }
    // A don't-use title drops the section with no report line.
    if (std::find(dontUseTitles.begin(), dontUseTitles.end(), section.title) !=
        dontUseTitles.end()) {
        return {};
    }
    std::optional<std::string> code = lf_operatorFromTitle(section.title, section.typeCode);
    if (!code) {
        lf_dropIvao(section, "misses airlinecode in title");
        return {};
    }
    // A manufacturer code stands for no airline and becomes ZZZ. ZZZ must then still pass the ICAO
    // airline check, and its record carries no registration.
    if (lf_isManufacturerCode(*code)) {
        *code = "ZZZ";
    }
    if (!gf_isIcaoAirline(*code)) {
        lf_addInvalidAirlineLine(*code, section.cfgPath, section.header);
        return {};
    }
    if (*code == "ZZZ") {
        section.atcId.clear();
    }
    // The record is never cargo here. registerTitle is true, so a title already in seenTitles
    // yields an empty record.
    LiveryRecord record = lf_makeLiveryRecord(section.priority, *code, section.typeCode, false,
                                              section.title, section.atcId, true);
    // The record is still returned; like the {} of the other drop paths, it has an empty airline.
    if (record.airline.empty()) {
        lf_dropIvao(section, "title already exists: " + section.title);
    }
    return record;
}

} // namespace

// A path off the IVAO_MTL pattern is listed with a blank type name. The adjusted name is used as
// it stands when the aircraft database knows it; otherwise it goes through modelFixes with a fix
// line. An empty result means no usable type, and it is reported as invalid.
std::string lf_fixIvaoMtlTypes(const std::string& cfgPath) {
    const std::optional<std::string> captured = lf_matchIvaoMtlPath(cfgPath);
    if (!captured) {
        lf_addInvalidAircraftLine("  ", cfgPath);
        return {};
    }
    const std::string name = lf_adjustIvaoType(*captured);
    if (aircraftDatabase.typeSet(TypeSection::aircrafts).contains(name)) {
        return name;
    }
    if (const auto fix = modelFixes.find(name); fix != modelFixes.end()) {
        lf_addFixLine(
            fmt::format("Fix: {} found in {} changed into {}", name, cfgPath, fix->second));
        return fix->second;
    }
    lf_addInvalidAircraftLine(name, cfgPath);
    return {};
}

LiveryRecord lf_procesIvaoFltSimSection(std::int32_t priority,
                                        std::vector<std::string>& sectionLines,
                                        const std::string& typeCode, const std::string& cfgPath,
                                        const std::string& folder) {
    // The header is the section's first line, or empty when there are no lines. sectionLines is
    // changed in place, as trailing lines are dropped from it.
    FltSimSection section;
    section.priority = priority;
    section.typeCode = typeCode;
    section.cfgPath = cfgPath;
    section.folder = folder;
    if (!sectionLines.empty()) {
        section.header = sectionLines.front();
    }
    return lf_processIvaoSection(section, sectionLines);
}
