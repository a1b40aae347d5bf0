// The whole path with the built-in simulated converter: the main window, offscreen, connects when
// its Bluetooth selector is pressed and shows the connection log.
#include "bus_recorder.h"
#include "tabbed_form_fixture.h"

#include "app/sound_player.h"
#include "link/bt_method.h"
#include "link/rxtx.h"
#include "log/widgets/log_thread.h"
#include "log/widgets/tovix_log.h"
#include "sim/sim_bluetooth.h"

#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>

namespace {

class EndToEnd : public TabbedFormTest {
protected:
    EndToEnd()
    {
        qputenv("CONVERTER_LINK", "sim");
        sim::registerSimulatedBluetooth();
        LinkWasUp = true;
        showForm();
    }
    ~EndToEnd() override { qunsetenv("CONVERTER_LINK"); }

    std::shared_ptr<sim::SimConverter> converter()
    {
        auto* adapter = dynamic_cast<sim::SimBluetooth*>(form->BtMethod->Bluetooth.get());
        return std::dynamic_pointer_cast<sim::SimDevice>(adapter->PairedDevices()->at(0))->converter;
    }
    void press(const char* name) { emit child<platform::Shape>(name)->clicked(); }
    bool streamRunning() { return form->Start_img->isHidden(); }
    // From the connection page: the Bluetooth selector pressed again restarts the link.
    void connectAgain()
    {
        if (form->MTabControl->currentIndex() != 0)
            click("BTTabSel_rect");
        click("BTTabSel_rect");
    }
    bool connected()
    {
        return settle([&] { return form->BtMethod->Connected && !form->BtMethod->Connecting(); });
    }
    qsizetype samples()
    {
        std::lock_guard lock(form->Log->Channels.Lock);
        return form->Log->Channels.Log[1].size();
    }
    bool readerEnded() { return !form->Log->Thread() || !form->Log->Thread()->Running(); }

