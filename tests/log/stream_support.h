#pragma once
// Frames and bus recording for the live-stream tests.
#include "bus/broadcaster.h"
#include "log/live_frame.h"

#include <QByteArray>
#include <functional>

namespace testlog {

// Frame n: word 0 = n, word 1 = 2n, word 2 = 4n (O2 reading n), words 3..7 = n + 3 .. n + 7.
inline QByteArray frame(int n, bool badCrc = false)
{
    QByteArray f(kLiveFrameSize, '\0');
    const quint16 words[8] = {quint16(n), quint16(2 * n), quint16(4 * n), quint16(n + 3),
                              quint16(n + 4), quint16(n + 5), quint16(n + 6), quint16(n + 7)};
    for (int w = 0; w < 8; ++w) {
        f[2 * w] = char(words[w] & 0xFF);
        f[2 * w + 1] = char(words[w] >> 8);
    }
    const quint8 crc = LiveFrameCrc8(reinterpret_cast<const quint8*>(f.constData()), kLiveFrameSize - 1);
    f[18] = char(badCrc ? crc ^ 0x01 : crc);
    return f;
}

inline QByteArray frames(int first, int count)
{
    QByteArray out;
    for (int n = first; n < first + count; ++n)
        out += frame(n);
    return out;
}

// Counts what the stream broadcasts; subscribe it first, where the main window is.
class Recorder : public TMessageReceiver {
public:
    explicit Recorder(TTovixBroadcaster& bus) { bus.Subscribe(this); }
    void Dispatch(TBroadcastMessage& m) override
    {
        switch (m.Msg) {
        case MSG_LINK_LOST:
            ++linkLost;
            break;
        case MSG_LOG_STOP:
            ++logStop;
            break;
        case MSG_LIVE_DATA:
            ++liveData;
            lastLive = static_cast<TLiveDataMessage&>(m);
            break;
        default:
            break;
        }
        if (onMessage)
            onMessage(m.Msg);
    }
    int linkLost = 0;
    int logStop = 0;
    int liveData = 0;
    TLiveDataMessage lastLive;
    std::function<void(qint32)> onMessage;
};

}  // namespace testlog
