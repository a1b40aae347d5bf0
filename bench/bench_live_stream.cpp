// The live stream's hot paths over a 24-hour log (50 frames a second: 4.32 million frames):
// the whole frame path through the link's receive buffer (for the first recording, into fresh
// memory, and for a later one, into the chunks the previous one left), the O2 smoothing after a
// stop, and the channels' memory. Destroying channels is never timed.
#include "link/bt_method.h"
#include "link/rxtx.h"
#include "log/frame_reader.h"
#include "log/sample_channels.h"
#include "sim/sim_bluetooth.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <algorithm>
#include <malloc.h>
#include <memory>
#include <optional>

namespace {

constexpr qsizetype kDayFrames = 24LL * 3600 * 50;

// Frames as the converter sends them: words that change from frame to frame, a valid CRC.
QByteArray dayOfFrames(qsizetype frames)
{
    QByteArray bytes(frames * kLiveFrameSize, Qt::Uninitialized);
    auto* p = reinterpret_cast<quint8*>(bytes.data());
    for (qsizetype n = 0; n < frames; ++n, p += kLiveFrameSize) {
        for (int w = 0; w < 8; ++w) {
            const auto v = static_cast<quint16>((n * (w + 3) + w * 97) & 0x03FF);
            p[2 * w] = v & 0xFF;
            p[2 * w + 1] = v >> 8;
        }
        p[16] = p[17] = 0;
        p[18] = LiveFrameCrc8(p, kLiveFrameSize - 1);
    }
    return bytes;
}

// A socket that hands out a prepared stream in pieces of the size a Bluetooth receive brings.
class MemorySocket : public platform::TBluetoothSocket {
public:
    explicit MemorySocket(const QByteArray& data) : data_(data) {}
    void Connect() override {}
    void Close() override {}
    void SendData(const QByteArray&) override {}
    QByteArray ReceiveData(qint32) override
    {
        const qsizetype n = std::min<qsizetype>(kPiece, data_.size() - pos_);
        QByteArray piece = data_.mid(pos_, n);
        pos_ += n;
        return piece;
    }

private:
    static constexpr qsizetype kPiece = 1024;
    const QByteArray& data_;
    qsizetype pos_ = 0;
};

// A link over one day's stream and a frame reader on `channels`.
struct DayReader {
    DayReader(const QByteArray& stream, TLogChannels& channels)
        : bt(nullptr, std::make_unique<sim::SimBluetooth>(std::make_shared<MemorySocket>(stream))),
          link(&bt, nullptr), reader(link, channels, stop)
    {
        bt.OpenServiceSocket(nullptr, platform::kSerialPortServiceUuid, false);
    }
    // Reads the whole day; false unless every frame was appended.
    bool run()
    {
        for (qsizetype n = 0; n < kDayFrames;) {
            const TLiveFrameReader::Batch batch = reader.ReadBatch(false);
            if (batch.appended == 0 || batch.dropped != 0 || batch.linkLost)
                return false;
            n += batch.appended;
        }
        return true;
    }

    TBTMethod bt;
    TRXTX link;
    platform::CancelToken stop;
    TLiveFrameReader reader;
};

// One day's frames through a reader on `channels`; only the reading is timed. `prepare` readies
// the channels for each day.
template <class Prepare>
void framePath(benchmark::State& state, Prepare&& prepare)
{
    const QByteArray stream = dayOfFrames(kDayFrames);
    auto channels = std::make_unique<TLogChannels>();
    std::optional<DayReader> day;
    for (auto _ : state) {
        state.PauseTiming();
        day.reset();
        prepare(stream, channels);
        day.emplace(stream, *channels);
        state.ResumeTiming();
        const bool read = day->run();
        state.PauseTiming();
        if (!read)
            state.SkipWithError("a read did not append only good frames");
        benchmark::DoNotOptimize(channels->Live[7].last());
        day.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDayFrames);
}

// The first recording of a day: the channels are new and every page is touched for the first
// time (the previous channels are destroyed and their memory given back untimed).
void BM_FramePath24hFirst(benchmark::State& state)
{
    framePath(state, [](const QByteArray&, std::unique_ptr<TLogChannels>& channels) {
        channels.reset();
        malloc_trim(0);
        channels = std::make_unique<TLogChannels>();
    });
}
BENCHMARK(BM_FramePath24hFirst)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

// A later recording: the channels hold a previous day (recorded untimed), are emptied as the
// start of a stream does and reuse the chunks that day left.
void BM_FramePath24hReused(benchmark::State& state)
{
    framePath(state, [](const QByteArray& stream, std::unique_ptr<TLogChannels>& channels) {
        if (!DayReader(stream, *channels).run())
            return;
        std::lock_guard lock(channels->Lock);
        channels->clear();
    });
}
BENCHMARK(BM_FramePath24hReused)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SmoothO2_24h(benchmark::State& state)
{
    SampleChannel o2, smoothed;
    for (qsizetype i = 0; i < kDayFrames; ++i) {
        o2.append(static_cast<qint32>((i * 7) % 256));
        smoothed.append(0);
    }
    for (auto _ : state) {
        SmoothMovingMean40(o2, smoothed, 30, kDayFrames - 20);
        benchmark::DoNotOptimize(smoothed.at(kDayFrames / 2));
    }
    state.SetItemsProcessed(state.iterations() * kDayFrames);
}
BENCHMARK(BM_SmoothO2_24h)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A day's recording: the samples of a day's frames, each appended as the frame path does.
void BM_ChannelMemory24h(benchmark::State& state)
{
    const QByteArray stream = dayOfFrames(kDayFrames);
    for (auto _ : state) {
        state.PauseTiming();
        auto channels = std::make_unique<TLogChannels>();
        state.ResumeTiming();
        const auto* frame = reinterpret_cast<const quint8*>(stream.constData());
        for (qsizetype i = 0; i < kDayFrames; ++i, frame += kLiveFrameSize)
            channels->appendSample(FrameSample(frame, false));
        state.PauseTiming();
        state.counters["bytes_per_sample"] =
            static_cast<double>(channels->memoryBytes()) / static_cast<double>(kDayFrames);
        channels.reset();
        malloc_trim(0);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDayFrames);
}
BENCHMARK(BM_ChannelMemory24h)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
