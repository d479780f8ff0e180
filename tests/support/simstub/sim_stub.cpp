/*
 * Runs a simulated server for tests: the constructor seeds the object table with the user object
 * under key 1 and the scenario's foreign aircraft, and start opens the listeners and starts one
 * accept thread per listener, plus a clock thread when the clock is real. Each accepted connection
 * gets its own thread that cuts length-prefixed packets out of the stream and hands each to
 * handlePacket. Replies are collected in an OutList while the main mutex is held and written by
 * deliver/drain after it is released. Impl::mutex guards connections, objects and logs, sinkMutex
 * guards the line sink, joinMutex serialises thread joins, and each connection's sendMutex
 * serialises its writes; stop wakes and joins every thread.
 */
#include "support/simstub/sim_stub.h"

#include "support/simstub/sim_stub_impl.h"
#include "support/simstub/wire.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <fstream>

namespace simstub {

namespace {

using Lines = std::vector<std::pair<std::string, bool>>;

// Starts from old when given, so fields not set here keep their values. Angles arrive in degrees
// and are stored in radians, e.g. heading 90 becomes π/2. The tail is copied from the ATC id.
ObjectState lf_userObject(const UserState& u, const ObjectState* old) {
    ObjectState o = old ? *old : ObjectState{};
    o.id = 1;
    o.kind = ObjectKind::user;
    o.latitude = u.latitude;
    o.longitude = u.longitude;
    o.altitude = u.altitude;
    o.pitch = u.pitch * M_PI / 180.0;
    o.bank = u.bank * M_PI / 180.0;
    o.heading = u.heading * M_PI / 180.0;
    o.verticalSpeed = u.verticalSpeed;
    o.airspeed = u.airspeed;
    o.groundSpeed = u.groundSpeed;
    o.onGround = u.onGround;
    o.title = u.title;
    o.model = u.model;
    o.atcId = u.atcId;
    o.tail = u.atcId;
    o.lights = u.lights;
    return o;
}

} // namespace

// frameRate falls back to frameHz when the scenario gives none. Foreign aircraft take ids from
// nextObjectId and sit agl above ground elevation, e.g. elevation 100 and agl 50 give altitude
// 150.
SimStub::SimStub(Scenario scenario) : impl_(std::make_unique<Impl>(std::move(scenario))) {
    Impl& m = *impl_;
    m.frameHz = m.scenario.frameHz;
    m.frameRate = m.scenario.frameRate.value_or(m.scenario.frameHz);
    m.flightRunning = m.scenario.flightRunning;
    m.openAnswer = m.scenario.open;
    m.objects[1] = lf_userObject(m.scenario.user, nullptr);
    for (const ForeignAircraft& f : m.scenario.foreign) {
        ObjectState o;
        o.id = m.nextObjectId++;
        o.kind = ObjectKind::foreign;
        o.atcId = f.atcId;
        o.tail = f.atcId;
        o.title = f.title;
        o.latitude = f.position.latitude;
        o.longitude = f.position.longitude;
        o.altitude = m.scenario.groundElevation + f.agl;
        m.objects[o.id] = o;
    }
}

// Joins every thread before impl_ is destroyed, because those threads hold references into it.
SimStub::~SimStub() {
    stop();
}

void SimStub::setLineSink(LineSink sink) {
    std::lock_guard lock(impl_->sinkMutex);
    impl_->sink = std::move(sink);
}

// A second call does nothing. openEndpoints runs before started is set, so if it throws, no thread
// is running and start may be tried again.
void SimStub::start() {
    Impl& m = *impl_;
    if (m.started) {
        return;
    }
    m.openEndpoints();
    m.started = true;
    m.realStart = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < m.listeners.size(); ++i) {
        m.acceptors.emplace_back([&m, i] { m.acceptLoop(i); });
    }
    if (m.scenario.clock == ClockMode::real) {
        m.clockThread = std::thread([&m] { m.clockLoop(); });
    }
}

