#pragma once
// The main window connected to a simulated converter, as after a converter answered: the socket
// open, both connected flags set and the table given the link. Given a converter, the window
// connects to that one again.
#include "app/tabbed_form.h"
#include "converter/widgets/table.h"
#include "link/bt_method.h"
#include "link/rxtx.h"
#include "log/widgets/tovix_log.h"
#include "platform/clock.h"
#include "sim/sim_bluetooth.h"
#include "tabbed_form_fixture.h"

#include <QList>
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

// The window shown and connected to a simulated converter, on a virtual clock.
class ConnectedWindowTest : public TabbedFormTest {
protected:
    void SetUp() override
    {
        showForm();
        converter = connectSimulatedConverter(*form);
    }
    void TearDown() override
    {
        if (form && form->Log)
            form->Log->StopReader();
        TabbedFormTest::TearDown();
    }
    // Every write the converter got, in order.
    QList<QByteArray> writes() const
    {
        const auto all = converter->writes();
        return QList<QByteArray>(all.begin(), all.end());
    }

    platform::VirtualClock clock;
    platform::ScopedClock scopedClock{clock};
    std::shared_ptr<sim::SimConverter> converter;
};
