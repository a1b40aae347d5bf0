#pragma once
// The byte stream through which the rest of the program reaches the converter.
#include "app/core/broadcaster.h"

#include <atomic>

class TBTMethod;

class TRXTX : public TMessageReceiver {
public:
    // Subscribes itself to the bus.
    TRXTX(TBTMethod* BtMethod, TTovixBroadcaster* Broadcaster);
    ~TRXTX() override;
    TRXTX(const TRXTX&) = delete;
    TRXTX& operator=(const TRXTX&) = delete;

    void Dispatch(TBroadcastMessage& Message) override;

    std::atomic<bool> ConverterConnected{false};
    std::atomic<bool> LinkFree{true};

private:
    TBTMethod* BtMethod = nullptr;
    TTovixBroadcaster* Broadcaster = nullptr;
};
