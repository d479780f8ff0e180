/*
 * Finds the settings for a SimConnect connection and opens it. The SimConnect.cfg section for the
 * config index is read from each source folder in order, and each later file overrides the fields
 * it sets; the simulator's registry ports fill in TCP ports. lf_scOpenConnection then tries the
 * configured transport through the Connector. When the target is local, it falls back from the
 * pipe to IPv6 loopback, then to IPv4 loopback, and last to the default local pipe.
 */
#include "simlink/client/simconnect_config.h"

#include "core/clock.h"
#include "core/text_file.h"
#include "platform/known_folders.h"
#include "platform/pipe_path.h"
#include "platform/reg_exception.h"
#include "platform/reg_key.h"
#include "platform/utf8_path.h"
#include "platform/utf_conversion.h"
#include "simlink/client/simconnect_globals.h"

#include <algorithm>
#include <charconv>
#include <fmt/format.h>
#include <limits>
#include <system_error>

namespace sc {

namespace {

constexpr std::string_view kConfigFileName = "SimConnect.cfg";
constexpr std::u16string_view kSimulatorKey = u"SOFTWARE\\Lockheed Martin\\Prepar3D v5";

// Trims only spaces and tabs; an all-blank line gives an empty view.
std::string_view lf_trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Case folding covers ASCII only: any character outside A to Z must match exactly.
bool lf_equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

// Strips one pair of matching quotes: 'abc' gives abc, while "abc' is returned unchanged.
std::string_view lf_unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// A decimal integer as the whole value; anything else counts 0.
template <class Int> Int lf_decimal(std::string_view text) {
    Int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars accepts no leading '+' or blanks, so "+5", "12x" and a number too big for Int all
    // give 0.
    if (error != std::errc() || end != text.data() + text.size()) {
        return 0;
    }
    return value;
}

// The section of the file in the folder; nothing when the file is missing, unreadable or has
// no such section. A missing file is not even opened, so nothing is logged for it.
std::optional<IniSection> lf_fileSection(const std::filesystem::path& folder,
                                         std::string_view section) {
    // An empty path, such as a failed current_path gives, is skipped rather than read as relative
    // to the working folder.
    if (folder.empty()) {
        return std::nullopt;
    }
    const std::filesystem::path path = folder / platform::pathFromUtf8(kConfigFileName);
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::vector<std::string> lines;
    if (!gf_readExtTextFileToStringVector(path, lines)) {
        return std::nullopt;
    }
    return gf_readIniSection(lines, section);
}

// The socket is moved out only on success, so a failed attempt leaves the connection unchanged.
bool lf_succeeded(platform::ConnectResult& attempt, bool pipe, Connection& connection) {
    if (!attempt.result.ok()) {
        return false;
    }
    connection.socket = std::move(attempt.socket);
    connection.pipe = pipe;
    return true;
}

} // namespace

// Linear search: the first entry whose name matches without regard to case wins.
const std::string* IniSection::find(std::string_view key) const {
    for (const auto& [name, value] : entries_) {
        if (lf_equalsNoCase(name, key)) {
            return &value;
        }
    }
    return nullptr;
}

void IniSection::add(std::string key, std::string value) {
    // A repeated key keeps its first value, and later duplicates in the section are dropped.
    if (find(key) == nullptr) {
        entries_.emplace_back(std::move(key), std::move(value));
    }
}

std::optional<IniSection> gf_readIniSection(const std::vector<std::string>& lines,
                                            std::string_view section) {
    std::optional<IniSection> found;
    bool inSection = false;
    for (const std::string& line : lines) {
        const std::string_view text = lf_trim(line);
        // Blank lines and lines starting with ';' are skipped. A '[' line without ']' is skipped
        // too and does not end the current section.
        if (text.empty() || text.front() == ';') {
            continue;
        }
        if (text.front() == '[') {
            const std::size_t close = text.find(']');
            if (close == std::string_view::npos) {
                continue;
            }
            // Text after ']' is ignored, so "[ SimConnect ] x" names SimConnect.
            const std::string_view name = lf_trim(text.substr(1, close - 1));
            // A repeated section is ignored as a whole.
            inSection = !found && lf_equalsNoCase(name, section);
            if (inSection) {
                found.emplace();
            }
            continue;
        }
        if (!inSection) {
            continue;
        }
        // Lines without '=' or with an empty key are skipped. "Port = '500'" is stored as Port
        // with the value 500, after trimming and unquoting.
        const std::size_t equals = text.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const std::string_view key = lf_trim(text.substr(0, equals));
        if (key.empty()) {
            continue;
        }
        found->add(std::string(key), std::string(lf_unquote(lf_trim(text.substr(equals + 1)))));
    }
    // nullopt when no header matched. A matched header with no entries gives an empty section.
    return found;
}

// Any failure gives an empty string: a key that does not open, a value longer than
// kMaxRegistryPortLength, or a thrown exception. The connection code treats an empty string as no
// port.
std::string lf_scRegistryPort(std::uint32_t protocol) {
    const std::u16string_view valueName =
        protocol == kProtocolIPv6 ? u"SimConnect_Port_IPv6" : u"SimConnect_Port_IPv4";
    try {
        winreg::RegKey key;
        if (key.open(winreg::HKEY_CURRENT_USER, kSimulatorKey) != 0) {
            return {};
        }
        std::string port = win32::Utf16ToUtf8(key.getStringValue(valueName));
        if (port.size() > kMaxRegistryPortLength) {
            return {};
        }
        return port;
    } catch (const std::exception&) {
        return {};
    }
}

// Folders are read in this order, so a file in the current folder overrides the two documents
// folders. On error, current_path gives an empty path, which lf_fileSection skips.
ConfigSources gf_productionConfigSources() {
    ConfigSources sources;
    sources.folders[0] = platform::publicDocumentsFolder();
    sources.folders[1] = platform::documentsFolder();
    std::error_code error;
    sources.folders[2] = std::filesystem::current_path(error);
    sources.registryPort = lf_scRegistryPort;
    return sources;
}

// Index 0 gives "SimConnect"; index 3 gives "SimConnect.3".
std::string lf_scSectionName(std::uint32_t configIndex) {
    return configIndex == 0 ? std::string("SimConnect") : fmt::format("SimConnect.{}", configIndex);
}

bool lf_scHasConfigSection(const ConfigSources& sources, std::string_view section) {
    return std::any_of(sources.folders.begin(), sources.folders.end(),
                       [&](const std::filesystem::path& folder) {
                           return lf_fileSection(folder, section).has_value();
                       });
}

void lf_scApplySection(const IniSection& section, const ConfigSources& sources,
                       SimConnectConfig& config) {
    // Any Protocol value other than IPv4 or IPv6 (compared without case) selects the pipe.
    if (const std::string* protocol = section.find("Protocol")) {
        if (lf_equalsNoCase(*protocol, "IPv4")) {
            config.protocol = kProtocolIPv4;
        } else if (lf_equalsNoCase(*protocol, "IPv6")) {
            config.protocol = kProtocolIPv6;
        } else {
            config.protocol = kProtocolPipe;
        }
        // With a TCP protocol, a port that is already set is replaced by the registry's port for
        // that protocol, or by an empty string when there is no registry source. A Port key in
        // this section still wins, because it is applied later.
        if (config.protocol != kProtocolPipe && !config.port.empty()) {
            config.port = sources.registryPort ? sources.registryPort(config.protocol) : "";
        }
    }
    if (const std::string* address = section.find("Address")) {
        // Cut to the first kMaxAddressLength bytes, with no error.
        config.address = address->substr(0, kMaxAddressLength);
    }
    if (const std::string* port = section.find("Port")) {
        config.port = *port;
    }
    if (const std::string* size = section.find("MaxReceiveSize")) {
        // Can only raise the limit: 0, unparsable text or a smaller value leaves it unchanged.
        const std::uint32_t value = lf_decimal<std::uint32_t>(*size);
        if (value > config.maxReceiveSize) {
            config.maxReceiveSize = value;
        }
    }
    if (const std::string* nagle = section.find("DisableNagle")) {
        // Any non-zero integer sets disableNagle; "0" or unparsable text clears it.
        config.disableNagle = lf_decimal<std::int64_t>(*nagle) != 0;
    }
}

void lf_scReadConfig(const ConfigSources& sources, std::string_view section,
                     SimConnectConfig& config) {
    // When several folders have the section, they apply in folder order, and each overrides only
    // the keys it contains.
    for (const std::filesystem::path& folder : sources.folders) {
        if (const std::optional<IniSection> found = lf_fileSection(folder, section)) {
            lf_scApplySection(*found, sources, config);
        }
    }
}

SocketConnector::SocketConnector(std::chrono::milliseconds tcpBound,
                                 std::chrono::milliseconds busyPipeWait)
    : tcpBound_(tcpBound), busyPipeWait_(busyPipeWait) {}

platform::ConnectResult SocketConnector::connectPipe(const std::string& server,
                                                     const std::string& pipeName) {
    ksb::Clock& clock = ksb::gf_clock();
    // Only a busy pipe is retried, every 50 ms until busyPipeWait_ has passed. The last sleep
    // shrinks to the time left, and the final busy result is returned.
    const ksb::Clock::SteadyTime deadline = clock.steadyNow() + busyPipeWait_;
    while (true) {
        platform::ConnectResult attempt = platform::connectPipe(server, pipeName);
        if (attempt.result.kind != platform::SocketErrorKind::busy) {
            return attempt;
        }
        const ksb::Clock::SteadyTime now = clock.steadyNow();
        if (now >= deadline) {
            return attempt;
        }
        ksb::gf_sleepFor(std::min<ksb::Clock::SteadyTime::duration>(std::chrono::milliseconds(50),
                                                                    deadline - now));
    }
}

platform::ConnectResult SocketConnector::connectTcp(const std::string& host,
                                                    const std::string& port,
                                                    platform::AddressFamily family) {
    // The same tcpBound_ is passed to every TCP attempt.
    return platform::connectTcp(host, port, family, tcpBound_);
}

ScResult lf_scOpenConnection(std::uint32_t configIndex, const ConfigSources& sources,
                             Connector& connector, Connection& connection) {
    SimConnectConfig config;
    // The defaults index reads no file. Index 0 reads the plain section if present and otherwise
    // connects with defaults. Any other index with no section in any folder fails with
    // kScInvalidArgument.
    if (configIndex != SIMCONNECT_OPEN_CONFIGINDEX_DEFAULTS) {
        const std::string section = lf_scSectionName(configIndex);
        if (configIndex != 0 && !lf_scHasConfigSection(sources, section)) {
            return kScInvalidArgument;
        }
        lf_scReadConfig(sources, section, config);
    }
    // The settings read are stored even when every attempt below fails.
    connection.config = config;
    const auto registryPort = [&](std::uint32_t protocol) {
        return sources.registryPort ? sources.registryPort(protocol) : std::string();
    };
    const std::string defaultPipe(platform::kSimConnectPipeName);
    std::string address = config.address;
    std::string port = config.port;

    // A pipe failure with an empty address or "." moves on to ::1 with the registry IPv6 port. Any
    // other address returns kScFail at its first failure.
    if (config.protocol == kProtocolPipe) {
        platform::ConnectResult attempt = connector.connectPipe(
            address.empty() ? std::string(".") : address, port.empty() ? defaultPipe : port);
        if (lf_succeeded(attempt, true, connection)) {
            return kScOk;
        }
        if (!address.empty() && address != ".") {
            return kScFail;
        }
        address = "::1";
        port = registryPort(kProtocolIPv6);
    }
    if (config.protocol != kProtocolIPv4) {
        // lf_scStartup runs before each TCP stage, whether or not a port is set.
        lf_scStartup();
        if (!port.empty()) {
            platform::ConnectResult attempt =
                connector.connectTcp(address, port, platform::AddressFamily::ipv6);
            if (lf_succeeded(attempt, false, connection)) {
                return kScOk;
            }
        }
        if (address != "::1") {
            return kScFail;
        }
        address = "127.0.0.1";
        port = registryPort(kProtocolIPv4);
    }
    lf_scStartup();
    if (!port.empty()) {
        platform::ConnectResult attempt =
            connector.connectTcp(address, port, platform::AddressFamily::ipv4);
        if (lf_succeeded(attempt, false, connection)) {
            return kScOk;
        }
    }
    if (address != "127.0.0.1") {
        return kScFail;
    }
    // Example: Protocol IPv4 with no Address keeps an empty address, so its failure returns
    // kScFail above and never reaches this last pipe attempt.
    platform::ConnectResult attempt = connector.connectPipe(".", defaultPipe);
    return lf_succeeded(attempt, true, connection) ? kScOk : kScFail;
}

} // namespace sc
