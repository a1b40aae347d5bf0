#pragma once
// A connected converter for the main window's tests: once it gets "fiusfiul" it streams good
// frames without end, so a started stream stays running until the test stops it.
#include "../log/scripted_link.h"
#include "../log/stream_support.h"
#include "app/tabbed_form.h"
#include "link/bt_method.h"
#include "link/rxtx.h"

#include <memory>

inline std::shared_ptr<testlog::ScriptedSocket> connectStreamingConverter(TTabbedForm& form)
{
    auto socket = std::make_shared<testlog::ScriptedSocket>();
    form.BtMethod->Bluetooth = std::make_unique<testlog::ScriptedAdapter>(socket);
    form.BtMethod->OpenServiceSocket(nullptr, platform::kSerialPortServiceUuid, false);
    form.RxTx->ConverterConnected = true;
    socket->onSend([converter = socket.get()](const QByteArray& bytes) {
        if (bytes == "fiusfiul")
            converter->feedForever(testlog::frames(0, 10));
    });
    return socket;
}
