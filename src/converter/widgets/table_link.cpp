// Table operations that talk to the converter.
#include "converter/widgets/table.h"

#include "converter/widgets/write_thread.h"
#include "link/rxtx.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/ui_dispatch.h"

namespace {

QString notConnectedText()
{
    return QStringLiteral("Converter is not connected");
}

QString readingText()
{
    return QString::fromUtf8("Идет чтение параметров из конвертера, подождите/"
                             "The parameters are being read from the converter, please wait");
}

}  // namespace

QString Table::WriteBusyText()
{
    return QString::fromUtf8("Идет запись параметров в конвертер, подождите/"
                             "The parameters are being written to the converter, please wait");
}

bool Table::ReadFromConverter()
{
    if (!RxTx || !RxTx->ConverterConnected) {
        platform::showMessage(notConnectedText());
        return false;
    }
    // The lease is a local, so the link stays reserved until the function returns, on every path.
    const TLinkLease lease = RxTx->TryAcquire(readingText());
    if (!lease) {
        platform::showMessage(RxTx->BusyText());
        return false;
    }
    bool taken = false;
    try {
        ShowProgress(QString::fromUtf8("Считываю/Reading..."));
        QByteArray reply(protocol::kParameterBytes, '\0');
        qint32 received = 0;
        // The lambda fills reply and received by reference and both are read right below, so it
        // must have finished when runServed returns.
        platform::runServed([&] {
            // Purging comes before the request; done later it could drop bytes of the answer.
            RxTx->Purge();
            RxTx->Write(QByteArray(protocol::kReadParameters));
            received = RxTx->Read(reply.data(), reply.size());
        });
        // A short reply is refused before decoding, so TpsParams keeps its old values.
        if (received < reply.size())
            throw platform::Exception(QString::fromUtf8("Обновите прошивку!/Please update firmware!"));
        TpsParams = protocol::decodeParameters(reply);
        // Set before the listeners run: the new values are in TpsParams by then, even if showing
        // them throws.
        taken = true;
        TpsParamsChanged();
    } catch (const platform::Exception& e) {
        platform::showMessage(e.message());
    }
    ShowDone(taken ? QStringLiteral("OK") : QStringLiteral("Error"));
    return taken;
}

void Table::WriteToConverter()
{
    if (!RxTx || !RxTx->ConverterConnected) {
        platform::showMessage(notConnectedText());
        return;
    }
    TLinkLease lease = RxTx->TryAcquire(WriteBusyText());
    if (!lease) {
        platform::showMessage(RxTx->BusyText());
        return;
    }
    // Set before the thread starts, so an update made from here on is held back. The lease moves
    // into the thread object, which keeps the link reserved beyond this function.
    Writing = true;
    WriteThread = std::make_unique<TWriteTabToConverterThread>(RxTx, this, TpsParams, std::move(lease));
    WriteThread->Start();
}

void Table::SendTpsParamsUpdate()
{
    const QByteArray payload = protocol::encodeParameters(TpsParams);
    {
        std::lock_guard lock(PendingMutex);
        if (Writing) {
            // Each update carries the whole set, so only the newest is kept: of three changes
            // during a write, the third alone goes out.
            PendingUpdate = payload;
            return;
        }
    }
    // The mutex is already released here, so a slow port does not block it.
    SendUpdate(payload);
}

void Table::SendUpdate(const QByteArray& Payload)
{
    if (!RxTx)
        return;
    try {
        auto keepTogether = RxTx->LockWrites();
        RxTx->Write(QByteArray(protocol::kUpdate));
        RxTx->Write(Payload);
    } catch (const std::exception&) {
        // An update that reaches no converter is not worth a message: the display shows the values.
    }
}

void Table::FinishWrite()
{
    // The update held back goes out before anyone else may send one, so the newest set is last.
    std::lock_guard lock(PendingMutex);
    if (PendingUpdate)
        SendUpdate(*PendingUpdate);
    // SendUpdate swallows standard exceptions, so a failed send still gets here and the writing
    // state ends.
    PendingUpdate.reset();
    Writing = false;
}

bool Table::LiveLinkUsable() const
{
    // LinkBusy is optional; when it is not set, the link counts as free.
    return RxTx && RxTx->ConverterConnected && !Writing && !(LinkBusy && LinkBusy());
}

// RxTx must not be null here; the callers make sure of it with LiveLinkUsable.
void Table::SendLiveCommand(const char* Word, const QByteArray& Payload)
{
    // The word and its payload go out together: no other sender's bytes land in between.
    auto keepTogether = RxTx->LockWrites();
    RxTx->Write(QByteArray(Word));
    RxTx->Write(Payload);
}

void Table::SetCorrection(qint32 Correction, qint32 Begin, qint32 End, qint32 Mode)
{
    // The window is stored and drawn first, so the dashboard follows it even without a usable
    // link. Modes other than 1 and 2 send nothing.
    WindowBegin = Begin;
    WindowEnd = End;
    RefreshDashChart();
    if (!LiveLinkUsable())
        return;
    if (Mode == 1)
        SendLiveCommand(protocol::kCorrection, protocol::encodeCorrection(Correction));
    else if (Mode == 2)
        SendLiveCommand(protocol::kCorrectionMode2, protocol::encodeCorrectionMode2());
}

void Table::SendLiveTable()
{
    if (!LiveLinkUsable())
        return;
    try {
        // The boxes first: a text that is no number must not leave "fiut" without its bytes.
        ControlsToParameters(1);
        SendLiveCommand(protocol::kLiveTable, protocol::encodeLiveTable(TpsParams));
    } catch (const platform::Exception& e) {
        RxTx->ReportPortError(e);
    }
}

void Table::SendByteCommand(qint32 Byte)
{
    // The byte command goes out behind the same word as a full parameter update; only the payload
    // differs.
    if (LiveLinkUsable())
        SendLiveCommand(protocol::kUpdate, protocol::encodeByteCommand(Byte));
}
