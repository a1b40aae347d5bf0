// The device queries of the earlier connection chain against the simulated converter: the link's
// query (broadcast and label mode) and the connection thread's query (label only), with the
// replies each accepts and the texts each shows.
#include "connect_support.h"

#include "link/an_thread.h"

#include <QLabel>
#include <gtest/gtest.h>
#include <algorithm>

namespace {

// Each test builds an EarlierQuery for one kind of query, sets up the simulated device, converter
// or link, calls run() and compares shown() with a text put together from the constants below.
// Setup has to come before run(), because the whole query happens inside that call. Besides the
// text, the tests check the exact commands written, the sleeps or elapsed time on the simulation's
// clock, and whether a socket stays open. A new fixture is made for each kind, so no log, label
// text or flag carries over from one kind to the next.
const QString kDevice = QStringLiteral("\nTPS converter");
const QString kSerialLine = QStringLiteral("\nSerial Port\nUUID: '00001101 0000 1000 8000 00805F9B34FB'\n");
const QString kAdvice = QStringLiteral(
    "\n\n Проверьте включено ли питание устройства или перезапустите адаптер Bluetooth\n Please check power supply "
    "of the device or  try to restart Bluetooth adater");
const QString kFirmware = QStringLiteral("\nПрошивка/Firmvare V:");

enum class Query { LinkBroadcast, LinkLabel, Thread };

// One paired simulated converter, device code 3 under test, and a label that already shows a text.
struct EarlierQuery : ConnectSim {
    // The paired list is refreshed here because run() addresses a device by its index in that
    // list. With one device paired, index 0 is valid and index 1 is already out of range. The
    // label starts with a text so that shown() can tell appending from replacing.
    explicit EarlierQuery(Query kind) : kind(kind)
    {
        sim.link.DeviceTest.SetTestDeviceCode(3);
        sim.link.RefreshPairedDevices();
        label.setText(QStringLiteral("Before"));
        // The thread's query also writes to the link's StatusLabel, so it gets the label too. In
        // broadcast mode the label stays unset and the text is read from the recorder.
        if (kind != Query::LinkBroadcast)
            sim.link.StatusLabel = &label;
        sim.link.BroadcastMode = kind == Query::LinkBroadcast;
    }

    bool run(qint32 index = 0)
    {
        if (kind == Query::Thread)
            return thread.TryConnectServices(index);
        return sim.link.TryConnectServices(index);
    }

    // What the query showed: the connection log, or what it added to the label.
    QString shown() const
    {
        // The recorder's last entry is enough because the connection log is sent whole: it holds
        // everything from the device line on, not just the newest piece.
        if (kind == Query::LinkBroadcast)
            return recorder.Last();
        // "Before" has 6 characters, so "Before\nTPS converter" gives "\nTPS converter". A query
        // that overwrote the label yields "<replaced>", which no test expects, so the comparison
        // fails.
        return label.text().startsWith(QStringLiteral("Before")) ? label.text().mid(6) : QStringLiteral("<replaced>");
    }

