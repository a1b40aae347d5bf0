// Several threads on one link, as the program has them: the live reader, a sender of commands
// with payloads, and the stop word from the UI.
#include "link/protocol.h"
#include "sim/sim_link.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(LinkConcurrency, CommandsStayWholeWhileFramesAreRead)
{
    sim::SimLink sim;
    sim.rxtx.Write(QByteArrayLiteral("fiusfiul"));
    std::atomic<int> badFrames{0};
    std::thread reader([&] {
        char frame[19];
        for (int i = 0; i < 300; ++i) {
            bool expected = true;
            while (!sim.rxtx.LinkFree.compare_exchange_weak(expected, false))
                expected = true;
            const int n = sim.rxtx.Read(frame, 19);
            sim.rxtx.LinkFree = true;
            if (n != 19 || !protocol::liveFrameValid(reinterpret_cast<const quint8*>(frame)))
                ++badFrames;
        }
    });
    auto sender = [&](const QByteArray& word, const QByteArray& payload) {
        return std::thread([&, word, payload] {
            for (int i = 0; i < 50; ++i) {
                const auto whole = sim.rxtx.LockWrites();
                sim.rxtx.Write(word);
                sim.rxtx.Write(payload);
            }
        });
    };
    std::thread table = sender("fiut", QByteArray(17, '\x01'));
    std::thread correction = sender("fiuc", QByteArray("\x2C\x01", 2));
    table.join();
    correction.join();
    reader.join();
    EXPECT_EQ(badFrames, 0);

    const auto writes = sim.writes();
    for (size_t i = 1; i + 1 < writes.size(); ++i) {
        if (writes[i] == "fiut")
            EXPECT_EQ(writes[i + 1], QByteArray(17, '\x01')) << i;
        if (writes[i] == "fiuc")
            EXPECT_EQ(writes[i + 1], QByteArray("\x2C\x01", 2)) << i;
    }
}

TEST(LinkConcurrency, TheStopWordIsNotHeldUpByAWaitingReader)
{
    sim::SimLink sim;
    platform::SteadyClock steady;
    platform::ScopedClock realTime(steady);
    sim.faults().silent = true;
    std::atomic<bool> reading{false};
    std::thread reader([&] {
        char frame[19];
        reading = true;
        try {
            sim.rxtx.Read(frame, 19);
        } catch (const platform::EBluetoothSocketException&) {  // closed below
        }
    });
    while (!reading)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let it start waiting
    const auto start = std::chrono::steady_clock::now();
    sim.rxtx.Write(QByteArrayLiteral("fius"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    sim.link.CloseSocket();
    reader.join();
}

}  // namespace
