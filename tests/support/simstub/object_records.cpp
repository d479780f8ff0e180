#include "support/simstub/object_records.h"

#include "support/simstub/sim_stub.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace simstub {

namespace {

[[noreturn]] void lf_unreadable(std::string_view line) {
    throw std::runtime_error("simstub answer: cannot read the line: " + std::string(line));
}

// The whole text must be a number: "12x" and "" give nullopt, and from_chars accepts no leading
// blank or '+'.
template <class T> std::optional<T> lf_number(std::string_view text) {
    T v{};
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return v;
}

// The text at s[i] up to the next blank; i then stands after the blank.
std::string_view lf_word(std::string_view s, std::size_t& i) {
    // Without a further blank the word runs to the end; clamping i to the size makes later calls
    // yield empty words. From "c2 pipe open" at 0 it gives "c2" with i = 3.
    const std::size_t end = std::min(s.find(' ', i), s.size());
    const std::string_view word = s.substr(i, end - i);
    i = std::min(end + 1, s.size());
    return word;
}

// "c<n>" (with the given suffix) as n.
std::optional<int> lf_conn(std::string_view word, std::string_view suffix = {}) {
    // "c12" gives 12; with suffix ":" "c4:" gives 4; "c" alone is rejected by the size check.
    if (word.size() <= 1 + suffix.size() || word.front() != 'c' || !word.ends_with(suffix)) {
        return std::nullopt;
    }
    return lf_number<int>(word.substr(1, word.size() - 1 - suffix.size()));
}

// A text as the stand-in quotes it ("..." with \" \\ and \xNN) from s[i]; i then stands after
// the blank that follows it.
std::optional<std::string> lf_quoted(std::string_view s, std::size_t& i) {
    if (i >= s.size() || s[i] != '"') {
        return std::nullopt;
    }
    std::string out;
    for (++i; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            // Skips the closing quote and the blank after it.
            i = std::min(i + 2, s.size());
            return out;
        }
        if (c != '\\') {
            out += c;
        } else if (i + 1 < s.size() && (s[i + 1] == '"' || s[i + 1] == '\\')) {
            out += s[++i];
        } else if (i + 3 < s.size() && s[i + 1] == 'x') {
            unsigned byte = 0;
            auto [ptr, ec] = std::from_chars(s.data() + i + 2, s.data() + i + 4, byte, 16);
            if (ec != std::errc() || ptr != s.data() + i + 4) {
                return std::nullopt;
            }
            out += static_cast<char>(byte);
            i += 3;
        } else {
            return std::nullopt;
        }
    }
    // No closing quote before the end.
    return std::nullopt;
}