    Query kind;
    QLabel label;
    // The ConnectSim base is constructed before the members, so &sim.link is valid here.
    // Destruction runs the other way round, and the thread object goes before the link it points
    // to.
    TAnThread thread{&sim.link, sim::SimLink::kAddress};
};

const char* name(Query kind)
{
    return kind == Query::LinkBroadcast ? "link, broadcast mode" : kind == Query::LinkLabel ? "link, label mode" : "thread";
}

TEST(EarlierQuery, RepliesAndTheirTexts)
{
    // BNTR is the number of bytes expected and BR the number received; OK! says only that they
    // match, so code 5 is shown as OK! and still refused. The version is the third byte divided by
    // ten: 0x12 is 18, shown as 1.8. With a single byte, the link's query takes the version from
    // that byte, while the thread's query refuses the reply.
    const struct {
        const char* name;
        QByteArray reply;  // empty: the converter stays silent
        quint16 testCode;
        bool linkAccepts;
        bool threadAccepts;
        QString report;    // after the device and service lines
        QString firmware;  // after the report, when accepted
        qint64 ms;         // the drain's 500 ms receive, and the version's 1000 ms one when the reply falls short
    } cases[] = {
        {"current converter", bytes({0x03, 0x00, 0x12}), 3, true, true,
         "\nBNTR: 3\nBR: 3\nOK!\nReaded[0]=3\nReaded[1]=0\nReaded[2]=18", "1.8", 500},
        {"device code 0 under test, version 25.5", bytes({0x00, 0x00, 0xFF}), 0, true, true,
         "\nBNTR: 3\nBR: 3\nOK!\nReaded[0]=0\nReaded[1]=0\nReaded[2]=255", "25.5", 500},
        {"another device code", bytes({0x05, 0x00, 0x12}), 3, false, false,
         "\nBNTR: 3\nBR: 3\nOK!\nReaded[0]=5\nReaded[1]=0\nReaded[2]=18", "", 500},
        {"a single byte 18", bytes({18}), 3, true, false, "\nBNTR: 3\nBR: 1\nОШИБКА/FALSE!\nReaded[0]=18", "1.8",
         500 + 1000},
        {"two bytes", bytes({0x0C, 0x99}), 3, false, false, "\nBNTR: 3\nBR: 2\nОШИБКА/FALSE!\nReaded[0]=12\nReaded[1]=153",
         "", 500 + 1000},
        {"no reply", QByteArray(), 3, false, false, "\nBNTR: 3\nBR: 0\nОШИБКА/FALSE!", "", 500 + 1000},
    };
    for (const auto& c : cases) {
        for (Query kind : {Query::LinkBroadcast, Query::LinkLabel, Query::Thread}) {
            SCOPED_TRACE(std::string(c.name) + ", " + name(kind));
            EarlierQuery q(kind);
            // This replaces the code 3 set by the fixture, so that code 0 can be the one under
            // test.
            q.sim.link.DeviceTest.SetTestDeviceCode(c.testCode);
            q.sim.converter->faults().silent = c.reply.isEmpty();
            if (!c.reply.isEmpty())
                q.sim.converter->setVersionReply(c.reply);
            const bool accepts = kind == Query::Thread ? c.threadAccepts : c.linkAccepts;
            // The firmware line appears only on acceptance; a refused text ends with the last
            // Readed line.
            const QString firmware = accepts ? kFirmware + c.firmware : QString();

            const qint64 started = q.sim.clock.nowMs();
            EXPECT_EQ(q.run(), accepts);
            EXPECT_EQ(q.sim.clock.nowMs() - started, c.ms);
            EXPECT_EQ(q.shown(), kDevice + kSerialLine + c.report + firmware);
            // The first stop word belongs to the drain, and the version request follows as one
            // write that starts with the stop word again. Refused and silent cases send the same
            // two, so there is no second attempt.
            EXPECT_EQ(q.sim.writes(), (std::vector<QByteArray>{"fius", "fiusfiuv"}));
            EXPECT_EQ(q.socketOpen(), accepts);
            // The selected index is set only on acceptance; after a refusal it reads -1, even
            // though device 0 was tried.
            EXPECT_EQ(q.sim.link.SelectedDevice, accepts ? 0 : -1);
            EXPECT_EQ(q.sim.link.DeviceTest.VersionReplyReceived, c.reply.size());
            if (kind == Query::LinkLabel) {
                EXPECT_TRUE(q.recorder.Logs.isEmpty()) << "label mode sends no connection log";
                // The device line and the firmware line go to the label alone, so the log in label
                // mode is shorter than the text shown.
                EXPECT_EQ(q.sim.link.BroadcastLog, kSerialLine + c.report) << "the log keeps service and reply";
            }
            // Even an accepted query sends no connected message of its own.
            EXPECT_EQ(q.recorder.ConnectedMessages, 0);
        }
    }
}

// With both flags set, the link's query sends the live start after the version reply and then
// drops RestartLiveAfterReconnect. The thread's query connects as well but leaves the flag set and
// the stream stopped.
TEST(EarlierQuery, OnlyTheLinksQueryRestartsTheLiveStream)
{
    for (Query kind : {Query::LinkBroadcast, Query::Thread}) {
        for (const QByteArray& reply : {bytes({0x03, 0x00, 0x12}), bytes({0x12})}) {
            SCOPED_TRACE(std::string(name(kind)) + ", reply of " + std::to_string(reply.size()));
            EarlierQuery q(kind);
            q.sim.converter->setVersionReply(reply);
            q.sim.link.RestartLiveAfterReconnect = true;
            q.sim.link.LiveStreamOn = true;
            const bool linkQuery = kind != Query::Thread;
            if (!linkQuery && reply.size() == 1)
                continue;  // refused by the thread's query anyway

            ASSERT_TRUE(q.run());
            std::vector<QByteArray> expected{"fius", "fiusfiuv"};
            if (linkQuery)
                expected.push_back("fiusfiul");
            EXPECT_EQ(q.sim.writes(), expected);
            EXPECT_EQ(q.sim.link.RestartLiveAfterReconnect, !linkQuery);
            const auto sleeps = q.sim.clock.sleeps();
            // Other sleeps may be in the list, so only those of 300 ms are counted. The pause
            // belongs to the three-byte reply; the one-byte reply restarts the stream without it.
            EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 300), linkQuery && reply.size() == 3 ? 1 : 0);
        }
    }
}

