/*
 * Finds a paired device that answers the version query and makes it the link's connected device.
 * ConnectAttempts::Run repeats attempts: it refreshes the paired devices, tries the target
 * address, then searches the whole list. Its pass method calls TryConnectServices for a candidate,
 * and ServiceQuery::Run does that work by opening the device's serial-port services and judging
 * the reply. Subclasses decide where texts go, which address is the target and which replies
 * count. State is shared through Link, and the stop token is checked between steps so that a
 * cancelled run ends early.
 */
#include "link/connect_procedure.h"

#include "link/bt_method.h"
#include "link/handshake_steps.h"
#include "platform/ui_dispatch.h"

#include <QVariant>

namespace connect_texts {
const QString kAttemptHeader = QStringLiteral("\n\n\nПопытка подключения/ Connection attempt#: ");
const QString kTarget = QStringLiteral("\nПокдлючаюсь к:\nTrying to connect to: \n");
const QString kDeviceFound = QStringLiteral("\n DEVICE FOUND: ");
const QString kFirstSuccess = QStringLiteral("\nУСПЕШНО ПОДКЛЮЧИЛИСЬ! :)\nSUCCESSFULLY CONNECTED! :)");
const QString kAutosearch =
    QStringLiteral("\n\n Устройство не найдено, делаю автопоиск: \nDevice not found, trying to autosearch\n...");
const QString kSecondSuccess = QStringLiteral("\nУСПЕШНО ПОДКЛЮЧИЛИСЬ! \nSUCCESSFULLY CONNECTED! \n   :)");
const QString kNotFound = QStringLiteral("\n\nУСТРОЙСТВО НЕ НАЙДЕНО! \nDEVICE NOT FOUND! \n   :(");
const QString kNoPairedDevices = QStringLiteral("Не найдено спаренных блютуз устройств!\n Not found paired bluetooth devices!");
}  // namespace connect_texts

namespace {

constexpr qint64 kFailedAttemptPauseMs = 2000;
constexpr qint64 kNoPairedDevicesPauseMs = 5000;
constexpr qint64 kFailedQueryPauseMs = 5000;

}  // namespace

using namespace connect_texts;

QString labelText(const QPointer<QObject>& Label)
{
    // A label that was never set or has been destroyed reads as empty text.
    return Label ? Label->property("text").toString() : QString();
}

void setLabelText(const QPointer<QObject>& Label, const QString& Text)
{
    if (Label)
        Label->setProperty("text", Text);
}

void showInLabel(const QPointer<QObject>& Label, const QString& Text)
{
    // The label is looked up inside the synchronized step, so the check for a destroyed label and
    // its use happen together on the UI thread.
    platform::synchronize([&] { setLabelText(Label, Text); });
}

void showAfterLabelText(const QPointer<QObject>& Label, QString& Log, const QString& Text)
{
    platform::synchronize([&] {
        // Builds on what the label shows now, not on the old Log, so text set by someone else is
        // kept and Log is brought into line with it.
        Log = labelText(Label) + Text;
        setLabelText(Label, Log);
    });
}

bool ConnectAttempts::Pause(qint64 Ms)
{
    return platform::clock().sleepMs(Ms, &Stop);
}

void ConnectAttempts::Run()
{
    // A run starts from a closed link. A failing close is ignored, since the socket is being given
    // up anyway.
    if (Link.Connected && Link.Socket()) {
        try {
            Link.CloseSocket();
        } catch (const platform::Exception&) {
        }
    }
    Link.Connected = false;
    while (!Link.Connected && !Stop.cancelled()) {
        AttemptLog() = kAttemptHeader + QString::number(Link.AttemptCount);
        ShowAttemptLog();
        // The counter belongs to the link, not to the run, so numbering continues when a watchdog
        // starts another run.
        ++Link.AttemptCount;

        Link.RefreshPairedDevices();
        // Checks the stored list, not the refresh result: after a failed refresh, devices from an
        // earlier one are still tried.
        if (!Link.PairedDevices || Link.PairedDevices->empty()) {
            ShowNoPairedDevices();
            return;
        }
        const QString target = AttemptTarget();
        AttemptLog() += kTarget + target;
        ShowAttemptLog();

        if (pass(&target, kFirstSuccess) || Stop.cancelled())
            return;
        Show(kAutosearch);
        // Without a target every listed device is a candidate, including the one that has just
        // failed as the target.
        if (pass(nullptr, kSecondSuccess) || Stop.cancelled())
            return;
        Show(kNotFound);
        if (!Pause(kFailedAttemptPauseMs))
            return;
    }
}

