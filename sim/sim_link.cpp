/*
 * Pairs one simulated converter with an adapter that link owns, and opens or releases the serial
 * socket for it.
 */
#include "sim/sim_link.h"

namespace sim {

namespace {
std::unique_ptr<SimBluetooth> makeAdapter(SimBluetooth*& raw)
{
    auto adapter = std::make_unique<SimBluetooth>();
    raw = adapter.get();
    return adapter;
}
}  // namespace

// bluetooth is declared before link, so its null initialiser runs first and makeAdapter's
// assignment survives; the body can then use it.
SimLink::SimLink(bool connect) : link(&bus, makeAdapter(bluetooth)), rxtx(&link, &bus)
{
    device = bluetooth->addDevice(kName, kAddress, converter);
    if (connect)
        this->connect();
}

SimLink::~SimLink()
{
    link.ReleaseSocket();
}

void SimLink::connect()
{
    auto socket = link.OpenServiceSocket(device, platform::kSerialPortServiceUuid, false);
    socket->Connect();
    link.Connected = true;
    rxtx.ConverterConnected = true;
}

QByteArray SimLink::read(int count)
{
    QByteArray bytes(count, '\0');
    bytes.truncate(rxtx.Read(bytes.data(), count));
    return bytes;
}

}  // namespace sim