TEST(EarlierQuery, FailuresShowTheirPlaceAndAdvice)
{
    for (Query kind : {Query::LinkBroadcast, Query::LinkLabel, Query::Thread}) {
        SCOPED_TRACE(name(kind));
        {
            SCOPED_TRACE("service lookup raises");
            EarlierQuery q(kind);
            q.sim.device->servicesError = QStringLiteral("Device is out of reach");
            EXPECT_FALSE(q.run());
            // The device line is missing because the lookup fails before anything about the device
            // is shown.
            EXPECT_EQ(q.shown(), "\n\n  GetServices_exception: \nDevice is out of reach" + kAdvice);
            // The whole list is compared, so the 5000 ms pause after the failure must be the only
            // sleep.
            EXPECT_EQ(q.sim.clock.sleeps(), std::vector<qint64>{5000});
            EXPECT_TRUE(q.sim.writes().empty());
        }
        {
            SCOPED_TRACE("an index outside the list");
            EarlierQuery q(kind);
            // The bad index is reported through the same text as a failed lookup; it does not
            // escape from the query as an exception.
            EXPECT_FALSE(q.run(1));
            EXPECT_EQ(q.shown(), "\n\n  GetServices_exception: \nArgument out of range" + kAdvice);
        }
        {
            SCOPED_TRACE("connect raises: the device's second serial port is not tried");
            EarlierQuery q(kind);
            q.sim.device->connectError = QStringLiteral("Host is down");
            // The copy has the same serial port UUID, so a query that carried on would show
            // kSerialLine twice. The expected text has it once: a failed connect ends the query.
            q.sim.device->services.push_back(q.sim.device->services.front());
            EXPECT_FALSE(q.run());
            EXPECT_EQ(q.shown(), kDevice + kSerialLine + "\n ConnectionToAddress_exception:\n Host is down" + kAdvice);
            EXPECT_EQ(q.sim.clock.sleeps(), std::vector<qint64>{5000});
        }
        {
            SCOPED_TRACE("adapter switched off: no socket");
            EarlierQuery q(kind);
            // The paired list was filled in the constructor, so the device and its services are
            // still found and the failure comes only at the connect step.
            q.sim.bluetooth->SetEnabled(false);
            EXPECT_FALSE(q.run());
            EXPECT_EQ(q.shown(),
                      kDevice + kSerialLine + "\n ConnectionToAddress_exception:\n Bluetooth is switched off" + kAdvice);
        }
    }
}

