/*
 * Collects the root folders of AI add-on packages into rootFolders from two simulator
 * configuration files. lf_readAddOnsCfg reads add-ons.cfg under the app-data folder: for each path
 * of an active Package section, it opens that folder's add-on.xml, and lf_findSimObjectsInPackage
 * takes the path line that follows each SimObjects mention. lf_readSimObjectsCfg reads
 * simobjects.cfg under program data and keeps the Path of each active Entry section, except those
 * pointing into a standard SimObjects category folder. lf_readCfgSections does the section cutting
 * for both readers. Relative texts are resolved against the package folder or the simulator
 * install path.
 */
#include "catalogue/addon_packages.h"

#include "core/config_paths.h"
#include "core/line_readers.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/scan_root.h"
#include "core/sim_version.h"
#include "core/strings.h"
#include "core/text_file.h"
#include "platform/known_folders.h"
#include "platform/native_path.h"
#include "platform/utf8_path.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Plain, case-sensitive substring search, which is why callers list the case variants they accept.
bool lf_containsAny(std::string_view line, std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(), [line](std::string_view word) {
        return line.find(word) != std::string_view::npos;
    });
}

// A drive, native or UNC path text; it stays text until the scan of the root reaches the file
// system.
bool lf_isAbsoluteText(std::string_view text) {
    // For example, "C:", "d:\x", "/x" and "\\server\share" count as absolute. "C:x" does not, so
    // it is joined to the base like any relative text.
    const bool drive = text.size() >= 2 && text[1] == ':' &&
                       ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')) &&
                       (text.size() == 2 || text[2] == '\\' || text[2] == '/');
    return drive || text.starts_with('/') || text.starts_with("\\\\");
}

// Appends the root folder of the text: a relative text joined to the folder that base() makes,
// an absolute one as it stands. One that cannot be made a path is logged and left out.
template <class Base>
void lf_appendRootFolder(const std::string& text, Base base,
                         std::vector<std::string>& rootFolders) {
    if (lf_isAbsoluteText(text)) {
        rootFolders.push_back(text);
        return;
    }
    // base() runs inside the try, so a runtime_error from building the base path is logged and
    // skipped as well. It is called only for relative text.
    try {
        rootFolders.push_back(platform::utf8FromPath(platform::toNativePath(base(), text)));
    } catch (const std::runtime_error& e) {
        gf_log(gf_unreadableFolderLine(text, e));
    }
}

// Matches "Path" anywhere in the line, including inside a value, not only as the key.
bool lf_hasPathKey(std::string_view line) {
    return lf_containsAny(line, {"Path", "PATH", "path"});
}

// The file's lines; false (and the " not found!" line) when it is missing or unreadable.
bool lf_readAddOnFile(const fs::path& path, std::vector<std::string>& lines) {
    // The error_code overload keeps is_regular_file from throwing. An empty path, a missing file
    // and an unreadable file all get the same " not found!" log line.
    std::error_code error;
    if (path.empty() || !fs::is_regular_file(path, error) ||
        !gf_readExtTextFileToStringVector(path, lines)) {
        gf_log(path.string() + " not found!");
        return false;
    }
    return true;
}

void lf_logFound(std::size_t before, const std::vector<std::string>& rootFolders) {
    // Counts only the entries this reader appended, measured from the size recorded before it
    // started.
    gf_log(fmt::format("{} AI add-on packages found", rootFolders.size() - before));
}

std::string lf_simFilePath(std::string_view file) {
    // The simulator's folder name carries the version read from the install path, and the file
    // name is appended below it.
    return fmt::format("Lockheed Martin\\Prepar3D v{}\\{}", gf_simVersionFromInstallPath(), file);
}

void lf_exploreAddonXml(const std::string& packageFolder, std::vector<std::string>& rootFolders) {
    fs::path base;
    fs::path xml;
    // A package path that cannot be turned into a native path is logged and that package is
    // skipped. The other packages are still explored.
    try {
        base = platform::toNativePath(packageFolder);
        xml = platform::toNativePath(base, "add-on.xml");
    } catch (const std::runtime_error& e) {
        gf_log(gf_unreadableFolderLine(packageFolder, e));
        return;
    }
    gf_log("   exploring " + xml.string());
    std::vector<std::string> lines;
    if (!lf_readAddOnFile(xml, lines)) {
        return;
    }
    // The package folder is passed on as UTF-8 so that relative SimObjects paths in add-on.xml are
    // joined to it.
    lf_findSimObjectsInPackage(lines, platform::utf8FromPath(base), rootFolders);
}

void lf_isAiAircraftPath(const std::string& line, std::vector<std::string>& rootFolders) {
    if (!lf_hasPathKey(line)) {
        return;
    }
    // Skips the standard category folders. For example, "Path=SimObjects\Airplanes" is dropped,
    // while "Path=MyAI\SimObjects" names no category and is kept.
    if (line.find("SimObjects") != std::string::npos &&
        lf_containsAny(line, {"Airplanes", "Avatars", "Rotorcraft", "GroundVehicles", "Boats",
                              "Animals", "Misc", "Submersible", "Weapons", "Countermeasures"})) {
        return;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) {
        return;
    }
    // The value is everything after the first '=', trimmed. Relative values are resolved against
    // SIM_INSTALL_PATH.
    const std::string text = gf_trim(std::string_view(line).substr(equals + 1));
    if (text.empty()) {
        rootFolders.push_back(text);
        return;
    }
    lf_appendRootFolder(
        text, [] { return platform::toNativePath(SIM_INSTALL_PATH.value()); }, rootFolders);
}

} // namespace

