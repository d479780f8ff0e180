/*
 * Reads the parameters file into the parameter objects and keeps the file in step with them.
 * gf_readParameters holds the file mutex for the whole read and loads the file. When it parses,
 * each parameter takes its entry or its default, missing entries are appended, folder entries with
 * empty values are dropped, and the file is saved. When it does not parse, every parameter takes
 * its default, and a new file is saved only if the unreadable one was absent or could be kept as
 * .bak. Parameters come in six lists read in a fixed order; check boxes and edit fields are also
 * pushed to their controls. Files are loaded through gf_loadXmlFile and written through
 * gf_saveXmlDocument, which replaces the file atomically.
 */
#include "core/parameters_file.h"

#include "core/atomic_file.h"
#include "core/config_paths.h"
#include "core/controls.h"
#include "core/log.h"
#include "platform/file_copy.h"
#include "platform/file_read.h"
#include "platform/utf8_path.h"

#include <fmt/format.h>
#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

namespace {

template <class T> void lf_logValue(std::string_view name, const T& value) {
    gf_log(fmt::format("{}={}", name, value));
}

// A present entry sets the value from its "value" attribute (pugixml's as_bool reads a missing
// attribute as false), and a missing entry sets the default. The return value tells the caller
// whether to append an entry.
bool lf_readBoolParameter(BoolParameter& parameter, const pugi::xml_document& doc) {
    const pugi::xml_node node = gf_findParameterNode(doc, parameter.name());
    if (node) {
        parameter.setRaw(node.attribute("value").as_bool());
    } else {
        parameter.setRaw(parameter.defaultValue());
    }
    lf_logValue(parameter.name(), parameter.value());
    return static_cast<bool>(node);
}

// Values from the file are clamped to the parameter's range, while defaults are set raw. log is
// false only for the window-position read, which stays out of the log.
bool lf_readNumParameter(IntParameter& parameter, const pugi::xml_document& doc, bool log) {
    const pugi::xml_node node = gf_findParameterNode(doc, parameter.name());
    if (node) {
        // as_int saturates beyond the 32-bit range; the range of the parameter is ours to apply.
        parameter.setClamped(node.attribute("value").as_int());
    } else {
        parameter.setRaw(parameter.defaultValue());
    }
    if (log) {
        lf_logValue(parameter.name(), parameter.value());
    }
    return static_cast<bool>(node);
}

bool lf_readStringParameter(StringParameter& parameter, const pugi::xml_document& doc) {
    const pugi::xml_node node = gf_findParameterNode(doc, parameter.name());
    // A present entry without a "value" attribute gives an empty string, since that is as_string's
    // default.
    parameter.assign(node ? node.attribute("value").as_string() : parameter.defaultValue());
    lf_logValue(parameter.name(), parameter.value());
    return static_cast<bool>(node);
}

// Unlike other texts, a folder parameter is logged only when it is not empty.
bool lf_readFolderParameter(StringParameter& parameter, const pugi::xml_document& doc) {
    const pugi::xml_node node = gf_findParameterNode(doc, parameter.name());
    parameter.assign(node ? node.attribute("value").as_string() : parameter.defaultValue());
    const std::string value = parameter.value();
    if (!value.empty()) {
        lf_logValue(parameter.name(), value);
    }
    return static_cast<bool>(node);
}

// A list may hold a parameter that an earlier list already wrote; a new file holds it once.
bool lf_written(pugi::xml_node root, std::string_view name) {
    // This is checked before every append in lf_writeDefaults, so a parameter named in two lists
    // gets a single node, although it is reset and logged once for each list.
    return static_cast<bool>(
        root.find_child_by_attribute("parameter", "name", std::string(name).c_str()));
}

void lf_logInitFailure(std::string_view name, std::string_view value) {
    gf_log(fmt::format("{}adding init xml parameter {} with {} failed!", logPrefix, name, value));
}

void lf_addBoolParameterInit(BoolParameter& parameter, pugi::xml_node root) {
    parameter.setRaw(parameter.defaultValue());
    const bool value = parameter.value();
    // The append is tried only when no node exists yet; a failed append is logged and the value is
    // still logged after it.
    if (!lf_written(root, parameter.name()) &&
        !lf_appendBoolParameterNode(root, parameter.name(), value)) {
        lf_logInitFailure(parameter.name(), value ? "true" : "false");
    }
    lf_logValue(parameter.name(), value);
}

void lf_addNumParameterInit(IntParameter& parameter, pugi::xml_node root) {
    parameter.setRaw(parameter.defaultValue());
    const std::int32_t value = parameter.value();
    if (!lf_written(root, parameter.name()) &&
        !lf_appendNumParameterNode(root, parameter.name(), value)) {
        lf_logInitFailure(parameter.name(), fmt::format("{}", value));
    }
    lf_logValue(parameter.name(), value);
}

void lf_addStringParameterInit(StringParameter& parameter, pugi::xml_node root) {
    parameter.assign(parameter.defaultValue());
    const std::string value = parameter.value();
    if (!lf_written(root, parameter.name()) &&
        !lf_appendParameterNode(root, parameter.name(), value)) {
        lf_logInitFailure(parameter.name(), value);
    }
    lf_logValue(parameter.name(), value);
}

void lf_removeNode(pugi::xml_node node) {
    // Used on nodes found by name; on a null node the parent is null and nothing is removed.
    node.parent().remove_child(node);
}

// The caller holds the parameters-file mutex.
void lf_removeParameterLocked(const Parameter& parameter) {
    const fs::path path = gf_parametersFile();
    pugi::xml_document doc;
    if (!gf_loadXmlFile(doc, path)) {
        // Nothing was read, so there is nothing to remove and nothing to write back.
        return;
    }
    const pugi::xml_node node = gf_findParameterNode(doc, parameter.name());
    if (!node) {
        return;
    }
    lf_removeNode(node);
    gf_log("Parameter " + parameter.name() + " removed");
    if (!gf_saveXmlDocument(doc, path)) {
        gf_log("saving xml did not work?");
    }
}

// A file that exists but does not parse is the user's (often hand-edited) settings: it is copied
// aside before the defaults replace it. False when no copy could be made; the file must then
// stay as it is.
bool lf_keepUnreadableFile(const fs::path& path, const pugi::xml_parse_result& result) {
    std::error_code error;
    // A missing file, or a path that is not a regular file, needs no copy and returns true.
    if (result.status == pugi::status_file_not_found || !fs::is_regular_file(path, error)) {
        return true;
    }
    fs::path backup = path;
    backup += ".bak";
    // Failure is reported only through error, which is tested below.
    platform::copyFileReplacing(path, backup, error);
    const std::string pathText = platform::utf8FromPath(path);
    const std::string backupText = platform::utf8FromPath(backup);
    if (error) {
        gf_logLine(fmt::format("{} could not be read ({}), no copy could be kept as {} ({}), "
                               "the file is left as it is",
                               pathText, result.description(), backupText, error.message()));
        return false;
    }
    gf_logLine(fmt::format("{} could not be read ({}), kept as {}", pathText, result.description(),
                           backupText));
    return true;
}

// Every parameter takes its default and is logged, and check boxes and edit fields are shown on
// their controls. Folder parameters take their default without a node, so a new file holds none of
// them. With save false the parameters still change in memory, but the file on disk is left
// untouched.
void lf_writeDefaults(const ParameterLists& lists, const fs::path& path, bool save) {
    gf_log(platform::utf8FromPath(path) + " not found, default values taken:");
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("parameters");
    for (CheckBoxParameter* parameter : lists.first) {
        lf_addBoolParameterInit(*parameter, root);
    }
    for (CheckBoxParameter* parameter : lists.checkBoxes) {
        lf_addBoolParameterInit(*parameter, root);
        lf_setCheckBox(*parameter, parameter->value());
    }
    for (IntParameter* parameter : lists.numbers) {
        lf_addNumParameterInit(*parameter, root);
    }
    for (IntEditParameter* parameter : lists.intFields) {
        lf_addNumParameterInit(*parameter, root);
        lf_showIntParameter(*parameter);
    }
    for (StringParameter* parameter : lists.texts) {
        if (lf_isFolderParameter(parameter->name())) {
            parameter->assign(parameter->defaultValue());
        } else {
            lf_addStringParameterInit(*parameter, root);
        }
    }
    for (TextEditParameter* parameter : lists.textFields) {
        lf_addStringParameterInit(*parameter, root);
        lf_showTextParameter(*parameter);
    }
    if (save) {
        gf_saveXmlDocument(doc, path);
    }
}

// A file that parsed but has no "parameters" root is still read; every lookup misses, so every
// parameter takes its default, yet nothing is appended because root is null. The document is saved
// at the end in either case.
void lf_completeLoaded(pugi::xml_document& doc, const ParameterLists& lists, const fs::path& path) {
    gf_log(fmt::format("from \"{}\"", platform::utf8FromPath(path)));
    pugi::xml_node root = doc.child("parameters");
    const auto readBool = [&](CheckBoxParameter& parameter) {
        if (!lf_readBoolParameter(parameter, doc) && root) {
            lf_appendBoolParameterNode(root, parameter.name(), parameter.value());
        }
    };
    const auto readNumber = [&](IntParameter& parameter) {
        if (!lf_readNumParameter(parameter, doc, true) && root) {
            lf_appendNumParameterNode(root, parameter.name(), parameter.value());
        }
    };
    const auto readText = [&](StringParameter& parameter) {
        if (!lf_readStringParameter(parameter, doc) && root) {
            lf_appendParameterNode(root, parameter.name(), parameter.value());
        }
    };
    for (CheckBoxParameter* parameter : lists.first) {
        readBool(*parameter);
    }
    for (CheckBoxParameter* parameter : lists.checkBoxes) {
        readBool(*parameter);
        // The controls were made from the defaults; a later click must flip the loaded value.
        lf_setCheckBox(*parameter, parameter->value());
    }
    for (IntParameter* parameter : lists.numbers) {
        readNumber(*parameter);
    }
    for (IntEditParameter* parameter : lists.intFields) {
        readNumber(*parameter);
        lf_showIntParameter(*parameter);
    }
    for (StringParameter* parameter : lists.texts) {
        if (!lf_isFolderParameter(parameter->name())) {
            readText(*parameter);
            continue;
        }
        // A missing entry has nothing to remove.
        if (lf_readFolderParameter(*parameter, doc) && parameter->value().empty()) {
            lf_removeParameterLocked(*parameter);
            // Also from the loaded document, so that its save does not write the entry back.
            lf_removeNode(gf_findParameterNode(doc, parameter->name()));
        }
    }
    for (TextEditParameter* parameter : lists.textFields) {
        readText(*parameter);
        lf_showTextParameter(*parameter);
    }
    gf_saveXmlDocument(doc, path);
}

// An empty document and why the file gave none.
pugi::xml_parse_result lf_unreadXmlFile(pugi::xml_document& doc, pugi::xml_parse_status status) {
    // The status alone makes the result test false, as only status_ok counts as success.
    doc.reset();
    pugi::xml_parse_result result;
    result.status = status;
    return result;
}

} // namespace

