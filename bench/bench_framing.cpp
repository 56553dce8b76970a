// Framing throughput: 1 MiB of back-to-back messages fed in chunks of 1 byte,
// 1 KiB and 64 KiB. The cost per byte must not grow with the chunk size.

#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <QByteArray>
#include <QLoggingCategory>

#include "protocol/et_shot.h"
#include "protocol/et_v1_packet.h"
#include "protocol/et_v1_stream_framer.h"
#include "transport/json_line_framer.h"

namespace {

constexpr qsizetype kStreamBytes = 1024 * 1024;

// Whole shot packets (8-byte header, 16-byte payload) filling up to 1 MiB.
const QByteArray& shotStream() {
    // Built on the first call and kept, so every chunk size is fed the same bytes. feed() takes
    // the stream as an argument, which puts the building outside the timed loop.
    static const QByteArray stream = [] {
        tavik::EtV1TcpHeader header;
        header.type = tavik::IpPacketType::data;
        header.code = 2;
        header.length = tavik::kShotPayloadSize;
        QByteArray bytes;
        bytes.reserve(kStreamBytes);
        // Stops before a packet that would not fit whole: 1048576 / 24 gives 43690 packets,
        // 1048560 bytes, so the stream ends on a packet boundary and leaves the framer nothing
        // pending.
        for (quint32 time = 0; bytes.size() + 24 <= kStreamBytes; ++time) {
            bytes += header.serialize();
            bytes += tavik::encodeShotPayload(tavik::EtShot{time, 1.5, -2.25});
        }
        return bytes;
    }();
    return stream;
}

// Lane-protocol shot lines filling up to 1 MiB.
const QByteArray& jsonStream() {
    static const QByteArray stream = [] {
        QByteArray bytes;
        bytes.reserve(kStreamBytes);
        for (int n = 0;; ++n) {
            const QByteArray line =
                "{\"Type\":\"Data\",\"Data\":{\"Type\":\"Shot\",\"Num\":" + QByteArray::number(n) +
                ",\"X\":1.5,\"Y\":-2.25,\"Score\":10.4}}\r";
            // The lines get longer as n gains digits, so each is measured before it is added; the
            // stream always ends with a complete line.
            if (bytes.size() + line.size() > kStreamBytes) {
                break;
            }
            bytes += line;
        }
        return bytes;
    }();
    return stream;
}

// Framer must be default-constructible and offer addBytes(), whose result has a size(), and
// pendingBytes().
template <typename Framer>
void feed(benchmark::State& state, const QByteArray& stream) {
    const qsizetype chunk = state.range(0);
    // 0 means no count yet: the first iteration sets the number that later ones must match.
    std::size_t expected = 0;
    for (auto _ : state) {
        // A new framer each time, so no state carries over between iterations.
        Framer framer;
        std::size_t messages = 0;
        for (qsizetype offset = 0; offset < stream.size(); offset += chunk) {
            // The last chunk is cut to what is left, as sliced() must stay within the view: the
            // shot stream in 64 KiB chunks ends with one of 65520 bytes.
            const QByteArrayView part =
                QByteArrayView(stream).sliced(offset, std::min(chunk, stream.size() - offset));
            messages += framer.addBytes(part).size();
        }
        benchmark::DoNotOptimize(messages);
        if (expected == 0) {
            expected = messages;
        } else if (messages != expected || framer.pendingBytes() != 0) {
            state.SkipWithError("framer lost messages");
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * stream.size());
    // Bytes over time, inverted, gives seconds per byte: 5 ns is held as 5e-9.
    state.counters["ns_per_byte"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * stream.size(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_EtV1StreamFramer(benchmark::State& state) {
    feed<tavik::EtV1StreamFramer>(state, shotStream());
}

void BM_JsonLineFramer(benchmark::State& state) {
    feed<tavik::JsonLineFramer>(state, jsonStream());
}

}  // namespace

// The argument is the chunk size in bytes, which feed() reads with range(0).
BENCHMARK(BM_EtV1StreamFramer)->Arg(1)->Arg(1024)->Arg(64 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonLineFramer)->Arg(1)->Arg(1024)->Arg(64 * 1024)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Framers log dropped input; nothing here is dropped, and logging stays off.
    QLoggingCategory::setFilterRules(QStringLiteral("tavik.*=false"));
    return tavik::bench::runBenchmarks(argc, argv);
}
