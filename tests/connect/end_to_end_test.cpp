// The whole path with the built-in simulated converter: the main window, offscreen, connects when
// its Bluetooth selector is pressed and shows the connection log.
#include "tabbed_form_fixture.h"

#include "app/sound_player.h"
#include "link/bt_method.h"
#include "link/rxtx.h"
#include "sim/sim_bluetooth.h"

#include <QPlainTextEdit>
#include <QTimer>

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
    EXPECT_EQ(form->BtMethod->RememberedAddress, QStringLiteral("00:11:22:33:44:55"));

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

}  // namespace
