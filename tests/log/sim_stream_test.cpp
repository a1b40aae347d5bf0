// The live stream end to end against the simulated converter: its frames, its faults, its silence.
#include "bus_recorder.h"
#include "log/widgets/log_thread.h"
#include "log/widgets/tovix_log.h"
#include "platform/dialogs.h"
#include "live_frames.h"
#include "sim/sim_link.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

std::vector<qint32> range(int first, int last)  // inclusive
{
    std::vector<qint32> v;
    for (int n = first; n <= last; ++n)
        v.push_back(n);
    return v;
}

std::vector<qint32> operator+(std::vector<qint32> a, const std::vector<qint32>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The log on the simulated converter, the stream switched on as the dashboard does.
struct SimRig {
    SimRig() { sim.link.LiveStreamOn = true; }
    void start()
    {
        TLogStartMessage m;
        sim.bus.Broadcast(m);
    }
    platform::ScriptedDialogs dialogs;
    platform::ScopedDialogs scopedDialogs{dialogs};
    sim::SimLink sim;
    testsupport::BusRecorder recorder{sim.bus};
    TTovixLog log{nullptr, &sim.rxtx, &sim.bus};
};

}  // namespace

TEST(SimStream, FaultScenarios)
{
    constexpr int kFrames = 60;  // then the converter falls silent
    struct Case {
        const char* name;
        std::function<void(sim::FaultScript&)> fault;
        std::vector<qint32> appended;  // frame numbers; frame 0 goes to the first read
    };
    const Case cases[] = {
        {"good frames", [](sim::FaultScript&) {}, range(1, 59)},
        {"starts 5 bytes into a frame: 14 dropped", [](sim::FaultScript& f) { f.streamStartOffset = 5; },
         range(16, 59)},
        // A misaligned window passes an 8-bit check once in 256; with the simulator's data a bad
        // frame 10 meets one such window on its way back, frame 12 does not.
        {"one bad frame: 20 frames lost", [](sim::FaultScript& f) { f.corruptCrcFrom = 12, f.corruptCrcCount = 1; },
         range(1, 12 - 1) + range(12 + 20, 59)},
        {"a dropped byte: 19 frames lost", [](sim::FaultScript& f) { f.dropByteInFrame = 10; },
         range(1, 9) + range(29, 59)},
        {"an inserted byte: 1 frame lost", [](sim::FaultScript& f) { f.insertByteBeforeFrame = 10; },
         range(1, 9) + range(11, 59)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimRig rig;
        auto [sim, recorder, log] = std::tie(rig.sim, rig.recorder, rig.log);
        sim.faults().silentAfterFrames = kFrames;
        c.fault(sim.faults());
        rig.start();
        ASSERT_TRUE(testsupport::waitUntil([&] {
            std::lock_guard lock(log.Channels.Lock);
            return recorder.linkLost == 1 && log.Channels.Live[0].size() == qsizetype(c.appended.size()) + 6;
        }));
        std::vector<qint32> appended;
        {
            std::lock_guard lock(log.Channels.Lock);
            for (qsizetype i = 0; i + 6 < log.Channels.Live[0].size(); ++i)
                appended.push_back(log.Channels.Live[0].at(i));
        }
        EXPECT_EQ(appended, c.appended);
        EXPECT_EQ(sim.writes().front(), "fiusfiul");
        EXPECT_FALSE(sim.link.Connected);
        EXPECT_TRUE(rig.dialogs.messages().isEmpty());
        log.StopReader();
    }
}

TEST(SimStream, ResumesAfterTheReconnection)
{
    SimRig rig;
    auto [sim, recorder, log] = std::tie(rig.sim, rig.recorder, rig.log);
    sim.faults().silentAfterFrames = 30;
    // What the connection does once the converter answers again: the handshake restarts the
    // stream and clears the restart flag.
    recorder.OnMessage = [&](TBroadcastMessage& m) {
        if (m.Msg != MSG_LINK_LOST)
            return;
        sim.faults().silentAfterFrames = -1;
        sim.connect();
        sim.rxtx.Write(QByteArray(protocol::kLiveStart));
        sim.link.RestartLiveAfterReconnect = false;
    };

    rig.start();
    auto samples = [&] {
        std::lock_guard lock(log.Channels.Lock);
        return log.Channels.Log[1].size();
    };
    ASSERT_TRUE(testsupport::waitUntil([&] { return samples() >= 29 + 6 + 20; }));
    TBroadcastMessage stop{MSG_LOG_STOP};
    sim.bus.Broadcast(stop);
    log.StopReader();

    EXPECT_EQ(recorder.linkLost, 1);
    std::lock_guard lock(log.Channels.Lock);
    for (qsizetype i = 0; i < 29 + 6 + 20; ++i)
        EXPECT_EQ(log.Channels.Log[1].at(i), i >= 29 && i < 35 ? kGapMarkerValue : 0) << i;
    // Frames again after the gap, in order.
    for (qsizetype i = 36; i < 29 + 6 + 20; ++i)
        EXPECT_EQ(log.Channels.Live[0].at(i), log.Channels.Live[0].at(i - 1) + 1) << i;
    EXPECT_TRUE(rig.dialogs.messages().isEmpty());
}
