/*
 * Writes a parameter set to the converter on a worker thread and checks it by reading it back.
 * Execute sends the values byte by byte, counts the acknowledgements, requests the stored set and
 * compares it with the snapshot. Progress and Done pass texts to the table through
 * platform::synchronize. Failures and cancellation leave the sequence as exceptions, and the
 * handlers lead to one common end that finishes the write and gives up the link.
 */
#include "converter/widgets/write_thread.h"

#include "converter/widgets/table.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/ui_dispatch.h"

namespace {

// The texts the thread raises to end the write; ReportLinkError tells them apart.
struct LinkErrorText {
    QString kind;
};

// A write stopped from outside (the program is closing).
struct Stopped {};

// An echo was missing or wrong; the user has been told.
struct EchoFailed {};

}  // namespace

TWriteTabToConverterThread::TWriteTabToConverterThread(TRXTX* Link, Table* TableComp, const TpsSet& Values,
                                                       TLinkLease Lease)
    : Link(Link), TableComp(TableComp), Values(Values), Lease(std::move(Lease))
{
}

void TWriteTabToConverterThread::Start()
{
    // The lambda uses this object from the worker thread. Worker is the last member declared, so
    // it is destroyed first, while the members Execute uses still exist.
    Worker.start([this](const platform::CancelToken& stop) { Execute(stop); }, QStringLiteral("WriteTab"));
}

void TWriteTabToConverterThread::Progress(const QString& Text)
{
    // Text is captured by reference, which relies on synchronize returning only after the lambda
    // has run.
    platform::synchronize([&] { TableComp->ShowProgress(Text); });
}

void TWriteTabToConverterThread::Done(const QString& Text)
{
    platform::synchronize([&] { TableComp->ShowDone(Text); });
}

void TWriteTabToConverterThread::SendEchoed(int Index, quint8 Byte)
{
    TxByte = Byte;
    Link->Write(&TxByte, 1);
    // Waiting for each echo keeps the two sides in step: the next byte leaves only after this one
    // came back unchanged.
    if (Link->ReadAvailable(&RxByte, 1) > 0 && RxByte == TxByte)
        return;
    platform::showMessage(QStringLiteral("Error! Coverter doesen't respond i=%1 tx=%2 rx=%3").arg(Index).arg(TxByte).arg(RxByte));
    Done(QStringLiteral("Error"));
    throw EchoFailed();
}

void TWriteTabToConverterThread::Execute(const platform::CancelToken& Stop)
{
    // Cancellation is noticed only where this is called, so a transfer already under way completes
    // first.
    const auto checkStop = [&] {
        if (Stop.cancelled())
            throw Stopped();
    };
    try {
        Progress(QStringLiteral("RAM 0%"));
        Link->Purge();
        AckProgressDivisor = 16;
        Link->Write(QByteArray(protocol::kWriteParameters));
        Link->Purge();
        for (int i = 0; i < kTpsCount; ++i) {
            checkStop();
            // The high byte goes first, and the unsigned cast keeps the bit pattern of negatives:
            // -2 becomes 0xFFFE, sent as FF, then FE.
            const auto value = static_cast<quint16>(Values[i]);
            SendEchoed(i, static_cast<quint8>(value >> 8));
            SendEchoed(i, static_cast<quint8>(value & 0xFF));
            Progress(QStringLiteral("RAM %1%").arg((i + 1) * 100 / kTpsCount));
        }

        // The converter acknowledges while it stores the values; their bytes mean nothing.
        int acknowledged = 0;
        TableComp->ShowProgress(QStringLiteral("EEPROM 0%"));
        qint32 got = 0;
        // Ends after kTpsCount bytes or at the first read that brings none. Too few
        // acknowledgements are not an error here; the read-back decides.
        do {
            checkStop();
            got = Link->ReadAvailable(&RxByte, 1);
            acknowledged += got;
            Progress(QStringLiteral("EEPROM %1%").arg(acknowledged * 100 / AckProgressDivisor));
        } while (acknowledged < kTpsCount && got > 0);

        // Drops late acknowledgements, which would otherwise be taken for parameter bytes.
        Link->Purge();
        Link->Write(QByteArray(protocol::kReadParameters));
        for (int k = 0; k < kTpsCount; ++k) {
            checkStop();
            quint16 value = 0;
            for (int half = 0; half < 2; ++half) {
                quint8 byte = 0;
                // Kept in a member because the handler below passes it to ReportLinkError.
                LastReadCount = Link->Read(&byte, 1);
                if (LastReadCount != 1) {
                    platform::showMessage(QString::number(LastReadCount));
                    throw LinkErrorText{QStringLiteral("ErrorConnect=")};
                }
                value = static_cast<quint16>(value * 256 + byte);
            }
            // Restores the sign: FF, FE gives 65534, which becomes -2.
            ReadBack[k] = static_cast<qint16>(value);
            Progress(QStringLiteral("EEPROM %1%").arg((k + 1) * 100 / kTpsCount * 2));
        }

        Progress(QString::fromUtf8("Верификация/Verifying 0%"));
        for (int i = 0; i < kTpsCount; ++i) {
            if (Values[i] != ReadBack[i]) {
                platform::showMessage(QStringLiteral("Error i=%1 Tab=%2 buf=%3").arg(i).arg(Values[i]).arg(ReadBack[i]));
                throw LinkErrorText{QStringLiteral("VerificationError")};
            }
            Progress(QString::fromUtf8("Верификация/Verifying %1%").arg((i + 1) * 100 / kTpsCount));
        }
        Done(QStringLiteral("OK"));
    } catch (const LinkErrorText& e) {
        // An exception escaping this handler would skip FinishWrite and the release of the lease.
        try {
            platform::synchronize([&] {
                platform::showMessage(e.kind);
                Link->ReportLinkError(e.kind, LastReadCount, kTpsCount);
                TableComp->ShowDone(QString());
            });
        } catch (const std::exception&) {
        }
    } catch (const EchoFailed&) {
    } catch (const platform::ShutdownError&) {
    } catch (const Stopped&) {
    } catch (const std::exception& e) {
        try {
            platform::synchronize([&] {
                Link->ReportPortError(e);
                TableComp->ShowDone(QString());
            });
        } catch (const std::exception&) {
        }
    }
    // The held-back update goes out before anybody else may take the link.
    TableComp->FinishWrite();
    // Released explicitly, since the lease is a member and would otherwise last as long as this
    // object.
    Lease.Release();
}