ksb::RankedMutex& gf_parametersFileMutex() {
    static ksb::RankedMutex mutex(ksb::LockRank::parametersFile, "parameters file");
    return mutex;
}

std::string lf_parameterXPath(std::string_view name) {
    // The name is put into the expression unquoted; for the name "abc" this gives
    // /parameters/parameter[@name='abc'].
    return fmt::format("/parameters/parameter[@name='{}']", name);
}

pugi::xml_node gf_findParameterNode(const pugi::xml_document& doc, std::string_view name) {
    try {
        // select_node returns the first match in document order, so when entries are duplicated
        // the first one wins.
        return doc.select_node(lf_parameterXPath(name).c_str()).node();
    } catch (const pugi::xpath_exception& e) {
        // Only a name with a quote gets here; it cannot be in the file.
        gf_log(e.what());
        return {};
    }
}

// Any name that contains either text anywhere counts, not only a name equal to it.
bool lf_isFolderParameter(std::string_view name) {
    return name.find("lfolder") != std::string_view::npos ||
           name.find("afolder") != std::string_view::npos;
}

bool lf_appendParameterNode(pugi::xml_node root, std::string_view name, std::string_view value) {
    pugi::xml_node node = root.append_child("parameter");
    if (!node) {
        return false;
    }
    pugi::xml_attribute nameAttribute = node.append_attribute("name");
    pugi::xml_attribute valueAttribute = node.append_attribute("value");
    // False when a node or either attribute could not be added or set.
    return nameAttribute && valueAttribute && nameAttribute.set_value(std::string(name).c_str()) &&
           valueAttribute.set_value(std::string(value).c_str());
}

