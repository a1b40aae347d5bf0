#pragma once
// The few bytes of the Service Discovery Protocol that finding a service's RFCOMM channel
// needs: one ServiceSearchAttributeRequest for the protocol descriptor list, its response,
// and the walk through the data elements. No I/O here; rfcomm.h sends and receives.
#include <QByteArray>
#include <QUuid>
#include <QtGlobal>
#include <functional>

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

// Sends a request through `exchange` (which returns the reply PDU) and again with each
// continuation the server gives, then returns the RFCOMM channel of the service `uuid`, or -1.
// Raises platform::Exception on an error response, malformed bytes, or a server that is still
// continuing after kMaxSdpRounds replies.
constexpr int kMaxSdpRounds = 64;
using SdpExchange = std::function<QByteArray(const QByteArray& request)>;
int sdpRfcommChannel(const QUuid& uuid, const SdpExchange& exchange);

}  // namespace platform::bluez
