#pragma once
// The pieces every device query of the link shares: the texts it logs, finding a device's
// services, opening the serial-port socket, the drain with the stop word, the version query and
// the restart of a live stream that the lost link interrupted.
#include "platform/bluetooth.h"
#include "platform/clock.h"

#include <QString>
#include <QUuid>
#include <QtGlobal>

class TBTMethod;

namespace handshake {

extern const QString kAdvice;
extern const QString kServicesError;    // then the error's message and kAdvice
extern const QString kConnectionError;  // then the error's message and kAdvice
extern const QString kRightLength;
extern const QString kWrongLength;

// "\nUUID: '00001101 0000 1000 8000 00805F9B34FB'\n": the UUID's groups in upper-case hex,
// blanks in place of hyphens.
QString uuidLine(const QUuid& Uuid);
// Devices vary the rest of the serial-port UUID; its first group (00001101) is what counts.
bool isSerialPort(const QUuid& Uuid);
// "\nПрошивка/Firmvare V:1.8" for the version byte 18.
QString firmwareText(quint8 Version);
// "\nOK!" when the whole reply came, "\nОШИБКА/FALSE!" otherwise.
QString verdictText(qint32 Received, qint32 Expected);

// Device `Index` of the link's paired devices, with its services stored in the link's Services.
// Raises platform::Exception for an index outside the list (a missing list counts as empty).
platform::TBluetoothDevicePtr lookUpServices(TBTMethod& Link, qint32 Index);
// Opens the link's socket on the device's service (insecure) and connects it. A disabled adapter
// gives no socket: that raises "Bluetooth is switched off".
void openAndConnect(TBTMethod& Link, const platform::TBluetoothDevicePtr& Device, const QUuid& Service);
// Sends the stop word and, for every byte that still comes within 500 ms, sends it again.
// False when the device does not fall silent (4,096 bytes or 10 s) or `Stop` fired.
bool drainWithStopWord(TBTMethod& Link, const platform::CancelToken& Stop);
// Sends the version query and receives the reply into the link's DeviceTest; returns its length.
qint32 queryVersion(TBTMethod& Link);
// After an accepted reply: a stream that was running when the link was lost is started again.
// A short reply (an older converter) always clears the flag; a full one clears it 300 ms after
// the restart, and only when it restarted the stream.
void restartLiveStream(TBTMethod& Link, bool ShortReply, const platform::CancelToken& Stop);

}  // namespace handshake
