#include "link/bt_method.h"

TBTMethod::TBTMethod(TTovixBroadcaster* Broadcaster) : Broadcaster(Broadcaster) {}

TBTMethod::~TBTMethod() = default;

void TBTMethod::AddAcceptedDeviceCode(qint32 Code)
{
    AcceptedDeviceCodes.push_back(Code);
}

void TBTMethod::StopTasks() {}
