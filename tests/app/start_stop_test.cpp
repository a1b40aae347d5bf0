// The dashboard's start/stop button against a scripted converter link.
#include "log/widgets/tovix_log.h"
#include "scripted_converter.h"
#include "tabbed_form_fixture.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <QTimer>

namespace {

// Each test starts with the window shown, the recorder on its message bus and the streaming
// converter linked, so a press on the button passes the connected check unless the test clears the
// flag.
class StartStop : public TabbedFormTest {
protected:
    void SetUp() override
    {
        showForm();
        recorder = std::make_unique<testsupport::BusRecorder>(*form->Broadcaster);
        socket = connectStreamingConverter(*form);
    }
    // The converter feeds frames without end once started, so a test may leave its stream running.
    // The reader is stopped before the base class tears down.
    void TearDown() override
    {
        form->Log->StopReader();
        TabbedFormTest::TearDown();
    }

    // Emits the signal itself instead of sending a mouse event, so it works on shapes that are
    // hidden. The assertion leaves only this helper, not the calling test.
    void press(const char* name)
    {
        auto* button = child<platform::Shape>(name);
        ASSERT_NE(button, nullptr);
        emit button->clicked();
    }
    bool running() { return child<QWidget>("Start_img")->isHidden(); }
    void expectPictures(bool run)
    {
        EXPECT_EQ(child<QWidget>("Start_img")->isHidden(), run);
        EXPECT_EQ(child<QWidget>("Stop_img")->isHidden(), !run);
        EXPECT_EQ(child<QWidget>("GStart_img")->isHidden(), run);
        EXPECT_EQ(child<QWidget>("GStop_img")->isHidden(), !run);
    }

    // The clock must stay declared before the scoped clock, which takes a reference to it: members
    // are built in this order and destroyed in reverse.
    platform::VirtualClock clock;
    platform::ScopedClock scopedClock{clock};
    std::shared_ptr<testsupport::ScriptedSocket> socket;
    std::unique_ptr<testsupport::BusRecorder> recorder;
};

}  // namespace

TEST_F(StartStop, RefusedWhileTheConverterIsNotConnected)
{
    // Only the flag is cleared while the socket stays open, so the empty send list below shows
    // that the refusal comes before anything is written.
    form->RxTx->ConverterConnected = false;
    press("StartStop_rect");
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Converter is not connected")});
    expectPictures(false);
    EXPECT_FALSE(form->BtMethod->LiveStreamOn);
    EXPECT_TRUE(socket->sent().empty());
    EXPECT_EQ(recorder->logStop, 0);
}

TEST_F(StartStop, StartCopiesTheSettingsAndStopGoesBack)
{
    // Set beforehand so that the check after the start proves the start clears it.
    form->BtMethod->RestartLiveAfterReconnect = true;
    // Fractions tell cutting from rounding: 12.7 must give 12 and 7.9 give 7, while -3.5 must give
    // -3, where rounding down would give -4.
    const std::pair<const char*, double> boxes[] = {
        {"MafPulsations_nbox", 12.7}, {"ForcedIdleRpm_nbox", 1500}, {"ForcedIdleTps_nbox", -3.5},
        {"Fast_nbox", 7.9}, {"Fine_nbox", 9},
    };
    for (const auto& [name, value] : boxes) {
        auto* box = child<QDoubleSpinBox>(name);
        box->setDecimals(2);  // the copy cuts toward zero, so let the box hold fractions
        // setValue clamps to the box's range, so the range is widened before the value is set.
        box->setRange(-100000, 100000);
        box->setValue(value);
    }
    child<QRadioButton>("VFall_rb")->setChecked(true);
    child<QWidget>("DashAutoEnabled_img")->setVisible(true);
    auto* sensor = child<QComboBox>("ComboBoxO2");
    // Index 2 can be chosen only if the list holds it, so a short list is filled first.
    if (sensor->count() < 4)
        sensor->addItems({"0-1V Signal", "Innovate MTX-L", "0-5V Signal", "AEM 30-41,42,XX"});
    sensor->setCurrentIndex(2);

    press("StartStop_rect");
    expectPictures(true);
    EXPECT_TRUE(form->BtMethod->LiveStreamOn);
    EXPECT_FALSE(form->BtMethod->RestartLiveAfterReconnect);
    TTovixLog& log = *form->Log;
    EXPECT_EQ(log.MafPulsations, 12);
    EXPECT_EQ(log.ForcedIdleRpm, 1500);
    EXPECT_EQ(log.ForcedIdleTps, -3);
    EXPECT_EQ(log.Fast, 7);
    EXPECT_EQ(log.Fine, 9);
    EXPECT_TRUE(log.VFall);
    EXPECT_TRUE(log.AutoCorrectionOn);
    EXPECT_EQ(log.O2SensorType, 2);
    EXPECT_FALSE(log.Stopped);
    // The whole list is compared, so a second start command would fail the test as well.
    EXPECT_TRUE(settle([&] { return socket->sent() == std::vector<QByteArray>{"fiusfiul"}; }));

    press("StartStop_rect");
    expectPictures(false);
    EXPECT_FALSE(form->BtMethod->LiveStreamOn);
    EXPECT_EQ(recorder->logStop, 1);
    EXPECT_TRUE(log.Stopped);
    EXPECT_EQ(socket->sent().back(), "fius");
}

TEST_F(StartStop, TheHiddenCopiesRunTheSameHandler)
{
    press("GStartStop_rct");
    EXPECT_TRUE(running());
    expectPictures(true);
    press("RoundRect11");
    EXPECT_FALSE(running());
    expectPictures(false);
    EXPECT_EQ(recorder->logStop, 1);
}

TEST_F(StartStop, AStartOnALinkThatFailedIsALostLink)
{
    // The flags still say connected, so the press gets past the check and fails only when it
    // sends.
    socket->failSend(true);
    press("StartStop_rect");
    ASSERT_TRUE(settle([&] { return recorder->linkLost == 1; }));
    // The stream stays on and waits for the reconnection, which the lost link started.
    expectPictures(true);
    EXPECT_TRUE(form->BtMethod->LiveStreamOn);
    EXPECT_TRUE(form->BtMethod->RestartLiveAfterReconnect);
    EXPECT_FALSE(form->BtMethod->Connected);
    EXPECT_FALSE(form->RxTx->ConverterConnected);
    EXPECT_TRUE(form->TimerBT->isActive());
    EXPECT_TRUE(dialogs.messages().isEmpty());
    // A lost link is not reported as a stop, because the stream is meant to resume.
    EXPECT_EQ(recorder->logStop, 0);
}