// name=value pairs from s[i] to the end; a value that starts with '"' is a quoted text.
// Stops before a pair whose name is stop.
std::optional<std::map<std::string, std::string, std::less<>>>
lf_pairs(std::string_view s, std::size_t& i, std::string_view stop = {}) {
    // std::less<> allows lookups by string_view and literal without building a std::string.
    std::map<std::string, std::string, std::less<>> out;
    while (i < s.size()) {
        const std::size_t eq = s.find('=', i);
        if (eq == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view name = s.substr(i, eq - i);
        // i stays at the start of that name, so the caller reads on from there.
        if (name == stop) {
            return out;
        }
        i = eq + 1;
        if (i < s.size() && s[i] == '"') {
            std::optional<std::string> text = lf_quoted(s, i);
            if (!text) {
                return std::nullopt;
            }
            // A repeated name keeps its last value.
            out[std::string(name)] = std::move(*text);
        } else {
            out[std::string(name)] = std::string(lf_word(s, i));
        }
    }
    return out;
}

// "c<id> <endpoint> open|closed name=\"...\"[ (<reason>)]"
std::optional<ConnectionInfo> lf_connection(std::string_view line) {
    std::size_t i = 0;
    ConnectionInfo c;
    const std::optional<int> id = lf_conn(lf_word(line, i));
    c.endpoint = std::string(lf_word(line, i));
    const std::string_view state = lf_word(line, i);
    // Also requires name= right after the state word.
    if (!id || (state != "open" && state != "closed") || line.substr(i, 5) != "name=") {
        return std::nullopt;
    }
    c.id = *id;
    c.open = state == "open";
    i += 5;
    std::optional<std::string> name = lf_quoted(line, i);
    if (!name) {
        return std::nullopt;
    }
    c.openName = std::move(*name);
    // An empty name counts as no Open received.
    c.gotOpen = !c.openName.empty();
    if (i < line.size()) {
        // Anything after the name must be one parenthesised reason, kept without its parentheses.
        if (line[i] != '(' || line.back() != ')') {
            return std::nullopt;
        }
        c.endReason = std::string(line.substr(i + 1, line.size() - i - 2));
    }
    return c;
}

// "removed by c<n> #<send id> at <time> (...)" or "went with c<n> at <time> (...)"
std::optional<ObjectEnd> lf_end(std::string_view s, std::size_t i) {
    // Three words are read before the kind is known; the third is the connection. "removed by c3
    // #17 at 12.5 (...)" gives removed, connection 3, send id 17, time 12.5; "went with c2 at 40
    // (...)" gives withConnection. The trailing parenthesis is ignored.
    ObjectEnd e;
    const std::string_view first = lf_word(s, i);
    const std::string_view second = lf_word(s, i);
    std::optional<int> conn = lf_conn(lf_word(s, i));
    if (first == "removed" && second == "by") {
        e.kind = EndKind::removed;
        const std::string_view sendId = lf_word(s, i);
        const std::optional<std::uint32_t> id =
            sendId.starts_with('#') ? lf_number<std::uint32_t>(sendId.substr(1)) : std::nullopt;
        if (!id) {
            return std::nullopt;
        }
        e.sendId = *id;
    } else if (first == "went" && second == "with") {
        e.kind = EndKind::withConnection;
    } else {
        return std::nullopt;
    }
    const bool at = lf_word(s, i) == "at";
    const std::optional<double> time = lf_number<double>(lf_word(s, i));
    if (!conn || !at || !time) {
        return std::nullopt;
    }
    e.conn = *conn;
    e.time = *time;
    return e;
}

// An object line: "object <id> <kind> name=value ..." or "object <id> ended title=... tail=...
// owner=c<n>: <end>". nullopt for the user and foreign aircraft; throws when unreadable.
std::optional<ObjectState> lf_object(std::string_view line) {
    // The caller has checked the "object " prefix.
    std::size_t i = 7; // "object "
    const std::optional<std::uint32_t> id = lf_number<std::uint32_t>(lf_word(line, i));
    const std::string_view kind = lf_word(line, i);
    if (!id) {
        lf_unreadable(line);
    }
    if (kind == "user" || kind == "foreign") {
        return std::nullopt;
    }
    const bool ended = kind == "ended";
    if (!ended && kind != "ai") {
        lf_unreadable(line);
    }
    // On an ended line the pairs stop at owner, whose value ends with ':' and is followed by the
    // end text, so it is read apart.
    const auto pairs = lf_pairs(line, i, ended ? "owner" : "");
    if (!pairs || !pairs->contains("title") || !pairs->contains("tail")) {
        lf_unreadable(line);
    }
    ObjectState o;
    o.id = *id;
    o.title = pairs->at("title");
    o.tail = pairs->at("tail");
    std::optional<int> owner;
    if (ended) {
        i += 6; // "owner="
        owner = lf_conn(lf_word(line, i), ":");
        o.end = lf_end(line, i);
        if (!o.end) {
            lf_unreadable(line);
        }
    } else {
        const auto written = pairs->find("positionWritten");
        owner = pairs->contains("owner") ? lf_conn(pairs->at("owner")) : std::nullopt;
        // positionWritten must be exactly "0" or "1".
        if (written == pairs->end() || (written->second != "0" && written->second != "1")) {
            lf_unreadable(line);
        }
        o.positionWritten = written->second == "1";
    }
    // A live object without owner=c<n> is unreadable too.
    if (!owner) {
        lf_unreadable(line);
    }
    o.owner = *owner;
    return o;
}

// The stand-in's own event lines of a connection ("c2 connected pipe", "c2 closed: <reason>")
// may come between the lines of its answer, as a connection comes or goes: they are no answer.
bool lf_isConnectionLine(std::string_view line) {
    const std::size_t blank = line.find(' ');
    // "c2 pipe open name=..." counts; "c2 connected pipe" and "c2 closed: ..." do not.
    if (blank == std::string_view::npos || !lf_conn(line.substr(0, blank))) {
        return false;
    }
    const std::string_view rest = line.substr(blank + 1);
    return !rest.starts_with("connected ") && !rest.starts_with("closed: ");
}

} // namespace

std::vector<ObjectState> ObjectRecords::createdBy(int conn) const {
    std::vector<ObjectState> out;
    std::copy_if(objects.begin(), objects.end(), std::back_inserter(out),
                 [&](const ObjectState& o) { return o.owner == conn; });
    return out;
}

ObjectRecords gf_objectRecords(const SimStub& stub) {
    ObjectRecords out;
    out.connections = stub.connections();
    for (const ConnectionInfo& c : out.connections) {
        std::vector<ObjectState> mine = stub.objectsCreatedBy(c.id);
        std::move(mine.begin(), mine.end(), std::back_inserter(out.objects));
    }
    // Each connection's list comes separately, so the merged list is sorted by id.
    std::sort(out.objects.begin(), out.objects.end(),
              [](const ObjectState& a, const ObjectState& b) { return a.id < b.id; });
    return out;
}

ObjectRecords gf_readObjectRecords(const std::vector<std::string>& lines) {
    std::map<int, ConnectionInfo> connections;
    // An object that ends while the program prints may show twice: its end stands.
    std::map<std::uint32_t, ObjectState> objects;
    for (const std::string& line : lines) {
        if (line.starts_with("object ")) {
            if (std::optional<ObjectState> o = lf_object(line)) {
                const std::uint32_t id = o->id;
                // An ended record always replaces; a live one never replaces: live then ended
                // keeps ended, and ended then live keeps ended too.
                if (o->end || !objects.contains(id)) {
                    objects[id] = std::move(*o);
                }
            }
        } else if (lf_isConnectionLine(line)) {
            std::optional<ConnectionInfo> c = lf_connection(line);
            if (!c) {
                lf_unreadable(line);
            }
            // A later line for the same connection id replaces the earlier one.
            connections[c->id] = std::move(*c);
        }
    }
    ObjectRecords out;
    // std::map iterates in ascending key, which gives both lists their id order.
    for (auto& [id, c] : connections) {
        out.connections.push_back(std::move(c));
    }
    for (auto& [id, o] : objects) {
        out.objects.push_back(std::move(o));
    }
    return out;
}

} // namespace simstub
