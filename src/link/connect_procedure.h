#pragma once
// What the connection procedures share: the attempt loop over the paired devices (earlier chain),
// and the device query over one device's services (every handshake). They differ in where their
// texts go, what the texts hold, how a device is queried and which replies they accept; the
// subclasses say that.
#include "platform/bluetooth.h"
#include "platform/clock.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtGlobal>

class TBTMethod;

// A status label is any control with a "text" property. It is read and written on the UI thread
// only; a missing label reads as empty and takes nothing.
QString labelText(const QPointer<QObject>& Label);
void setLabelText(const QPointer<QObject>& Label, const QString& Text);
// From any thread, waiting for the UI thread: the label shows `Text`.
void showInLabel(const QPointer<QObject>& Label, const QString& Text);
// From any thread, waiting for the UI thread: `Log` := the label's text followed by `Text`, and
// the label shows `Log`.
void showAfterLabelText(const QPointer<QObject>& Label, QString& Log, const QString& Text);

namespace connect_texts {
extern const QString kAttemptHeader;    // then the attempt number
extern const QString kTarget;           // then the address tried first
extern const QString kDeviceFound;      // then the device's name, a blank and its address
extern const QString kFirstSuccess;
extern const QString kAutosearch;
extern const QString kSecondSuccess;
extern const QString kNotFound;
extern const QString kNoPairedDevices;  // without a line break before it
}  // namespace connect_texts

// Attempts until the link is up: each refreshes the paired devices, tries the device at the
// target address (pass 1), then every paired device (pass 2), and pauses 2 s when none answered.
// A device that answers becomes the remembered one, the link is marked connected and
// MSG_BT_CONNECTED goes out. The loop also ends when no device is paired, and at its stop.
class ConnectAttempts {
public:
    ConnectAttempts(TBTMethod& Link, const platform::CancelToken& Stop) : Link(Link), Stop(Stop) {}
    virtual ~ConnectAttempts() = default;
    void Run();

protected:
    // The text of the attempt (its header, then the target line), and the step that shows it.
    virtual QString& AttemptLog() = 0;
    virtual void ShowAttemptLog() = 0;
    // The address that pass 1 looks for.
    virtual QString AttemptTarget() = 0;
    // Says that no device is paired (and pauses, where the procedure does); the run then ends.
    virtual void ShowNoPairedDevices() = 0;
    virtual void Show(const QString& Text) = 0;
    // The text after a device answered.
    virtual void ShowSuccess(const QString& Text) { Show(Text); }
    virtual bool TryConnectServices(qint32 Index) = 0;

    bool Pause(qint64 Ms);  // false when the run is being stopped

    TBTMethod& Link;
    const platform::CancelToken& Stop;

private:
    // One pass over the devices (only those at `Target`, when given); true when one answered.
    bool pass(const QString* Target, const QString& SuccessText);
};

// Attempts through the link's own steps, in the mode BroadcastMode chooses: the target is the
// remembered address, and a list without devices ends the run after 5 s. Subclasses query.
class LinkAttempts : public ConnectAttempts {
public:
    using ConnectAttempts::ConnectAttempts;

protected:
    QString& AttemptLog() override;
    void ShowAttemptLog() override;
    QString AttemptTarget() override;
    void ShowNoPairedDevices() override;
    void Show(const QString& Text) override;
};

// Queries one paired device: reads its services, shows each, and on the serial-port service
// opens a socket, drains the converter, asks for the version and shows the reply byte by byte.
// True when the reply is accepted; the socket then stays open and SelectedDevice holds the index.
class ServiceQuery {
public:
    ServiceQuery(TBTMethod& Link, const platform::CancelToken& Stop) : Link(Link), Stop(Stop) {}
    virtual ~ServiceQuery() = default;
    bool Run(qint32 Index);

protected:
    virtual void Show(const QString& Text) = 0;
    // The service lines and the reply: the link's log keeps them in every reporting mode.
    virtual void ShowKept(const QString& Text) { Show(Text); }
    // "\n", the service's name and its UUID line.
    virtual QString ServiceLine(const platform::TBluetoothService& Service) const;
    // The counts, the verdict and one line per reply byte.
    virtual QString ReplyReport(qint32 Received) const;
    // Whether a reply of `Received` bytes (now in the link's DeviceTest) comes from a converter.
    virtual bool Accepts(qint32 Received) const = 0;
    // The short form of an older converter: the version byte alone, first.
    virtual bool ShortReply(qint32 Received) const { return Received == 1; }
    virtual void Accepted(bool ShortReply) { (void)ShortReply; }

    // The little-endian device code at the start of the last reply.
    quint16 ReplyCode() const;

    TBTMethod& Link;
    const platform::CancelToken& Stop;
};