// The IPv6 listener is optional: a null result leaves ipv6 unassigned. On any failure the
// listeners opened so far are closed and the ports cleared before rethrowing, so no half-open
// state remains.
void SimStub::Impl::openEndpoints() {
    try {
        listeners.emplace_back(gf_listenIpv4(scenario.port), "ipv4");
        ipv4 = listeners.back().first->port;
        if (scenario.ipv6) {
            if (std::unique_ptr<ListenEndpoint> v6 = gf_listenIpv6(scenario.port)) {
                ipv6 = v6->port;
                listeners.emplace_back(std::move(v6), "ipv6");
            }
        }
        if (scenario.pipe) {
            listeners.emplace_back(gf_listenPipe(scenario.pipeDir, scenario.pipeName), "pipe");
            pipe = listeners.back().first->path;
        }
    } catch (...) {
        listeners.clear();
        ipv4 = ipv6 = 0;
        pipe.clear();
        throw;
    }
}

// The exchange lets only the first caller go on. clockWake is notified under the mutex so the
// clock thread cannot miss it between testing its predicate and waiting. The clock and accept
// threads are joined first, so no new connection can appear. Connection threads are joined outside
// the mutex because their last step, connectionEnded, takes it.
void SimStub::stop() {
    Impl& m = *impl_;
    if (!m.started || m.stopping.exchange(true)) {
        return;
    }
    m.stopWake.notify();
    {
        std::lock_guard lock(m.mutex);
        m.clockWake.notify_all();
    }
    if (m.clockThread.joinable()) {
        m.clockThread.join();
    }
    for (std::thread& t : m.acceptors) {
        t.join();
    }
    m.acceptors.clear();
    m.listeners.clear();
    std::vector<ConnPtr> all;
    {
        std::lock_guard lock(m.mutex);
        for (auto& [id, c] : m.conns) {
            all.push_back(c);
        }
    }
    for (const ConnPtr& c : all) {
        c->wake.notify();
        std::lock_guard join(m.joinMutex);
        if (c->thread.joinable()) {
            c->thread.join();
        }
    }
}

// accept returns after at most 250 ms or when stopWake fires. stopping is tested again after it
// returns, so a client accepted during shutdown is dropped without being registered.
void SimStub::Impl::acceptLoop(std::size_t index) {
    ListenEndpoint& listener = *listeners[index].first;
    const std::string endpoint = listeners[index].second;
    while (!stopping) {
        std::unique_ptr<ClientStream> stream =
            listener.accept(stopWake, std::chrono::milliseconds(250));
        if (stopping) {
            break;
        }
        if (!stream) {
            continue;
        }
        auto conn = std::make_shared<Conn>();
        conn->stream = std::move(stream);
        conn->endpoint = endpoint;
        Lines lines;
        {
            // The id is taken and the connection registered under the mutex, so ids stay unique
            // across the accept threads.
            std::lock_guard lock(mutex);
            conn->id = nextConnId++;
            conns[conn->id] = conn;
            lines.emplace_back(fmt::format("c{} connected {}", conn->id, endpoint), false);
            touchLocked();
        }
        emit(lines);
        {
            // Reap the threads of connections that ended, so that a long demo does not pile
            // them up.
            std::lock_guard join(joinMutex);
            // The lock order is joinMutex then mutex. Joining here cannot block for long, because
            // finished is set only after connectionEnded, the thread's last use of the mutex.
            std::lock_guard lock(mutex);
            for (auto& [id, c] : conns) {
                if (c->finished && c->thread.joinable()) {
                    c->thread.join();
                }
            }
            // The client connected before now, so it wrote nothing before it.
            conn->writtenAfter = std::chrono::system_clock::now();
            conn->thread = std::thread([this, conn] { connLoop(conn); });
        }
    }
}

