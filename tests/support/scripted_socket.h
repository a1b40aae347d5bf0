#pragma once
// A converter socket under the test's control: the bytes the program is to receive, the writes
// it made, and failures on cue. Silence lets the receive time-out pass on the process clock, so
// a VirtualClock makes it instant. sim::SimBluetooth(socket) is the adapter that hands it out.
#include "platform/bluetooth.h"
#include "platform/clock.h"

#include <QByteArray>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

class ScriptedSocket : public platform::TBluetoothSocket {
public:
    void Connect() override {}
    void Close() override {}
    void SendData(const QByteArray& data) override
    {
        std::function<void(const QByteArray&)> hook;
        {
            std::lock_guard lock(mutex_);
            if (failSend_)
                throw platform::EBluetoothSocketException(QStringLiteral("Send failed"));
            sent_.push_back(data);
            hook = onSend_;
        }
        if (hook)
            hook(data);
    }
    QByteArray ReceiveData(qint32 timeoutMs) override
    {
        std::function<void()> hook;
        {
            std::lock_guard lock(mutex_);
            hook = onReceive_;
        }
        if (hook)
            hook();
        {
            std::lock_guard lock(mutex_);
            if (!failReceive_.isEmpty() && (pending_.isEmpty() || !failWhenDrained_))
                throw platform::EBluetoothSocketException(failReceive_);
            if (!pending_.isEmpty()) {
                const QByteArray piece = pending_.left(piece_);
                pending_.remove(0, piece.size());
                return piece;
            }
        }
        if (!foreverBytes().isEmpty()) {
            // Paced in real time, so a stream left running does not fill the memory.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return foreverBytes();
        }
        platform::clock().sleepMs(timeoutMs);
        return {};
    }

    void feed(const QByteArray& bytes)
    {
        std::lock_guard lock(mutex_);
        pending_ += bytes;
    }
    // Once the fed bytes are taken, every receive brings these bytes again, about once a
    // millisecond of real time: a stream without end whose reader never waits on the clock.
    void feedForever(const QByteArray& bytes)
    {
        std::lock_guard lock(mutex_);
        forever_ = bytes;
    }
    // Runs for every write, after it was recorded (on the writer's thread).
    void onSend(std::function<void(const QByteArray&)> hook)
    {
        std::lock_guard lock(mutex_);
        onSend_ = std::move(hook);
    }
    // From now on receives raise with this text (empty: they work again); with `whenDrained`
    // only once the bytes fed so far are taken.
    void failReceive(const QString& text, bool whenDrained = false)
    {
        std::lock_guard lock(mutex_);
        failReceive_ = text;
        failWhenDrained_ = whenDrained;
    }
    // Runs at the start of every receive (on the receiver's thread).
    void onReceive(std::function<void()> hook)
    {
        std::lock_guard lock(mutex_);
        onReceive_ = std::move(hook);
    }
    // The most bytes one receive brings (512 unless set).
    void pieceSize(qsizetype bytes)
    {
        std::lock_guard lock(mutex_);
        piece_ = bytes;
    }
    void failSend(bool on)
    {
        std::lock_guard lock(mutex_);
        failSend_ = on;
    }
    QByteArray foreverBytes() const
    {
        std::lock_guard lock(mutex_);
        return forever_;
    }
    std::vector<QByteArray> sent() const
    {
        std::lock_guard lock(mutex_);
        return sent_;
    }
    qsizetype pendingBytes() const
    {
        std::lock_guard lock(mutex_);
        return pending_.size();
    }

private:
    mutable std::mutex mutex_;
    qsizetype piece_ = 512;
    QByteArray pending_;
    QByteArray forever_;
    std::vector<QByteArray> sent_;
    std::function<void(const QByteArray&)> onSend_;
    std::function<void()> onReceive_;
    QString failReceive_;
    bool failWhenDrained_ = false;
    bool failSend_ = false;
};

}  // namespace testsupport
