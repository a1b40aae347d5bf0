// Several threads on one link, as the program has them: the live reader, a sender of commands
// with payloads, and the stop word from the UI.
#include "link/protocol.h"
#include "sim/sim_link.h"

#include <gtest/gtest.h>
#include <map>
#include <thread>

namespace {

// Two readers and two senders share one link at the same time. Neither a frame nor a command with
// its payload may be split by another thread.
TEST(LinkConcurrency, CommandsAndFrameReadsStayWhole)
{
    sim::SimLink sim;
    sim.rxtx.Write(QByteArrayLiteral("fiusfiul"));
    std::atomic<int> badFrames{0};
    // Each counted read is whole, so two readers of whole frames both get valid frames.
    auto frameReader = [&] {
        // The thread refers to locals of the test, which is sound because the test joins it before
        // they go out of scope.
        return std::thread([&] {
            char frame[19];
            for (int i = 0; i < 300; ++i) {
                const int n = sim.rxtx.Read(frame, 19);
                if (n != 19 || !protocol::liveFrameValid(reinterpret_cast<const quint8*>(frame)))
                    ++badFrames;
            }
        });
    };
    std::thread reader = frameReader();
    std::thread secondReader = frameReader();
    auto sender = [&](const QByteArray& word, const QByteArray& payload) {
        // The word and payload are copied into the thread, since the parameters they come from may
        // be gone once sender returns.
        return std::thread([&, word, payload] {
            for (int i = 0; i < 50; ++i) {
                // Held across both writes and let go at the end of each pass. Without it the other
                // sender could put its command between this word and its payload. Write runs under
                // it on the same thread, so the lock has to admit its holder again.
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
    secondReader.join();
    EXPECT_EQ(badFrames, 0);

    const auto writes = sim.writes();
    // Every command word is followed by its own payload.
    const std::map<QByteArray, QByteArray> payloadOf = {{"fiut", QByteArray(17, '\x01')},
                                                        {"fiuc", QByteArray("\x2C\x01", 2)}};
    int commands = 0;
    // Index 0 is the opening command of the test, and stopping one short of the end keeps i + 1 in
    // range.
    for (size_t i = 1; i + 1 < writes.size(); ++i) {
        const auto payload = payloadOf.find(writes[i]);
        if (payload == payloadOf.end())
            continue;
        ++commands;
        EXPECT_EQ(writes[i + 1], payload->second) << i;
    }
    // Two senders with 50 passes each; a lost or merged command would change the total.
    EXPECT_EQ(commands, 100);
}

TEST(LinkConcurrency, FaultsChangeWhileAReaderRuns)
{
    sim::SimLink sim;
    sim.rxtx.Write(QByteArrayLiteral("fiusfiul"));
    std::atomic<int> goodFrames{0};
    std::thread reader([&] {
        char frame[19];
        while (sim.rxtx.Read(frame, 19) == 19 && protocol::liveFrameValid(reinterpret_cast<const quint8*>(frame)))
            ++goodFrames;
    });
    // Makes sure the reader is in mid-stream before the script changes under it.
    while (goodFrames < 10)
        std::this_thread::yield();
    // The change goes through a callback on the converter, because the reader's thread is using
    // the script at this moment.
    sim.converter->changeFaults([](sim::FaultScript& f) { f.corruptCrcEvery = 1; });
    reader.join();  // ends at the first corrupt frame
    // Only a lower bound holds: the reader may take more good frames before the change reaches it.
    EXPECT_GE(goodFrames, 10);
}

TEST(LinkConcurrency, TheStopWordIsNotHeldUpByAWaitingReader)
{
    sim::SimLink sim;
    platform::SteadyClock steady;
    // Puts real time in place of the link's own clock, so the reader truly waits and the write can
    // overlap with it.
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
    // The flag is raised before Read is entered, so it alone does not prove that the reader is
    // waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let it start waiting
    const auto start = std::chrono::steady_clock::now();
    sim.rxtx.Write(QByteArrayLiteral("fius"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    // Closing before the join ends a read that would otherwise sit out its wait on the silent
    // link.
    sim.link.CloseSocket();
    reader.join();
}

}  // namespace