bool lf_appendBoolParameterNode(pugi::xml_node root, std::string_view name, bool value) {
    return lf_appendParameterNode(root, name, value ? "true" : "false");
}

bool lf_appendNumParameterNode(pugi::xml_node root, std::string_view name, std::int32_t value) {
    return lf_appendParameterNode(root, name, fmt::format("{}", value));
}

// A path that exists but is not a regular file gives io_error. A read that fails gives io_error
// when the path exists and file_not_found otherwise, and lf_keepUnreadableFile skips the .bak copy
// only for file_not_found. load_buffer copies the bytes, so the local string may go out of scope.
pugi::xml_parse_result gf_loadXmlFile(pugi::xml_document& doc, const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        // A folder is no file, on both systems (Linux would open it and read nothing).
        return lf_unreadXmlFile(doc, pugi::status_io_error);
    }
    // Read with the platform's sharing, so that a save replacing the file meanwhile succeeds.
    std::string bytes;
    if (!platform::readWholeFile(path, bytes, error)) {
        return lf_unreadXmlFile(doc, fs::exists(path, error) ? pugi::status_io_error
                                                             : pugi::status_file_not_found);
    }
    return doc.load_buffer(bytes.data(), bytes.size());
}

bool gf_saveXmlDocument(const pugi::xml_document& doc, const fs::path& path) {
    // An exception from the replacement or from the writer counts as a failed save, and both
    // outcomes are logged. The callers in this file ignore the result beyond that log line.
    bool saved = false;
    try {
        saved = gf_replaceFileAtomically(path, [&doc](std::ostream& out) { doc.save(out); });
    } catch (const std::exception&) {
        saved = false;
    }
    if (saved) {
        gf_log(fmt::format("\"{}\" saved", platform::utf8FromPath(path)));
    } else {
        gf_log(fmt::format("could not save to \"{}\"", platform::utf8FromPath(path)));
    }
    return saved;
}

