/*
 * Carries byte traffic to the converter by passing each read and write to TBTMethod, and hands out
 * the link to one user at a time. A lease is won by flipping one atomic flag and given back when
 * the lease object lets go, which wakes the threads waiting in Acquire. Reads and writes don't
 * check for a lease, so callers must take one before an exchange and keep it until the last reply
 * byte is read.
 */
#include "link/rxtx.h"

#include "link/bt_method.h"
#include "platform/dialogs.h"
#include "platform/ui_dispatch.h"

#include <algorithm>
#include <utility>

EConverterNotSilent::EConverterNotSilent()
    : Exception(QString::fromUtf8("Converter doesn't stop sending. Please stop the live stream or restart the converter.\n\n"
                                  "Конвертер не прекращает передачу. Остановите поток данных или перезапустите конвертер"))
{
}

TLinkLease::TLinkLease(TLinkLease&& Other) noexcept : link_(std::exchange(Other.link_, nullptr)) {}

TLinkLease& TLinkLease::operator=(TLinkLease&& Other) noexcept
{
    // Without this test a self-move would release the link and leave the lease empty.
    if (this != &Other) {
        Release();
        link_ = std::exchange(Other.link_, nullptr);
    }
    return *this;
}

void TLinkLease::Release()
{
    // The pointer is cleared before the call, so a second Release, or the destructor after it,
    // does nothing.
    if (TRXTX* link = std::exchange(link_, nullptr))
        link->release();
}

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

qsizetype TRXTX::ReadInPlace(qint32 Min, const ReceiveTake& Take)
{
    return BtMethod->ReceiveInPlace(Min, kReadTimeoutMs, Take);
}

qint32 TRXTX::ReadAvailable(void* Buffer, qint32 Count)
{
    return BtMethod->ReceiveOnce(Buffer, Count, kReadAvailableTimeoutMs);
}

void TRXTX::Purge()
{
    // What already came (the rest of an ended burst, a short read's bytes) goes at once: only
    // bytes that keep arriving now say that the converter does not fall silent.
    BtMethod->DropUndelivered();
    platform::Clock& clock = platform::clock();
    const qint64 start = clock.nowMs();
    int dropped = 0;
    quint8 scratch = 0;
    // One byte is taken per pass, and both limits are tested only after a byte arrives: the 4096th
    // byte throws, while a quiet 500 ms ends the loop normally.
    while (BtMethod->Receive(&scratch, 1, kPurgeTimeoutMs) != 0) {
        if (++dropped >= kPurgeLimitBytes || clock.nowMs() - start >= kPurgeLimitMs)
            throw EConverterNotSilent();
    }
}

TLinkLease TRXTX::TryAcquire(const QString& BusyText)
{
    // Under the lease lock, so a user refused right now reads this holder's text.
    std::lock_guard lock(leaseMutex_);
    // The exchange returns the old value, so of several callers only one sees true. A refused
    // caller leaves before busyText_ is touched, which keeps the holder's text.
    if (!linkFree_.exchange(false))
        return {};
    busyText_ = BusyText;
    return TLinkLease(this);
}

TLinkLease TRXTX::Acquire(const QString& BusyText, qint64 TimeoutMs, const platform::CancelToken* Stop)
{
    platform::Clock& clock = platform::clock();
    const qint64 start = clock.nowMs();
    // Each pause lasts at least a millisecond of real time, so a holder on another thread gets
    // on even under a clock that only moves when somebody waits.
    const auto pause = std::max<std::chrono::nanoseconds>(clock.realDuration(kAcquirePollMs), std::chrono::milliseconds(1));
    for (;;) {
        // Trying comes before the stop and timeout tests, so a TimeoutMs of 0 still makes one
        // attempt.
        if (TLinkLease lease = TryAcquire(BusyText))
            return lease;
        if ((Stop && Stop->cancelled()) || (TimeoutMs >= 0 && clock.nowMs() - start >= TimeoutMs))
            return {};
        // Runs without leaseMutex_ held: a served call may take or release a lease, which locks
        // this non-recursive mutex.
        platform::serveUi();
        {
            std::unique_lock lock(leaseMutex_);
            // Waking only means the link looked free; another thread may win it first, so the loop
            // goes back to TryAcquire.
            released_.wait_for(lock, pause, [this] { return linkFree_.load(); });
        }
        clock.waited(kAcquirePollMs);
    }
}

QString TRXTX::BusyText() const
{
    std::lock_guard lock(leaseMutex_);
    return busyText_;
}

void TRXTX::release()
{
    {
        // Changing the flag under the mutex keeps a waiter from missing the notification between
        // its test and its sleep.
        std::lock_guard lock(leaseMutex_);
        linkFree_ = true;
    }
    released_.notify_all();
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
    // Only the first letter of Kind counts, and a kind starting with neither E nor V shows
    // nothing.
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
