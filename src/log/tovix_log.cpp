/*
 * Stores the three collaborators as plain pointers, without owning them, and subscribes to the bus
 * on construction.
 */
#include "log/tovix_log.h"

TTovixLog::TTovixLog(TabGrid* Grid, TRXTX* RxTx, TTovixBroadcaster* Broadcaster)
    : Grid(Grid), RxTx(RxTx), Broadcaster(Broadcaster)
{
    // A null broadcaster is accepted; the object is then built without a subscription.
    if (Broadcaster)
        Broadcaster->Subscribe(this);
}

TTovixLog::~TTovixLog() = default;

void TTovixLog::Dispatch(TBroadcastMessage&) {}

void TTovixLog::SetupCharts(QCustomPlot*, QCustomPlot*, Table*, QScrollArea*) {}

void TTovixLog::SaveLog(const QString&) {}

void TTovixLog::LoadLog(const QString&) {}
