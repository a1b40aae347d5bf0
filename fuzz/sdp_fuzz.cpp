// The SDP parser, fed what a device answers while its serial-port channel is looked up: the
// first byte chooses whether the replies carry the request's transaction id; the rest are the
// reply PDUs, each after a two-byte big-endian length. A device that has said everything it
// had repeats its last reply, as a broken one may. The bytes are also walked as attribute
// lists directly.
#include "fuzz_check.h"
#include "platform/bluetooth.h"
#include "platform/bluez/sdp.h"
#include "platform/errors.h"

#include <cstdint>
#include <vector>

using namespace platform::bluez;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const int channel = rfcommChannelIn(bytes);
        FUZZ_CHECK(channel >= -1 && channel <= 255);
    } catch (const platform::Exception&) {
    }
    if (bytes.isEmpty())
        return 0;

    const bool ownTransactionIds = (quint8(bytes[0]) & 1) != 0;
    std::vector<QByteArray> replies;
    for (qsizetype at = 1; at + 2 <= bytes.size();) {
        const qsizetype length = (quint8(bytes[at]) << 8) | quint8(bytes[at + 1]);
        replies.push_back(bytes.mid(at + 2, length));
        at += 2 + length;
    }
    size_t exchanges = 0;
    const SdpExchange exchange = [&](const QByteArray& request) {
        FUZZ_CHECK(request.size() >= 5);
        if (replies.empty())
            throw platform::Exception(QStringLiteral("no reply"));
        QByteArray reply = replies[std::min(exchanges, replies.size() - 1)];
        ++exchanges;
        if (ownTransactionIds && reply.size() >= 3) {
            reply[1] = request[1];
            reply[2] = request[2];
        }
        return reply;
    };
    try {
        const int channel = sdpRfcommChannel(platform::kSerialPortServiceUuid, exchange);
        FUZZ_CHECK(channel >= -1 && channel <= 255);
    } catch (const platform::Exception&) {
    }
    FUZZ_CHECK(exchanges <= size_t(kMaxSdpRounds));
    return 0;
}
