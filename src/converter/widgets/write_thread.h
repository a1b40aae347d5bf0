#pragma once
// The verified write of the 17 parameters: "fiusfiuw", every byte echoed, the converter's
// acknowledgements while it stores them, then a "fiusfiur" read-back compared value by value.
#include "converter/tps_params.h"
#include "link/rxtx.h"
#include "platform/worker_thread.h"

#include <QString>
#include <QtGlobal>
#include <array>

class Table;

class TWriteTabToConverterThread {
public:
    // Writes `Values`, a snapshot taken by the caller, and reports through the table's callbacks.
    // `Lease`, the link taken by the caller, is held until the write ends.
    TWriteTabToConverterThread(TRXTX* Link, Table* TableComp, const TpsSet& Values, TLinkLease Lease);
    ~TWriteTabToConverterThread() = default;  // the worker stops and joins
    TWriteTabToConverterThread(const TWriteTabToConverterThread&) = delete;
    TWriteTabToConverterThread& operator=(const TWriteTabToConverterThread&) = delete;

    void Start();

private:
    void Execute(const platform::CancelToken& Stop);
    // Ends the write when the echo is missing or wrong, after telling the user.
    void SendEchoed(int Index, quint8 Byte);
    void Progress(const QString& Text);
    void Done(const QString& Text);

    TRXTX* Link = nullptr;
    qint32 LastReadCount = 0;
    quint8 RxByte = 0;
    quint8 TxByte = 0;
    std::array<qint16, kTpsCount> ReadBack{};
    Table* TableComp = nullptr;
    qint32 AckProgressDivisor = 0;
    const TpsSet Values;
    TLinkLease Lease;
    platform::WorkerThread Worker;
};
