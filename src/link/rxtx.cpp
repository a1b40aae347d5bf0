#include "link/rxtx.h"

TRXTX::TRXTX(TBTMethod* BtMethod, TTovixBroadcaster* Broadcaster) : BtMethod(BtMethod), Broadcaster(Broadcaster)
{
    if (Broadcaster)
        Broadcaster->Subscribe(this);
}

TRXTX::~TRXTX() = default;

void TRXTX::Dispatch(TBroadcastMessage&) {}