bool ConnectAttempts::pass(const QString* Target, const QString& SuccessText)
{
    // The list may be refreshed meanwhile; its count is read anew before every device.
    for (qint32 i = 0; !Stop.cancelled(); ++i) {
        // The local copy keeps this list alive if a refresh replaces it. If the new list has 1
        // device when i is 1, the pass ends instead of reading past the end.
        const auto devices = Link.PairedDevices;
        if (!devices || qint32(devices->size()) <= i)
            return false;
        const platform::TBluetoothDevicePtr device = devices->at(size_t(i));
        if (Target) {
            // Other addresses are skipped without a text or a query, so the first pass is quick
            // when the target is not paired.
            if (device->Address() != *Target)
                continue;
            Show(kDeviceFound + device->DeviceName() + ' ' + device->Address());
        }
        if (!TryConnectServices(i))
            continue;
        ShowSuccess(SuccessText);
        // Whoever sees the flag reads the address: it is in place first.
        Link.SetRememberedAddress(device->Address());
        Link.Connected = true;
        Link.PostBtConnected();
        return true;
    }
    return false;
}

QString& LinkAttempts::AttemptLog()
{
    return Link.LabelLog;
}

void LinkAttempts::ShowAttemptLog()
{
    Link.PublishAttemptLog();
}

QString LinkAttempts::AttemptTarget()
{
    // Read again for each attempt, so an address remembered in the meantime becomes the next
    // target.
    Link.TargetAddress = Link.RememberedAddress();
    return Link.TargetAddress;
}

void LinkAttempts::ShowNoPairedDevices()
{
    Link.AppendNoPairedDevicesLog();
    // The run ends after this, so the pause spaces out the runs of a watchdog that starts another.
    // A stop cuts it short.
    Pause(kNoPairedDevicesPauseMs);
}

void LinkAttempts::Show(const QString& Text)
{
    Link.ReportStep(Text);
}

QString ServiceQuery::ServiceLine(const platform::TBluetoothService& Service) const
{
    return '\n' + Service.Name + handshake::uuidLine(Service.UUID);
}

QString ServiceQuery::ReplyReport(qint32 Received) const
{
    const auto& test = Link.DeviceTest;
    QString text = QStringLiteral("\nBNTR: %1\nBR: %2").arg(test.VersionReplyExpected).arg(Received) +
                   handshake::verdictText(Received, test.VersionReplyExpected);
    for (qint32 j = 0; j < Received; ++j)
        text += QStringLiteral("\nReaded[%1]=%2").arg(j).arg(test.VersionReply[j]);
    return text;
}

quint16 ServiceQuery::ReplyCode() const
{
    const auto& reply = Link.DeviceTest.VersionReply;
    // Low byte first: the bytes 52 and 18 give 52 + 256 * 18 = 4660.
    return quint16(reply[0] + 256 * reply[1]);
}

bool ServiceQuery::Run(qint32 Index)
{
    platform::TBluetoothDevicePtr device;
    // Cleared before the lookup, so a failure cannot leave the services of the device queried
    // before.
    Link.Services.clear();
    try {
        device = handshake::lookUpServices(Link, Index);
    } catch (const platform::Exception& e) {
        Show(handshake::kServicesError + e.message() + handshake::kAdvice);
        // The pause delays the move to the next device after a failure and ends at once on a stop.
        platform::clock().sleepMs(kFailedQueryPauseMs, &Stop);
        return false;
    }
    if (Link.Services.empty())
        return false;

    Show('\n' + device->DeviceName());
    for (size_t s = 0; s < Link.Services.size() && !Stop.cancelled(); ++s) {
        const platform::TBluetoothService service = Link.Services[s];
        ShowKept(ServiceLine(service));
        // Other services are listed in the log but never opened.
        if (!handshake::isSerialPort(service.UUID))
            continue;
        try {
            handshake::openAndConnect(Link, device, service.UUID);
            if (!handshake::drainWithStopWord(Link, Stop)) {
                Show(handshake::kWrongLength);
                // Gives up the whole device, not just this service; the close after the loop deals
                // with the open socket.
                break;
            }
            const qint32 received = handshake::queryVersion(Link);
            ShowKept(ReplyReport(received));
            if (Accepts(received)) {
                const bool shortReply = ShortReply(received);
                Link.SelectedDevice = Index;
                // In a full reply bytes 0 and 1 form the device code, so the firmware value comes
                // from byte 2; a short reply has it in byte 0.
                Show(handshake::firmwareText(Link.DeviceTest.VersionReply[shortReply ? 0 : 2]));
                Accepted(shortReply);
                // Returns past both closes on purpose: the accepted socket stays open as the
                // link's connection.
                return true;
            }
            // An unaccepted reply closes this socket and lets the loop try the next service,
            // whereas an exception ends the query for the device.
            Link.CloseSocket();
        } catch (const platform::Exception& e) {
            Show(handshake::kConnectionError + e.message() + handshake::kAdvice);
            platform::clock().sleepMs(kFailedQueryPauseMs, &Stop);
            break;
        }
    }
    // Reached after a break, a stop or the last service, so a failed query leaves no open socket
    // behind.
    Link.CloseSocket();
    return false;
}