void lf_readCfgSections(const std::vector<std::string>& lines,
                        const std::vector<std::string_view>& headerWords,
                        const std::vector<std::string_view>& droppedKeys,
                        const std::function<void(const std::string&)>& handler) {
    // A header is any line whose trimmed text starts with '['. Lines before the first header are
    // never collected.
    bool inSection = false;
    std::vector<std::string> collected;
    const auto finish = [&] {
        // active starts false for every section. gf_parseActiveKey sees every collected line
        // before the handler gets any, so a key late in a section still decides for the whole
        // section.
        bool active = false;
        for (const std::string& line : collected) {
            gf_parseActiveKey(active, line);
        }
        if (active) {
            for (const std::string& line : collected) {
                handler(line);
            }
        }
        collected.clear();
    };
    const auto holdsAny = [](std::string_view line, const std::vector<std::string_view>& words) {
        return std::any_of(words.begin(), words.end(), [line](std::string_view word) {
            return line.find(word) != std::string_view::npos;
        });
    };
    for (const std::string& line : lines) {
        if (gf_trim(line).starts_with('[')) {
            // Closes the previous section before the new header is judged. The call after the loop
            // closes the last section.
            finish();
            inSection = holdsAny(line, headerWords);
            continue;
        }
        // A line holding a dropped key anywhere is neither parsed for the active key nor handed to
        // the handler.
        if (inSection && !holdsAny(line, droppedKeys)) {
            collected.push_back(line);
        }
    }
    finish();
}

void lf_findSimObjectsInPackage(const std::vector<std::string>& lines,
                                const std::string& packageFolder,
                                std::vector<std::string>& rootFolders) {
    // Set by a line that mentions SimObjects, so the line right after it is read as the path.
    bool pathLineNext = false;
    for (const std::string& line : lines) {
        if (pathLineNext) {
            // The path line itself holds "SimObjects"; it marks nothing.
            pathLineNext = false;
            const std::string text = gf_pathFromXmlLine(line);
            if (text.empty() ||
                lf_containsAny(text, {"Lights Reborn", "Aerosoft Geneva Professional"})) {
                continue;
            }
            gf_log("      Simobjects found:" + text);
            lf_appendRootFolder(
                text, [&packageFolder] { return platform::pathFromUtf8(packageFolder); },
                rootFolders);
            continue;
        }
        // The check is skipped for the path line itself because of the continue above, so a path
        // line never arms the flag again.
        if (lf_containsAny(line, {"SimObjects", "SIMOBJECTS", "Simobjects", "simobjects"})) {
            pathLineNext = true;
        }
    }
}

void lf_readAddOnsCfg(std::vector<std::string>& rootFolders) {
    const fs::path path =
        platform::toNativePath(gf_getAppDataPath(), lf_simFilePath("add-ons.cfg"));
    gf_log(fmt::format("\nReading {} for AI add-on packages...", path.string()));
    std::vector<std::string> lines;
    if (!lf_readAddOnFile(path, lines)) {
        return;
    }
    const std::size_t before = rootFolders.size();
    std::vector<std::string> packages;
    // Required lines are dropped before the handler sees them. The handler only gathers package
    // paths; the add-on.xml files are read after the whole file has been cut into sections.
    lf_readCfgSections(lines, {"Package", "PACKAGE", "package"}, {"Required", "REQUIRED"},
                       [&packages](const std::string& line) {
                           const std::size_t equals = line.find('=');
                           if (!lf_hasPathKey(line) || equals == std::string::npos) {
                               return;
                           }
                           const std::string_view text = std::string_view(line).substr(equals + 1);
                           // The log shows the untrimmed value; the trimmed value is what gets
                           // stored.
                           gf_log(fmt::format("path found:{}", text));
                           packages.push_back(gf_trim(text));
                       });
    for (const std::string& package : packages) {
        lf_exploreAddonXml(package, rootFolders);
    }
    lf_logFound(before, rootFolders);
}

void lf_readSimObjectsCfg(std::vector<std::string>& rootFolders) {
    const fs::path path = platform::programDataPath(lf_simFilePath("simobjects.cfg"));
    gf_log(fmt::format("\nReading {} for AI add-on packages...", path.string()));
    std::vector<std::string> lines;
    if (!lf_readAddOnFile(path, lines)) {
        return;
    }
    const std::size_t before = rootFolders.size();
    // Dropping Title lines keeps a title that contains "Path" or "path" from being taken for the
    // Path key.
    lf_readCfgSections(
        lines, {"Entry", "ENTRY"}, {"Title", "Required"},
        [&rootFolders](const std::string& line) { lf_isAiAircraftPath(line, rootFolders); });
    lf_logFound(before, rootFolders);
}
