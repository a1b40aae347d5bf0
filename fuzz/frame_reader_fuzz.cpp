// The live frame reader, fed what the converter streams: the first byte holds the marker key
// (bit 0) and how the link ends once the bytes are taken (bit 1: it breaks, else it falls
// silent); the rest is the stream. Frames are read until the link counts as lost.
#include "fuzz_check.h"
#include "link/bt_method.h"
#include "link/rxtx.h"
#include "log/frame_reader.h"
#include "platform/bluetooth.h"
#include "platform/clock.h"
#include "scripted_socket.h"
#include "sim/sim_bluetooth.h"

#include <cstdint>

using Outcome = TLiveFrameReader::Outcome;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool markerOn = (data[0] & 1) != 0;
    const bool breaks = (data[0] & 2) != 0;
    const QByteArray stream(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    platform::VirtualClock clock;  // silence costs no time
    platform::ScopedClock scopedClock(clock);
    auto socket = std::make_shared<testsupport::ScriptedSocket>();
    socket->feed(stream);
    if (breaks)
        socket->failReceive(QStringLiteral("Connection reset by peer"), true);
    TBTMethod bt(nullptr, std::make_unique<sim::SimBluetooth>(socket));
    bt.OpenServiceSocket(nullptr, platform::kSerialPortServiceUuid, false);
    TRXTX link(&bt, nullptr);
    TLogChannels channels;
    platform::CancelToken stop;
    TLiveFrameReader reader(link, channels, stop);

    qsizetype appended = 0;
    qsizetype dropped = 0;
    bool ended = false;
    // Every outcome but the last takes at least one byte of the stream.
    for (qsizetype round = 0; round <= stream.size() + 1 && !ended; ++round) {
        try {
            switch (reader.ReadFrame(markerOn)) {
            case Outcome::Appended:
                ++appended;
                break;
            case Outcome::Dropped:
                ++dropped;
                break;
            case Outcome::LinkLost:
            case Outcome::Stopped:
                ended = true;
                break;
            }
        } catch (const platform::Exception&) {
            FUZZ_CHECK(breaks);
            ended = true;
        }
    }
    FUZZ_CHECK(ended);
    FUZZ_CHECK(appended * kLiveFrameSize + dropped * kLiveFrameSize <= stream.size());
    FUZZ_CHECK(dropped <= TLiveFrameReader::kCrcFailureLimit);

    std::lock_guard lock(channels.Lock);
    for (int s = 0; s < kSampleChannelCount; ++s)
        FUZZ_CHECK(channels.slot(s).size() == appended);
    for (qsizetype i = 0; i < appended; ++i) {
        FUZZ_CHECK(channels.Log[kLogMarker].at(i) == (markerOn ? kMarkerValue : 0));
        for (int c = 0; c < kLiveChannelCount; ++c)
            FUZZ_CHECK(channels.Live[c].at(i) >= 0 && channels.Live[c].at(i) <= 0xFFFF);
    }
    return 0;
}