// Each packet starts with a 4-byte size that counts the whole packet. For example, with 30 bytes
// buffered and a first size of 20, that packet is handled and pos becomes 20. If the next size is
// 24, only 10 bytes remain, so the loop waits for more. The loop ends on stop, on a close request,
// on a stream end reason or on an unframable size.
void SimStub::Impl::connLoop(const ConnPtr& conn) {
    std::string buffer;
    std::size_t pos = 0;
    std::string reason;
    char chunk[65536];
    while (reason.empty()) {
        if (stopping) {
            reason = "stopped";
            break;
        }
        if (conn->closeRequest != 0) {
            std::lock_guard lock(mutex);
            reason = conn->requestedReason;
            break;
        }
        const auto readStart = std::chrono::system_clock::now();
        const ReadResult got = conn->stream->read(chunk, sizeof chunk, conn->wake, stopWake,
                                                  std::chrono::milliseconds(250));
        // Clears any pending wake so that one notify does not cut short every later read.
        conn->wake.drain();
        if (!got.end.empty()) {
            reason = got.end;
            break;
        }
        buffer.append(chunk, got.count);
        // Parsing stops as soon as a close is requested, so no packet is acted on after it.
        while (buffer.size() - pos >= 4 && conn->closeRequest == 0) {
            const std::uint32_t size = gf_readU32(buffer, pos);
            if (size < kHeaderSize || size > kMaxPacketSize) {
                unframable(conn, std::string_view(buffer).substr(pos), size);
                reason = "unframable size";
                break;
            }
            if (buffer.size() - pos < size) {
                break;
            }
            handlePacket(conn, std::string_view(buffer).substr(pos, size));
            pos += size;
        }
        // Drops the consumed bytes and keeps a partial packet for the next read.
        buffer.erase(0, pos);
        pos = 0;
        // The packets above kept the bound of the reads before; once nothing is left waiting,
        // whatever comes next was written after this read began.
        if (got.drained && buffer.empty()) {
            conn->writtenAfter = readStart;
        }
    }
    {
        // The stream is closed under sendMutex so that drain never writes to it mid-close.
        // Afterwards drain sees a null stream and skips. A reset close is passed through as true.
        std::lock_guard send(conn->sendMutex);
        conn->stream->close(conn->closeRequest == static_cast<int>(CloseKind::reset));
        conn->stream.reset();
    }
    connectionEnded(conn, reason);
    // Set last, so the reaping in acceptLoop joins only threads that no longer need the mutex.
    conn->finished = true;
}

// The first request wins, and a connection that has already ended is ignored. The notify cuts
// short the connection thread's read so that it sees the request.
void SimStub::Impl::requestClose(const ConnPtr& conn, CloseKind kind, const std::string& reason) {
    {
        std::lock_guard lock(mutex);
        if (conn->closeRequest != 0 || !conn->open) {
            return;
        }
        conn->requestedReason = reason;
        conn->closeRequest = static_cast<int>(kind);
    }
    conn->wake.notify();
}

// An unknown id returns at once. Otherwise waits at most 5 seconds for connectionEnded to mark the
// connection closed.
void SimStub::Impl::closeAndWait(int connId, CloseKind kind, const std::string& reason) {
    ConnPtr conn;
    {
        std::lock_guard lock(mutex);
        auto it = conns.find(connId);
        if (it == conns.end()) {
            return;
        }
        conn = it->second;
    }
    requestClose(conn, kind, reason);
    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(5), [&] { return !conn->open; });
}

// Owned AI objects are collected first because deleteObjectLocked erases from objects. They end
// with the kind withConnection, so they are kept among the ended objects. The ObjectRemoved
// broadcast skips this connection.
void SimStub::Impl::connectionEnded(const ConnPtr& conn, const std::string& reason) {
    OutList out(stopping);
    Lines lines;
    {
        std::lock_guard lock(mutex);
        conn->open = false;
        conn->endReason = reason;
        conn->periodic.clear();
        lines.emplace_back(fmt::format("c{} closed: {}", conn->id, reason), false);
        std::vector<std::uint32_t> owned;
        for (const auto& [id, o] : objects) {
            if (o.kind == ObjectKind::ai && o.owner == conn->id) {
                owned.push_back(id);
            }
        }
        const ObjectEnd end{EndKind::withConnection, conn->id, 0, nowLocked(),
                            std::chrono::system_clock::now()};
        for (std::uint32_t id : owned) {
            deleteObjectLocked(id, out, conn.get(), end);
        }
        touchLocked();
    }
    emit(lines);
    deliver(out);
}

