// SimConnect client: (a) encoding and flushing a frame's worth of SetData packets into a capture
// handle; (b) taking out and reading by-type data messages from the receive buffer, against one
// memcpy of the same bytes; each keeps its best run, and the last judges the goal: (b) at most
// 2.5 x the memcpy.
#include "simlink/client/receive_buffer.h"
#include "simlink/client/simconnect.h"
#include "simlink/client/simconnect_capture.h"
#include "simlink/client/simconnect_messages.h"

#include "bench_goals.h"
#include "bench_timing.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr std::size_t kMessages = 10000;
constexpr std::size_t kMessageSize = 96;
constexpr std::size_t kPiece = 64 * 1024;

void lf_put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

// 10,000 by-type messages of 96 bytes: 40 bytes of fields, an int64 and six float64 data.
std::vector<std::uint8_t> lf_byTypeStream() {
    std::vector<std::uint8_t> stream(kMessages * kMessageSize, 0);
    for (std::size_t i = 0; i < kMessages; ++i) {
        std::uint8_t* m = stream.data() + i * kMessageSize;
        lf_put32(m, kMessageSize);
        lf_put32(m + 4, 4);
        lf_put32(m + 8, SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE);
        lf_put32(m + 12, 9);
        lf_put32(m + 16, static_cast<std::uint32_t>(1000 + i));
        lf_put32(m + 20, 405);
        lf_put32(m + 28, static_cast<std::uint32_t>(i));
        lf_put32(m + 32, kMessages);
        lf_put32(m + 36, 7);
        for (int d = 0; d < 7; ++d) {
            const double value = static_cast<double>(i) + d * 0.25;
            std::memcpy(m + 40 + 8 * d, &value, 8);
        }
    }
    return stream;
}

void BM_EncodeAndFlush1000SetData(benchmark::State& state) {
    auto capture = sc::makeCaptureHandle();
    std::vector<std::uint8_t> data(28, 0x42); // 36 + 28 = 64-byte packets
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            benchmark::DoNotOptimize(SimConnect_SetDataOnSimObject(
                capture->get(), 407, static_cast<std::uint32_t>(i), 0, 1, 28, data.data()));
        }
        state.PauseTiming();
        capture->clearPackets();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_EncodeAndFlush1000SetData)->Unit(benchmark::kMicrosecond)->Apply(lf_shortRun);

double bestTakeOut = std::numeric_limits<double>::max();
double bestMemcpy = std::numeric_limits<double>::max();
std::size_t messagesRead = 0;

void BM_TakeOutAndRead10000ByType(benchmark::State& state) {
    const std::vector<std::uint8_t> stream = lf_byTypeStream();
    std::uint64_t checksum = 0;
    // One buffer for every run, as a connection keeps its own: its growth is no part of the
    // take-out.
    sc::ReceiveBuffer buffer;
    lf_timed(state, bestTakeOut, [&stream, &checksum, &buffer] {
        // The values are folded by their bits: a floating-point sum carried through memory
        // would measure the adder's latency instead of the reading.
        std::size_t count = 0;
        const auto sink = [&](std::span<const std::uint8_t> message) {
            sc::RecvObjectData data = sc::readObjectData(message);
            const auto [id, a, b, c, d, e, f] =
                data.data.fixed<std::int64_t, double, double, double, double, double, double>();
            const auto bits = [](double value) { return std::bit_cast<std::uint64_t>(value); };
            const std::uint64_t mix = (static_cast<std::uint64_t>(id) ^ data.objectId) + bits(a) +
                                      bits(b) + bits(c) + bits(d) + bits(e) + bits(f);
            checksum ^= mix;
            ++count;
        };
        for (std::size_t piece = 0; piece < stream.size(); piece += kPiece) {
            const std::size_t end = std::min(stream.size(), piece + kPiece);
            for (std::size_t offset = piece; offset < end;) {
                const std::span<std::uint8_t> space = buffer.freeSpace();
                const std::size_t n = std::min(space.size(), end - offset);
                std::memcpy(space.data(), stream.data() + offset, n);
                buffer.commit(n);
                offset += n;
                benchmark::DoNotOptimize(buffer.takeOut(sink));
            }
        }
        messagesRead = count;
    });
    benchmark::DoNotOptimize(checksum);
    lf_countIs(state, messagesRead, kMessages, "messages read");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}

void BM_MemcpyOfTheSameBytes(benchmark::State& state) {
    const std::vector<std::uint8_t> stream = lf_byTypeStream();
    std::vector<std::uint8_t> target(stream.size());
    lf_timed(state, bestMemcpy, [&stream, &target] {
        std::memcpy(target.data(), stream.data(), stream.size());
        benchmark::ClobberMemory();
    });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}

void BM_TakeOutRatio(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(bestMemcpy);
    }
    if (!lf_sidesRan(state, {bestTakeOut, bestMemcpy}) ||
        !lf_countIs(state, messagesRead, kMessages, "messages read")) {
        return;
    }
    state.counters["per_memcpy"] = bestTakeOut / bestMemcpy;
    std::printf("take-out and read %.1f us, memcpy %.1f us, %zu messages\n", bestTakeOut * 1e6,
                bestMemcpy * 1e6, messagesRead);
    lf_printRatioGoal("SimConnect take-out and read per memcpy", bestTakeOut / bestMemcpy, 2.5);
}

BENCHMARK(BM_TakeOutAndRead10000ByType)
    ->UseManualTime()
    ->Iterations(500)
    ->Unit(benchmark::kMicrosecond)
    ->Apply(lf_shortRun);
BENCHMARK(BM_MemcpyOfTheSameBytes)
    ->UseManualTime()
    ->Iterations(500)
    ->Unit(benchmark::kMicrosecond)
    ->Apply(lf_shortRun);
BENCHMARK(BM_TakeOutRatio)->Iterations(1);

} // namespace
