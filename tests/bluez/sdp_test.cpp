// The SDP bytes behind the RFCOMM channel lookup, as worked examples.
#include "platform/bluez/rfcomm.h"
#include "platform/bluez/sdp.h"
#include "platform/errors.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

using namespace platform::bluez;

namespace {

const QUuid kSpp(QStringLiteral("00001101-0000-1000-8000-00805f9b34fb"));

// Lets the byte strings be written in spaced groups: "AB CD" becomes the two bytes AB and CD.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The reverse of hex(), used so that a failed comparison prints readable bytes. toHex() writes
// lower case, so expected text must too.
std::string spaced(const QByteArray& bytes)
{
    return bytes.toHex(' ').toStdString();
}

// A response PDU around the given attribute-list bytes and continuation state.
QByteArray response(quint16 transaction, const QByteArray& lists, const QByteArray& continuation = {})
{
    // Lengths are big-endian and built from the inside out. For transaction 1, lists 35 00 and
    // continuation 01 00, params is 00 02 35 00 02 01 00, seven bytes, and the PDU starts 07 00 01
    // 00 07. An empty continuation still leaves its length byte 00, which marks the last part.
    QByteArray params;
    params.append(char(lists.size() >> 8)).append(char(lists.size() & 0xFF)).append(lists);
    params.append(char(continuation.size())).append(continuation);
    QByteArray pdu;
    pdu.append(char(0x07)).append(char(transaction >> 8)).append(char(transaction & 0xFF));
    pdu.append(char(params.size() >> 8)).append(char(params.size() & 0xFF));
    return pdu + params;
}

// One record: L2CAP, then RFCOMM on channel 5.
const char* kSppRecord = "35 13 35 11 09 00 04 35 0C 35 03 19 01 00 35 05 19 00 03 08 05";

// The length 1b is 27: 19 bytes of service pattern, 2 for the byte limit ff ff, 5 for the
// attribute list and 1 for the empty continuation. A continuation replaces that last 00 with its
// own length and bytes.
TEST(Sdp, RequestAsksForTheProtocolDescriptorListOfTheService)
{
    EXPECT_EQ(spaced(sdpSearchAttributeRequest(0x0102, kSpp)),
              "06 01 02 00 1b"
              " 35 11 1c 00 00 11 01 00 00 10 00 80 00 00 80 5f 9b 34 fb"
              " ff ff 35 03 09 00 04 00");
    EXPECT_EQ(sdpSearchAttributeRequest(7, kSpp, hex("AB CD")).right(3), hex("02 AB CD"));
}

// 35 opens a sequence with a one-byte length, 19 and 1C are UUIDs of 2 and 16 bytes, and 08 is a
// one-byte number. The channel is the number following the RFCOMM UUID, so 08 0C gives 12 and 08
// 1E gives 30. Well-formed bytes without one give -1. In the last case tag 09 marks an integer and
// not a UUID, so the 08 07 behind it is not channel 7.
TEST(Sdp, ChannelFoundInAttributeLists)
{
    const struct {
        const char* name;
        const char* lists;
        int channel;
    } cases[] = {
        {"16-bit UUIDs", kSppRecord, 5},
        {"128-bit RFCOMM UUID",
         "35 21 35 1F 09 00 04 35 1A 35 03 19 01 00 35 13 1C 00 00 00 03 00 00 10 00 80 00 00 80 5F 9B 34 FB 08 0C",
         12},
        {"second record answers", "35 1D 35 08 09 00 04 35 03 19 01 00 35 11 09 00 04 35 0C 35 03 19 01 00 35 05 19 00 03 08 1E",
         30},
        {"L2CAP only", "35 0A 35 08 09 00 04 35 03 19 01 00", -1},
        {"no record", "35 00", -1},
        {"nothing at all", "", -1},
        {"attribute id 3 is no RFCOMM UUID", "35 0A 35 08 09 00 03 35 03 09 00 03 08 07", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rfcommChannelIn(hex(c.lists)), c.channel);
    }
}

TEST(Sdp, MalformedBytesRaise)
{
    // In turn: 19 bytes promised and 5 present, no length byte, a two-byte length cut in half, and
    // an inner sequence of 9 bytes inside an outer one of 5. Damage must throw, since -1 would
    // claim that the service has no channel.
    for (const char* lists : {"35 13 35 11 09 00 04", "35", "36 00", "35 05 35 09 09 00 04"}) {
        SCOPED_TRACE(lists);
        EXPECT_THROW(rfcommChannelIn(hex(lists)), platform::Exception);
    }
}

TEST(Sdp, ResponsesWithContinuationJoinUp)
{
    const QByteArray lists = hex(kSppRecord);
    // The 21-byte record is split after byte 9, right behind an inner length byte. Neither half
    // can be parsed alone, so the parts must be joined before the channel is looked up.
    const SdpResponse first = parseSdpSearchAttributeResponse(response(1, lists.left(9), hex("02 00 09")), 1);
    EXPECT_EQ(first.continuation, hex("02 00 09"));
    const SdpResponse last = parseSdpSearchAttributeResponse(response(2, lists.mid(9)), 2);
    EXPECT_TRUE(last.continuation.isEmpty());
    EXPECT_EQ(rfcommChannelIn(first.attributeLists + last.attributeLists), 5);
}

TEST(Sdp, LookupAsksAgainWithEachContinuationAndEndsWithTheLastReply)
{
    const QByteArray lists = hex(kSppRecord);
    std::vector<QByteArray> requests;
    // The lambda plays the server. Its replies carry transactions 1 and 2, so the lookup must
    // number its requests from 1 upwards and hand the continuation back unchanged.
    const int channel = sdpRfcommChannel(kSpp, [&](const QByteArray& request) {
        requests.push_back(request);
        return requests.size() == 1 ? response(1, lists.left(9), hex("02 00 09")) : response(2, lists.mid(9));
    });
    EXPECT_EQ(channel, 5);
    EXPECT_EQ(requests, (std::vector<QByteArray>{sdpSearchAttributeRequest(1, kSpp),
                                                 sdpSearchAttributeRequest(2, kSpp, hex("02 00 09"))}));
}

TEST(Sdp, LookupGivesUpOnAServerThatNeverStopsContinuing)
{
    // A broken server answers every request with more to come.
    int exchanges = 0;
    const auto endless = [&](const QByteArray& request) {
        // Stops a lookup that has lost its limit. The type is deliberately not
        // platform::Exception, so the catch below can't mistake it for the expected error.
        if (++exchanges > 10 * kMaxSdpRounds)
            throw std::runtime_error("the lookup does not end");
        // Echoes the request's own transaction number; a wrong one would be rejected at once and
        // the round limit never reached. The quint8 casts keep bytes from 0x80 up from turning
        // negative.
        const quint16 transaction = quint16(quint8(request[1]) << 8 | quint8(request[2]));
        return response(transaction, hex("35 00"), hex("01 00"));
    };
    try {
        sdpRfcommChannel(kSpp, endless);
        ADD_FAILURE() << "no error";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(e.message(), "SDP: the server sends no end of its reply");
    }
    EXPECT_EQ(exchanges, kMaxSdpRounds);
}

// Each PDU has one defect. The error response carries the expected transaction 1 and so fails for
// its type alone, the shortened one no longer matches its length field, and 17 continuation bytes
// are one more than SDP allows.
TEST(Sdp, BadResponsesRaise)
{
    const struct {
        const char* name;
        QByteArray pdu;
    } cases[] = {
        {"error response", hex("01 00 01 00 02 00 03")},
        {"other transaction", response(9, hex(kSppRecord))},
        {"cut short", response(1, hex(kSppRecord)).chopped(2)},
        {"empty", QByteArray()},
        {"continuation too long", response(1, hex("35 00"), QByteArray(17, 'x'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(parseSdpSearchAttributeResponse(c.pdu, 1), platform::Exception);
    }
}

// The kernel stores the address with its last byte first, so the text's final FF leads the array.
// Either letter case is accepted, while a missing group, other separators, a non-hex digit or a
// trailing colon throws.
TEST(BluetoothAddress, TextToKernelByteOrder)
{
    const std::array<std::uint8_t, 6> expected{0xFF, 0xBB, 0xAA, 0x22, 0x11, 0x00};
    EXPECT_EQ(parseAddress(QStringLiteral("00:11:22:AA:bb:FF")), expected);
    for (const char* bad : {"", "UNKNOWN_ADDRESS", "00:11:22:AA:BB", "00-11-22-AA-BB-FF", "00:11:22:AA:BB:FG",
                            "00:11:22:AA:BB:FF:"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parseAddress(QString::fromLatin1(bad)), platform::Exception);
    }
}

}  // namespace