// The sink is called under sinkMutex, so lines from different threads never interleave inside one
// call. The list is cleared for reuse.
void SimStub::Impl::emit(Lines& lines) {
    std::lock_guard lock(sinkMutex);
    if (sink) {
        for (const auto& [line, verbose] : lines) {
            sink(line, verbose);
        }
    }
    lines.clear();
}

// One drain per connection is enough because drain empties the whole outbox, so duplicate
// connections in the list are skipped.
void SimStub::Impl::deliver(OutList& out) {
    std::vector<ConnPtr> done;
    for (const ConnPtr& c : out.conns()) {
        if (std::find(done.begin(), done.end(), c) == done.end()) {
            drain(c);
            done.push_back(c);
        }
    }
    out.clear();
}

void SimStub::Impl::drain(const ConnPtr& c) {
    // Whoever holds the send mutex writes everything queued so far, so a producer that gets it
    // after another finds its own messages written.
    std::lock_guard send(c->sendMutex);
    for (;;) {
        Conn::Queued q;
        {
            std::lock_guard lock(c->outboxMutex);
            if (c->outbox.empty()) {
                return;
            }
            q = std::move(c->outbox.front());
            c->outbox.pop_front();
        }
        // Messages queued for a closing or closed connection are still popped but never written.
        if (!c->stream || c->closeRequest != 0) {
            continue;
        }
        const std::string_view bytes = q.message.bytes;
        std::size_t from = 0;
        std::string failure;
        // splitAt writes the message in pieces. For example, a 100-byte message with splitAt {40}
        // sends bytes 0–40 and then 40–100. Cuts past the end are clamped, and cuts not beyond the
        // previous one are skipped.
        std::vector<std::size_t> cuts = q.splitAt;
        cuts.push_back(bytes.size());
        for (std::size_t cut : cuts) {
            cut = std::min(cut, bytes.size());
            if (cut <= from) {
                continue;
            }
            failure = c->stream->sendAll(bytes.substr(from, cut - from), scenario.sendTimeout);
            if (!failure.empty()) {
                break;
            }
            from = cut;
        }
        // A failed send asks to close the connection, and the check above then drops whatever is
        // still queued.
        if (!failure.empty()) {
            requestClose(c, CloseKind::failed, failure);
            continue;
        }
        Lines lines;
        {
            // Only messages that were fully written are recorded, with the current clock time, and
            // sentLog is trimmed to packetLimit.
            std::lock_guard lock(mutex);
            MessageRecord r;
            r.conn = c->id;
            r.id = q.message.id;
            r.name = q.message.name;
            r.time = nowLocked();
            r.fields = std::move(q.message.fields);
            r.raw = std::move(q.message.bytes);
            const std::string fields = r.fields.format();
            lines.emplace_back(
                fmt::format("-> c{} {}{}{}", r.conn, r.name, fields.empty() ? "" : " ", fields),
                q.verbose);
            sentLog.push_back(std::move(r));
            trimLocked(sentLog, scenario.packetLimit);
            touchLocked();
        }
        emit(lines);
    }
}

// In real mode, elapsed steady time is scaled by timeScale, e.g. 3 s real at scale 2 gives 6.
double SimStub::Impl::nowLocked() const {
    if (scenario.clock == ClockMode::manual) {
        return manualNow;
    }
    const std::chrono::duration<double> real = std::chrono::steady_clock::now() - realStart;
    return real.count() * scenario.timeScale;
}