void gf_readParameters(const ParameterLists& lists) {
    // The lock is held across loading, completing and saving, so that a single save in
    // parameter_saves.cpp cannot interleave with this read.
    std::lock_guard lock(gf_parametersFileMutex());
    gf_log(gf_bannerLine(70, 0, true, false, "parameters"));
    const fs::path path = gf_parametersFile();
    pugi::xml_document doc;
    const pugi::xml_parse_result result = gf_loadXmlFile(doc, path);
    if (result) {
        lf_completeLoaded(doc, lists, path);
    } else {
        // False only when an unreadable file could not be copied aside; the defaults still go into
        // memory, but the file is left as it was.
        const bool overwrite = lf_keepUnreadableFile(path, result);
        lf_writeDefaults(lists, path, overwrite);
    }
    gf_log(gf_bannerLine(70, 10, false, true, ""));
}

// Reads only the window position, without logging it. When the file cannot be read this returns
// false and leaves both values as they were; when it can be read, a missing entry sets that
// value's default.
bool gf_readWindowPosition() {
    std::lock_guard lock(gf_parametersFileMutex());
    pugi::xml_document doc;
    if (!gf_loadXmlFile(doc, gf_parametersFile())) {
        return false;
    }
    lf_readNumParameter(MAIN_WINDOW_X, doc, false);
    lf_readNumParameter(MAIN_WINDOW_Y, doc, false);
    return true;
}

void gf_removeParameter(const Parameter& parameter) {
    // Takes the file mutex that lf_removeParameterLocked expects its caller to hold.
    std::lock_guard lock(gf_parametersFileMutex());
    lf_removeParameterLocked(parameter);
}