TEST(EarlierQuery, ServicesAreShownUntilOneAnswers)
{
    const QString audio = QStringLiteral("\nAudio\nUUID: '0000110B 0000 1000 8000 00805F9B34FB'\n");
    // This service has no name, so its name line is empty and two line breaks come before the
    // UUID.
    const QString custom = QStringLiteral("\n\nUUID: '1234ABCD 0102 0304 0A0B 0C0D0E0F1011'\n");
    // Only the first group, 00001101, matches the usual serial port UUID, yet the service is
    // treated as the serial port.
    const QString oddSerial = QStringLiteral("\nSPP\nUUID: '00001101 AAAA BBBB CCCC DDDDEEEEFFFF'\n");
    const platform::TBluetoothServiceList services = {
        {QStringLiteral("Audio"), QUuid(QStringLiteral("0000110b-0000-1000-8000-00805f9b34fb"))},
        {QStringLiteral("SPP"), QUuid(QStringLiteral("00001101-aaaa-bbbb-cccc-ddddeeeeffff"))},
        {QString(), QUuid(QStringLiteral("1234abcd-0102-0304-0a0b-0c0d0e0f1011"))}};
    const QString accepted = QStringLiteral("\nBNTR: 3\nBR: 3\nOK!\nReaded[0]=3\nReaded[1]=0\nReaded[2]=18") + kFirmware +
                             "1.8";
    // All three bytes arrived, hence OK!, but code 4 is not the code 3 under test, so no firmware
    // line follows.
    const QString refused = QStringLiteral("\nBNTR: 3\nBR: 3\nOK!\nReaded[0]=4\nReaded[1]=0\nReaded[2]=18");
    for (Query kind : {Query::LinkBroadcast, Query::Thread}) {
        SCOPED_TRACE(name(kind));
        {
            SCOPED_TRACE("the second service is the serial port and answers: the third is never shown");
            EarlierQuery q(kind);
            q.sim.device->services = services;
            q.sim.converter->setVersionReply(bytes({0x03, 0x00, 0x12}));
            EXPECT_TRUE(q.run());
            EXPECT_EQ(q.shown(), kDevice + audio + oddSerial + accepted);
        }
        {
            SCOPED_TRACE("it answers with another code: the third is shown, no socket stays open");
            EarlierQuery q(kind);
            q.sim.device->services = services;
            q.sim.converter->setVersionReply(bytes({0x04, 0x00, 0x12}));
            EXPECT_FALSE(q.run());
            // A refused reply lets the loop go on to the next service, unlike a failed connect,
            // which ends it.
            EXPECT_EQ(q.shown(), kDevice + audio + oddSerial + refused + custom);
            EXPECT_FALSE(q.socketOpen());
        }
        {
            SCOPED_TRACE("no services: nothing shown");
            EarlierQuery q(kind);
            q.sim.device->services.clear();
            EXPECT_FALSE(q.run());
            // The device line is missing too, so it is written only once there is a service to
            // show.
            EXPECT_EQ(q.shown(), QString());
            EXPECT_TRUE(q.recorder.Logs.isEmpty());
        }
        {
            SCOPED_TRACE("an empty device name");
            EarlierQuery q(kind);
            q.sim.device->name.clear();
            q.sim.converter->setVersionReply(bytes({0x03, 0x00, 0x12}));
            EXPECT_TRUE(q.run());
            // The device line shrinks to its line break, and the service line follows unchanged.
            EXPECT_TRUE(q.shown().startsWith('\n' + kSerialLine));
        }
    }
}

// Twelve bytes are both expected and sent, so the reply counts as complete. The verdict still
// rests on the leading bytes: code 3, and 0x17, which is 23, for version 2.3. The last byte must
// reach index 11 of the reply and be listed like the others.
TEST(EarlierQuery, RepliesLongerThanNineBytesFitTheBuffer)
{
    for (Query kind : {Query::LinkBroadcast, Query::Thread}) {
        SCOPED_TRACE(name(kind));
        EarlierQuery q(kind);
        q.sim.link.DeviceTest.SetVersionReplyExpected(12);
        q.sim.converter->setVersionReply(bytes({0x03, 0x00, 0x17, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
        EXPECT_TRUE(q.run());
        EXPECT_EQ(q.sim.link.DeviceTest.VersionReplyReceived, 12);
        EXPECT_EQ(q.sim.link.DeviceTest.VersionReply[11], 9);
        EXPECT_TRUE(q.shown().endsWith(QStringLiteral("\nReaded[11]=9") + kFirmware + "2.3"));
    }
}

// A missing label drops the text but does not affect the result, and the text is not diverted to
// the connection log. The thread's query then runs on the same link, with the label still unset.
TEST(EarlierQuery, LabelModeWithoutALabelShowsNothing)
{
    EarlierQuery q(Query::LinkLabel);
    q.sim.link.StatusLabel = nullptr;
    q.sim.converter->setVersionReply(bytes({0x03, 0x00, 0x12}));
    EXPECT_TRUE(q.run());
    EXPECT_EQ(q.label.text(), QStringLiteral("Before"));
    EXPECT_TRUE(q.recorder.Logs.isEmpty());
    EXPECT_TRUE(q.thread.TryConnectServices(0)) << "the thread's query too";
}

}  // namespace
