#include "link/rxtx.h"

#include "link/bt_method.h"
#include "platform/dialogs.h"

TRXTX::TRXTX(TBTMethod* BtMethod, TTovixBroadcaster* Broadcaster) : Broadcaster(Broadcaster), BtMethod(BtMethod)
{
    if (Broadcaster)
        Broadcaster->Subscribe(this);
}

TRXTX::~TRXTX() = default;

void TRXTX::Dispatch(TBroadcastMessage&) {}

qint32 TRXTX::Write(const void* Data, qint32 Count)
{
    BtMethod->Send(Data, Count);
    return Count;
}

qint32 TRXTX::Write(const QByteArray& Bytes)
{
    return Write(Bytes.constData(), static_cast<qint32>(Bytes.size()));
}

qint32 TRXTX::Read(void* Buffer, qint32 Count)
{
    return BtMethod->Receive(Buffer, Count, kReadTimeoutMs);
}

qint32 TRXTX::ReadAvailable(void* Buffer, qint32 Count)
{
    return BtMethod->ReceiveOnce(Buffer, Count, kReadAvailableTimeoutMs);
}

void TRXTX::Purge()
{
    quint8 scratch = 0;
    while (BtMethod->Receive(&scratch, 1, kPurgeTimeoutMs) != 0) {
    }
}

std::unique_lock<std::recursive_mutex> TRXTX::LockWrites()
{
    return BtMethod->LockSender();
}

void TRXTX::ReportPortError(const std::exception& E)
{
    if (dynamic_cast<const EComPort*>(&E)) {
        platform::showMessage(QStringLiteral(
            "COM port doesn't open or used by other application \nCOM порт не выбран или используется  другим приложением"));
        return;
    }
    platform::showMessage(platform::messageOf(E));
}

void TRXTX::ReportLinkError(const QString& Kind, qint32 Received, qint32 Expected)
{
    if (Kind.startsWith(QLatin1Char('E'))) {
        BtMethod->Connected = false;
        platform::showMessage(
            QStringLiteral("Converter doesn't respond. Please check supply voltage,COM port cable, Bluetooth adapter.\n\n"
                           "Конвертер не отвечает. Проверьте наличие питания, кабель COM порта, адаптер Bluetooth\n\n\n")
            + QString::number(Received) + QStringLiteral(" of/из ") + QString::number(Expected)
            + QStringLiteral(" Recieved/Получено"));
    } else if (Kind.startsWith(QLatin1Char('V'))) {
        platform::showMessage(QStringLiteral("Verification error.\n\nОшибка верификации.\n\n\n"));
    }
}
