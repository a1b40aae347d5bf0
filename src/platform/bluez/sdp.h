#pragma once
// The few bytes of the Service Discovery Protocol that finding a service's RFCOMM channel
// needs: one ServiceSearchAttributeRequest for the protocol descriptor list, its response,
// and the walk through the data elements. No I/O here; rfcomm.h sends and receives.
#include <QByteArray>
#include <QUuid>
#include <QtGlobal>

namespace platform::bluez {

// A request for attribute 0x0004 (protocol descriptor list) of every record that holds `uuid`.
QByteArray sdpSearchAttributeRequest(quint16 transactionId, const QUuid& uuid,
                                     const QByteArray& continuation = {});

struct SdpResponse {
    QByteArray attributeLists;  // this part of the attribute lists
    QByteArray continuation;    // empty when the server has sent everything
};

// Parses a ServiceSearchAttributeResponse with the given transaction id; raises
// platform::Exception on an error response or malformed bytes.
SdpResponse parseSdpSearchAttributeResponse(const QByteArray& pdu, quint16 transactionId);

// The RFCOMM channel in the attribute lists (the first one when several records hold one),
// or -1 when there is none. Raises platform::Exception on malformed data elements.
int rfcommChannelIn(const QByteArray& attributeLists);

}  // namespace platform::bluez
