#include "log/tovix_log.h"

#include <QTimer>

TTovixLog::TTovixLog(TabGrid* Grid, TRXTX* RxTx, TTovixBroadcaster* Broadcaster)
    : Grid(Grid), RxTx(RxTx), Broadcaster(Broadcaster)
{
    if (Broadcaster)
        Broadcaster->Subscribe(this);
}

TTovixLog::~TTovixLog() = default;

void TTovixLog::Dispatch(TBroadcastMessage&) {}

void TTovixLog::OnTimer() {}

void TTovixLog::ClearChannels()
{
    std::lock_guard lock(Channels.Lock);
    Channels.clear();
}

void TTovixLog::Redraw()
{
    if (HasData)
        Plot(PlotStep);
}
