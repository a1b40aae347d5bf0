#pragma once
// A connected converter for the main window's tests: once it gets "fiusfiul" it streams good
// frames without end, so a started stream stays running until the test stops it.
#include "app/tabbed_form.h"
#include "bus_recorder.h"
#include "link/bt_method.h"
#include "link/rxtx.h"
#include "live_frames.h"
#include "scripted_socket.h"
#include "sim/sim_bluetooth.h"

#include <memory>

inline std::shared_ptr<testsupport::ScriptedSocket> connectStreamingConverter(TTabbedForm& form)
{
    auto socket = std::make_shared<testsupport::ScriptedSocket>();
    form.BtMethod->Bluetooth = std::make_unique<sim::SimBluetooth>(socket);
    form.BtMethod->OpenServiceSocket(nullptr, platform::kSerialPortServiceUuid, false);
    form.RxTx->ConverterConnected = true;
    socket->onSend([converter = socket.get()](const QByteArray& bytes) {
        if (bytes == "fiusfiul")
            converter->feedForever(testsupport::frames(0, 10));
    });
    return socket;
}