// The thread holds the mutex except while waiting and while delivering. toReal inverts nowLocked:
// time 6 at scale 2 maps to realStart plus 3 s. It wakes at the earliest of the next whole second,
// the next frame (unless frames are paused or frameHz is 0) and the first delayed action.
void SimStub::Impl::clockLoop() {
    using Clock = std::chrono::steady_clock;
    auto toReal = [&](double standIn) {
        return realStart + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(standIn / scenario.timeScale));
    };
    Clock::time_point nextFrame = realStart;
    double nextSecond = 1.0;
    std::unique_lock lock(mutex);
    while (!stopping) {
        Clock::time_point due = toReal(nextSecond);
        if (!framesPaused && frameHz > 0.0) {
            due = std::min(due, nextFrame);
        }
        if (!delayed.empty()) {
            due = std::min(due, toReal(delayed.begin()->first.first));
        }
        // clockKick lets scheduleLocked wake the thread so that a newly scheduled earlier deadline
        // is taken into account.
        clockWake.wait_until(lock, due, [&] { return stopping || clockKick; });
        clockKick = false;
        if (stopping) {
            break;
        }
        OutList out(stopping);
        const Clock::time_point realNow = Clock::now();
        const double standInNow = nowLocked();
        // delayed is ordered by (time, sequence), so actions due at the same time run in the order
        // they were scheduled.
        while (!delayed.empty() && delayed.begin()->first.first <= standInNow) {
            Delayed action = delayed.begin()->second;
            delayed.erase(delayed.begin());
            runDelayedLocked(action, out);
        }
        if (standInNow >= nextSecond) {
            periodicAnswersLocked(out);
            // Jumps to the next whole second, so missed seconds give one round of answers rather
            // than a burst, e.g. 4.7 becomes 5.
            nextSecond = std::floor(standInNow) + 1.0;
        }
        // The period is recomputed from frameHz each time. While frames are paused nextFrame keeps
        // advancing, so resuming does not replay the missed frames.
        if (frameHz > 0.0 && realNow >= nextFrame) {
            const auto period = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(1.0 / frameHz));
            if (!framesPaused) {
                framesLocked(out);
            }
            nextFrame += period;
            if (nextFrame < realNow) {
                nextFrame = realNow + period; // fell behind: no burst of frames
            }
        }
        if (!out.conns().empty()) {
            touchLocked();
            // Unlocked while delivering because drain takes the mutex to record each message it
            // sends.
            lock.unlock();
            deliver(out);
            lock.lock();
        }
    }
}

// --- endpoints ---

std::uint16_t SimStub::ipv4Port() const {
    return impl_->ipv4;
}

std::uint16_t SimStub::ipv6Port() const {
    return impl_->ipv6;
}

std::filesystem::path SimStub::pipePath() const {
    return impl_->pipe;
}

void SimStub::writeClientConfig(const std::filesystem::path& folder) const {
    writeClientConfigFile(folder / "SimConnect.cfg");
}

// Overwrites the file with an IPv4 loopback address and the IPv4 port. The stream state is checked
// after writing, so a failed open or a failed write both throw.
void SimStub::writeClientConfigFile(const std::filesystem::path& file) const {
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path());
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "[SimConnect]\nProtocol=IPv4\nAddress=127.0.0.1\nPort=" << ipv4Port() << "\n";
    if (!out) {
        throw std::runtime_error(fmt::format("cannot write {}", file.string()));
    }
}

// The IPv6 entry is included only when an IPv6 listener got a port.
std::vector<std::pair<std::string, std::string>> SimStub::registryPorts() const {
    std::vector<std::pair<std::string, std::string>> values;
    values.emplace_back("SimConnect_Port_IPv4", std::to_string(ipv4Port()));
    if (ipv6Port() != 0) {
        values.emplace_back("SimConnect_Port_IPv6", std::to_string(ipv6Port()));
    }
    return values;
}

// Opens the file for appending, so each call adds another section header with the port values
// under it.
void SimStub::writeRegistryPorts(const std::filesystem::path& file) const {
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path());
    }
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << "[HKEY_CURRENT_USER\\SOFTWARE\\Lockheed Martin\\Prepar3D v5]\n";
    for (const auto& [name, value] : registryPorts()) {
        out << name << '=' << value << '\n';
    }
    if (!out) {
        throw std::runtime_error(fmt::format("cannot write {}", file.string()));
    }
}

} // namespace simstub