    TRecordingSoundPlayer sounds;
    ScopedSoundPlayer scopedSounds{sounds};
    platform::VirtualClock clock;
    platform::ScopedClock scopedClock{clock};
};

TEST_F(EndToEnd, BluetoothSelectorConnectsToTheSimulatedConverter)
{
    click("BTTabSel_rect");  // shows the connection page
    EXPECT_FALSE(form->BtMethod->Connecting());
    click("BTTabSel_rect");  // restarts the link
    ASSERT_TRUE(form->TimerBT->isActive());
    ASSERT_TRUE(testsupport::waitUntil([&] { return form->BtMethod->Connected.load(); }, 20000));

    const QString log = form->TextConnection->toPlainText();
    EXPECT_TRUE(log.startsWith(QStringLiteral("\n\n\nПопытка подключения/ Connection attempt#: 1"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("\nTPS converter (simulated)\n\nUUID: '00001101 0000 1000 8000 00805F9B34FB'")));
    EXPECT_TRUE(log.endsWith(QStringLiteral("\nУСПЕШНО ПОДКЛЮЧИЛИСЬ! \nSUCCESSFULLY CONNECTED! \n   :)")));
    EXPECT_EQ(form->BtMethod->RememberedAddress(), QStringLiteral("00:11:22:33:44:55"));

    // The connection timer's next tick (real time: a QTimer) ends the countdown.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !form->TimerBT->isActive(); }, 20000));
    EXPECT_TRUE(form->RxTx->ConverterConnected);
    EXPECT_EQ(sounds.Played().last(), QStringLiteral("Sound/Good.mp3"));
    EXPECT_TRUE(form->TextConnection->toPlainText().endsWith('\n'));

    // Pressed again while connected: the socket closes and a new connection comes up.
    EXPECT_EQ(form->MTabControl->currentIndex(), 3) << "connected: the dashboard";
    click("BTTabSel_rect");
    click("BTTabSel_rect");
    EXPECT_FALSE(form->RxTx->ConverterConnected);
    ASSERT_TRUE(testsupport::waitUntil([&] { return form->BtMethod->Connected.load() && !form->BtMethod->Connecting(); }, 20000));
    EXPECT_TRUE(form->TextConnection->toPlainText().contains(
        QStringLiteral("\n DEVICE FOUND: TPS converter (simulated) 00:11:22:33:44:55")));
}

// The commands with a reply ("fiusfiu..." but the stream's own) that the converter was sent
// while its stream ran: each came between two frame reads. Updates without a reply ("fiub")
// may go out during the stream.
QList<QByteArray> commandsWhileStreaming(const std::vector<QByteArray>& writes)
{
    QList<QByteArray> between;
    bool streaming = false;
    for (const QByteArray& w : writes) {
        if (w == "fiusfiul")
            streaming = true;
        else if (w == "fius")
            streaming = false;
        else if (streaming && w.startsWith("fiusfiu"))
            between << w;
    }
    return between;
}

TEST_F(EndToEnd, AStreamStartedAsTheConnectionComesUpNeverFreezesTheWindow)
{
    // The stream is started a few turns of the event loop after the converter answered: before,
    // during or after the parameter read that the connection starts.
    int turnsAfterConnection = 0;
    std::function<void(int)> startLater = [&](int turns) {
        if (turns > 0)
            platform::post(form.get(), [&startLater, turns] { startLater(turns - 1); });
        else
            press("StartStop_rect");
    };
    testsupport::BusRecorder starter(*form->Broadcaster);
    starter.OnMessage = [&](TBroadcastMessage& m) {
        if (m.Msg == MSG_BT_CONNECTED)
            startLater(turnsAfterConnection);
    };
    for (turnsAfterConnection = 0; turnsAfterConnection < 12; ++turnsAfterConnection) {
        SCOPED_TRACE(turnsAfterConnection);
        dialogs.clear();
        toasts.clear();
        connectAgain();
        // The read that the connection starts runs before the stream takes the link, so the
        // dashboard shows the converter's own set and no refusal stands in the user's way.
        ASSERT_TRUE(settle([&] { return streamRunning() && samples() > 20 && toasts.contains(QStringLiteral("OK")); }));
        const std::vector<QByteArray> writes = converter()->writes();
        const auto read = std::find(writes.begin(), writes.end(), QByteArray("fiusfiur"));
        EXPECT_LT(read, std::find(writes.begin(), writes.end(), QByteArray("fiusfiul")));
        EXPECT_EQ(commandsWhileStreaming(writes), QList<QByteArray>{});
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
        EXPECT_FALSE(form->RxTx->LinkFree()) << "the stream holds the link";
        press("StartStop_rect");
        ASSERT_TRUE(settle([&] { return readerEnded(); }));
        EXPECT_TRUE(form->RxTx->LinkFree());
        converter()->clearWrites();
    }
}

TEST_F(EndToEnd, TheConverterDroppingTheLinkMidStreamIsALostLinkThenTheStreamResumes)
{
    testsupport::BusRecorder recorder(*form->Broadcaster);
    for (const sim::LinkDrop how : {sim::LinkDrop::Closed, sim::LinkDrop::Reset}) {
        SCOPED_TRACE(how == sim::LinkDrop::Closed ? "closed by the converter" : "reset");
        recorder.linkLost = 0;
        bool flagsTrue = false;
        recorder.OnMessage = [&](TBroadcastMessage& m) {
            if (m.Msg == MSG_LINK_LOST)  // as the window learns it
                flagsTrue = !form->BtMethod->Connected && form->BtMethod->RestartLiveAfterReconnect
                    && form->BtMethod->LiveStreamOn;
        };
        connectAgain();
        ASSERT_TRUE(connected());
        ASSERT_TRUE(settle([&] { return !form->TimerBT->isActive(); }));
        ASSERT_FALSE(streamRunning());
        press("StartStop_rect");
        ASSERT_TRUE(settle([&] { return samples() > 20; }));

        // Ten frames on, the converter goes: its side closed or reset, and away for eight seconds.
        const int lastFrame = int(converter()->framesSent()) + 10;
        converter()->changeFaults([&](sim::FaultScript& f) {
            f.dropLinkAfterFrames = lastFrame;
            f.linkDrop = how;
            f.awayAfterDropMs = 8000;
        });
        ASSERT_TRUE(settle([&] { return recorder.linkLost == 1; }));
        EXPECT_TRUE(flagsTrue);
        EXPECT_TRUE(form->TimerBT->isActive()) << "the countdown of the reconnection";
        EXPECT_FALSE(form->RxTx->ConverterConnected);

        // The connection comes back by itself; the handshake restarts the stream.
        ASSERT_TRUE(settle([&] { return form->BtMethod->Connected && !form->BtMethod->RestartLiveAfterReconnect; }));
        const qsizetype atReconnection = samples();
        ASSERT_TRUE(settle([&] { return samples() > atReconnection + 20; }));
        ASSERT_TRUE(testsupport::waitUntil([&] { return !form->TimerBT->isActive(); }, 5000));
        EXPECT_TRUE(form->RxTx->ConverterConnected);
        EXPECT_TRUE(streamRunning());
        EXPECT_TRUE(form->BtMethod->LiveStreamOn);
        EXPECT_EQ(form->MTabControl->currentIndex(), 3);
        EXPECT_EQ(recorder.linkLost, 1);
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
        {
            // One gap of six samples, then frames again.
            std::lock_guard lock(form->Log->Channels.Lock);
            const auto& marker = form->Log->Channels.Log[1];
            int gap = 0;
            for (qsizetype i = 0; i < marker.size(); ++i)
                gap += marker.at(i) == kGapMarkerValue;
            EXPECT_EQ(gap, TLogThread::kGapSamples);
            EXPECT_NE(marker.at(marker.size() - 1), kGapMarkerValue);
        }
        press("StartStop_rect");
        ASSERT_TRUE(settle([&] { return readerEnded(); }));
    }
}

}  // namespace
