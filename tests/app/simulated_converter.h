#pragma once
// The main window connected to a simulated converter, as after a converter answered: the socket
// open, both connected flags set and the table given the link. Given a converter, the window
// connects to that one again.
#include "app/tabbed_form.h"
#include "converter/widgets/table.h"
#include "link/bt_method.h"
#include "link/rxtx.h"
#include "sim/sim_bluetooth.h"

#include <memory>

inline std::shared_ptr<sim::SimConverter> connectSimulatedConverter(
    TTabbedForm& form, std::shared_ptr<sim::SimConverter> converter = std::make_shared<sim::SimConverter>())
{
    auto adapter = std::make_unique<sim::SimBluetooth>();
    adapter->SetEnabled(true);
    auto device = adapter->addDevice(QStringLiteral("TPS converter"), QStringLiteral("00:11:22:33:44:55"), converter);
    form.BtMethod->Bluetooth = std::move(adapter);
    form.BtMethod->OpenServiceSocket(device, platform::kSerialPortServiceUuid, false)->Connect();
    form.BtMethod->Connected = true;
    form.RxTx->ConverterConnected = true;
    form.TableComp->SetRxTx(form.RxTx.get());
    return converter;
}
