/*
 * Builds SDP requests, checks the replies and searches them for an RFCOMM channel.
 * sdpRfcommChannel drives the exchange: it sends a request, appends the returned part of the
 * attribute lists and repeats with the server's continuation until that is empty. Only then are
 * the joined bytes walked, because a server may split them in the middle of an element. Lengths
 * from the device are checked against the enclosing range before the bytes are read, and a
 * mismatch raises an exception.
 */
#include "platform/bluez/sdp.h"

#include "platform/errors.h"

namespace platform::bluez {
namespace {

constexpr quint8 kErrorResponse = 0x01;
constexpr quint8 kSearchAttributeRequest = 0x06;
constexpr quint8 kSearchAttributeResponse = 0x07;
constexpr quint16 kProtocolDescriptorList = 0x0004;
constexpr quint32 kRfcommUuid = 0x0003;

enum ElementType : quint8 { kNil = 0, kUint = 1, kSint = 2, kUuid = 3, kSequence = 6, kAlternative = 7 };

void putU16(QByteArray& out, quint16 v)
{
    out.append(char(v >> 8));
    out.append(char(v & 0xFF));
}

// Does no range check against the PDU: callers make sure that the bytes exist. The result holds at
// most 4 bytes; 01 02 reads as 258.
quint32 readBigEndian(const QByteArray& b, qsizetype at, int size)
{
    quint32 v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | quint8(b[at + i]);
    return v;
}

[[noreturn]] void malformed()
{
    throw Exception(QStringLiteral("SDP: malformed reply"));
}

struct Element {
    quint8 type = kNil;
    qsizetype body = 0;  // offset of the contents
    qsizetype size = 0;  // bytes of the contents
    qsizetype end() const { return body + size; }
};

// The header byte holds the type in its upper five bits and a size index in the lower three.
// Indexes 0 to 4 mean 1, 2, 4, 8 or 16 bytes; 5 to 7 mean that a length of 1, 2 or 4 bytes
// follows. So 0x19 is a UUID of 2 bytes, and 0x35 0x11 is a sequence with 17 bytes of contents.
Element elementAt(const QByteArray& b, qsizetype at, qsizetype limit)
{
    if (at >= limit)
        malformed();
    const quint8 head = quint8(b[at]);
    Element e;
    e.type = head >> 3;
    const int sizeIndex = head & 0x07;
    e.body = at + 1;
    if (sizeIndex < 5) {
        e.size = e.type == kNil ? 0 : (qsizetype(1) << sizeIndex);
    } else {
        const int lengthBytes = 1 << (sizeIndex - 5);
        if (e.body + lengthBytes > limit)
            malformed();
        e.size = readBigEndian(b, e.body, lengthBytes);
        e.body += lengthBytes;
    }
    // The limit is the end of the enclosing sequence, so a child cannot reach past its parent.
    if (e.end() > limit)
        malformed();
    return e;
}

// A UUID element as its 32-bit short form when it lies in the Bluetooth base range.
bool shortUuid(const QByteArray& b, const Element& e, quint32& out)
{
    static const QByteArray base = QByteArray::fromHex("00001000800000805f9b34fb");
    if (e.type != kUuid)
        return false;
    if (e.size == 2 || e.size == 4) {
        out = readBigEndian(b, e.body, int(e.size));
        return true;
    }
    // In the long form the last 12 bytes must equal the base; the first 4 then carry the short
    // value.
    if (e.size == 16 && b.mid(e.body + 4, 12) == base) {
        out = readBigEndian(b, e.body, 4);
        return true;
    }
    return false;
}

// Walks every sequence below [at, limit) looking for { UUID RFCOMM, uint8 channel }.
int findChannel(const QByteArray& b, qsizetype at, qsizetype limit, int depth)
{
    // Nesting depth is set by the device, so the recursion needs a bound to protect the stack.
    if (depth > 16)
        malformed();
    bool first = true;
    bool afterRfcomm = false;
    while (at < limit) {
        const Element e = elementAt(b, at, limit);
        // For 35 05 19 00 03 08 05 the walk enters the 5-byte sequence, sees UUID 0x0003 first and
        // then a one-byte uint, and returns 5.
        if (afterRfcomm && e.type == kUint && e.size == 1)
            return quint8(b[e.body]);
        quint32 uuid = 0;
        // Recomputed for each element, so the channel must directly follow an RFCOMM UUID that
        // opens its sequence.
        afterRfcomm = first && shortUuid(b, e, uuid) && uuid == kRfcommUuid;
        if (e.type == kSequence || e.type == kAlternative) {
            const int channel = findChannel(b, e.body, e.end(), depth + 1);
            if (channel >= 0)
                return channel;
        }
        first = false;
        at = e.end();
    }
    return -1;
}

}  // namespace

QByteArray sdpSearchAttributeRequest(quint16 transactionId, const QUuid& uuid, const QByteArray& continuation)
{
    QByteArray params;
    params.append(char(0x35));  // sequence, 1-byte length
    // 17 is the UUID's header byte plus its 16 bytes; the 3 further down is likewise one header
    // byte plus a 2-byte id.
    params.append(char(17));
    params.append(char(0x1C));  // UUID, 16 bytes
    params.append(uuid.toRfc4122());
    putU16(params, 0xFFFF);     // maximum attribute byte count
    params.append(char(0x35));
    params.append(char(3));
    params.append(char(0x09));  // uint16 attribute id
    putU16(params, kProtocolDescriptorList);
    // Without a continuation this is a single 0 byte, which brings the parameters to 27 bytes and
    // the PDU to 32.
    params.append(char(continuation.size()));
    params.append(continuation);

    QByteArray pdu;
    pdu.append(char(kSearchAttributeRequest));
    putU16(pdu, transactionId);
    putU16(pdu, quint16(params.size()));
    return pdu + params;
}

SdpResponse parseSdpSearchAttributeResponse(const QByteArray& pdu, quint16 transactionId)
{
    // The header takes 5 bytes: PDU id, transaction id (2) and parameter length (2).
    if (pdu.size() < 5 || readBigEndian(pdu, 1, 2) != transactionId)
        malformed();
    const qsizetype paramLength = readBigEndian(pdu, 3, 2);
    if (pdu.size() < 5 + paramLength)
        malformed();
    const quint8 id = quint8(pdu[0]);
    if (id == kErrorResponse) {
        // An error response too short to hold a code is reported as error 0.
        const quint32 code = paramLength >= 2 ? readBigEndian(pdu, 5, 2) : 0;
        throw Exception(QStringLiteral("SDP error %1").arg(code));
    }
    if (id != kSearchAttributeResponse || paramLength < 3)
        malformed();
    const qsizetype count = readBigEndian(pdu, 5, 2);
    // Room must remain for the continuation length byte after the lists: with 10 parameter bytes,
    // count can be 7 at most.
    if (7 + count + 1 > 5 + paramLength)
        malformed();
    SdpResponse r;
    r.attributeLists = pdu.mid(7, count);
    const int continuationLength = quint8(pdu[7 + count]);
    if (continuationLength > 16 || 7 + count + 1 + continuationLength > 5 + paramLength)
        malformed();
    r.continuation = pdu.mid(7 + count + 1, continuationLength);
    return r;
}

int rfcommChannelIn(const QByteArray& attributeLists)
{
    return findChannel(attributeLists, 0, attributeLists.size(), 0);
}

int sdpRfcommChannel(const QUuid& uuid, const SdpExchange& exchange)
{
    QByteArray lists;
    QByteArray continuation;
    quint16 transaction = 1;
    do {
        // A server that keeps continuing would hold the connection up for good.
        if (transaction > kMaxSdpRounds)
            throw Exception(QStringLiteral("SDP: the server sends no end of its reply"));
        const QByteArray pdu = exchange(sdpSearchAttributeRequest(transaction, uuid, continuation));
        const SdpResponse r = parseSdpSearchAttributeResponse(pdu, transaction);
        lists += r.attributeLists;
        continuation = r.continuation;
        // Each round has a new transaction id, so a late reply to an earlier request is rejected
        // by the parser.
        ++transaction;
    } while (!continuation.isEmpty());
    return rfcommChannelIn(lists);
}

}  // namespace platform::bluez
