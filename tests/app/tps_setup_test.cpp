// Calibration, the angle offset, the reference switch and the reset, driven through the window's
// controls against the simulated converter on a virtual clock.
#include "converter/widgets/table.h"
#include "converter/widgets/tps_panel.h"
#include "converter/tps_params.h"
#include "log/widgets/log_thread.h"
#include "log/widgets/tovix_log.h"
#include "simulated_converter.h"
#include "tabbed_form_fixture.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

namespace {

const QString kNotConnected = QStringLiteral("Converter is not connected");

// Starts with the window connected to the simulated converter. Commands are checked by the bytes
// the converter received and by their times on the virtual clock, so the pauses can be compared
// exactly.
class TpsSetup : public ConnectedWindowTest {
protected:
    void openTpsSetup()
    {
        click("Throttle_rect");
        ASSERT_TRUE(settle([&] { return !form->TPS_Setup_layout->isHidden(); }));
    }
    void startStream()
    {
        // Emits the signal instead of clicking, so the button need not be on the page in front.
        emit child<platform::Shape>("StartStop_rect")->clicked();
        ASSERT_TRUE(settle([&] { return converter->framesSent() > 3 && form->Log->HasData; }));
        // Drops the bytes that started the stream, so a test sees just what its own command sends.
        converter->clearWrites();
    }
    bool busyShown() { return !child<QWidget>("CalibrationAniRect")->isHidden(); }
    // The values the TPS panel shows, as their captions.
    QStringList shownCaptions()
    {
        QStringList texts;
        // The list follows the order of tpsCaptions(), as captionsOf() does, so the two can be
        // compared entry by entry.
        for (const TpsCaption& c : tpsCaptions(form->TableComp->TpsParams, false))
            texts << form->TpsControls->selector(c.control)->text();
        return texts;
    }
    static QStringList captionsOf(const TpsSet& values)
    {
        QStringList texts;
        for (const TpsCaption& c : tpsCaptions(values, false))
            texts << c.text;
        return texts;
    }
};

TEST_F(TpsSetup, CalibrationSendsItsChoiceCountsDownAndReadsBack)
{
    EXPECT_EQ(child<QButtonGroup>("TpsOpenClose")->buttons().size(), 2);
    EXPECT_TRUE(child<QRadioButton>("Open_rb")->isChecked());
    EXPECT_EQ(form->TimerCalibration->interval(), 1000);
    const struct {
        const char* choice;
        QByteArray command;
        sim::Adjustment adjustment;
    } cases[] = {
        {"Open_rb", "fiusfiuz", sim::Adjustment::CalibrateOpen},
        {"Closed_rb", "fiusfiug", sim::Adjustment::CalibrateClosed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        // Entry 0 gets 200 plus the number of the adjustment, so the two rounds have different
        // results and the second cannot pass on values left from the first.
        TpsSet measured = converter->parameters();
        measured[0] = static_cast<qint16>(200 + static_cast<int>(c.adjustment));
        // The hook refers to this round's locals, so each round has to install its own before it
        // sends a command. It stands for the measurement: the converter's values change when the
        // matching command arrives.
        converter->setAdjustmentHook([&](sim::Adjustment what, protocol::Parameters& values) {
            if (what == c.adjustment)
                values = measured;
        });
        converter->clearWrites();
        // Opened anew in each round, because the end of the countdown hides this layout.
        openTpsSetup();
        click(c.choice);
        const qint64 clicked = clock.nowMs();
        click("Calibrate_btn");
        EXPECT_EQ(writes(), QList<QByteArray>{c.command});
        EXPECT_EQ(converter->writeTimes(), std::vector<qint64>{clicked + 500}) << "after a purge's 500 ms of silence";
        // The converter has its new values already, but the window reads them only after the
        // countdown.
        EXPECT_EQ(converter->parameters(), measured);
        EXPECT_TRUE(form->TimerCalibration->isActive());
        EXPECT_FALSE(form->Calibrate_btn->isEnabled());
        EXPECT_FALSE(form->Menu_rect->isEnabled());
        EXPECT_TRUE(busyShown());
        EXPECT_EQ(form->BtTime_lbl->text(), "10");

        // The ticks are called by hand instead of waiting a second for each. Nine of them count
        // from 10 down to 1 with the controls still locked, and the tenth below reaches 0, unlocks
        // them and starts the read.
        for (int shown = 9; shown >= 1; --shown) {
            form->TimerCalibrationTimer();
            EXPECT_EQ(form->BtTime_lbl->text(), QString::number(shown));
        }
        EXPECT_FALSE(form->Calibrate_btn->isEnabled());
        EXPECT_EQ(writes().size(), 1) << "no read before the countdown ends";
        form->TimerCalibrationTimer();
        EXPECT_EQ(form->BtTime_lbl->text(), "0");
        EXPECT_FALSE(form->TimerCalibration->isActive());
        EXPECT_TRUE(form->Calibrate_btn->isEnabled());
        EXPECT_TRUE(form->Menu_rect->isEnabled());
        EXPECT_TRUE(form->TPS_Setup_layout->isHidden());
        // Waits for at least two writes and not exactly two, since more can follow the read before
        // the busy sign goes.
        ASSERT_TRUE(settle([&] { return writes().size() >= 2 && !busyShown(); }));
        EXPECT_EQ(writes()[1], "fiusfiur");  // what follows is the dashboard read's own "Mine" update
        EXPECT_EQ(form->TableComp->TpsParams, measured);
        EXPECT_EQ(shownCaptions(), captionsOf(measured));
        EXPECT_TRUE(dialogs.messages().isEmpty());
    }
}

TEST_F(TpsSetup, CalibrationLeavesTheOldFirmwareLockInPlace)
{
    openTpsSetup();
    QWidget* commands = child<QWidget>("Menu_lay");
    commands->setEnabled(false);  // what the message handler does for an old firmware
    click("Calibrate_btn");
    for (int i = 0; i < 10; ++i)
        form->TimerCalibrationTimer();
    // Menu_rect is what the countdown locks and frees, while Menu_lay keeps the firmware's lock.
    // Qt reports a child of a disabled widget as disabled, so the two have to stay independent for
    // both checks to hold.
    EXPECT_TRUE(form->Menu_rect->isEnabled());
    EXPECT_FALSE(commands->isEnabled());
}

TEST_F(TpsSetup, CalibrationStopsTheStreamFirst)
{
    startStream();
    // Calls the handler directly, so the setup page need not be open while the stream runs.
    form->Calibrate_btnClick(form->Calibrate_btn);
    // The stream is stopped by a "fius" of its own, although the calibration command begins with
    // the same four letters.
    EXPECT_EQ(writes(), (QList<QByteArray>{"fius", "fiusfiuz"}));
    EXPECT_FALSE(form->Log->Thread()->Running());
    EXPECT_FALSE(form->BtMethod->LiveStreamOn);
    // The countdown has started; left active, it could tick on and send its read while the test is
    // being taken down.
    form->TimerCalibration->stop();
}

TEST_F(TpsSetup, CalibrationThatCannotBeSentGoesBackToIdle)
{
    openTpsSetup();
    // Closes the socket but leaves ConverterConnected set, so the command passes the connection
    // check and fails at sending. Everything the click had locked has to be free again.
    form->BtMethod->CloseSocket();
    click("Calibrate_btn");
    EXPECT_EQ(dialogs.messages(), QStringList{"Socket is closed"});
    EXPECT_FALSE(form->TimerCalibration->isActive());
    EXPECT_TRUE(form->Calibrate_btn->isEnabled());
    EXPECT_TRUE(form->Menu_rect->isEnabled());
    EXPECT_FALSE(busyShown());

    dialogs.clear();
    // The second way to fail: with the flag off the command is refused before the socket is tried,
    // and the message differs.
    form->RxTx->ConverterConnected = false;
    click("Calibrate_btn");
    EXPECT_EQ(dialogs.messages(), QStringList{kNotConnected});
    EXPECT_FALSE(form->TimerCalibration->isActive());
    EXPECT_TRUE(writes().isEmpty());
}

TEST_F(TpsSetup, TheAngleOffsetTurnsTheThrottlePicture)
{
    auto* offset = child<QDoubleSpinBox>("SmoothTps_nb");
    EXPECT_EQ(offset->minimum(), -12.5);
    EXPECT_EQ(offset->maximum(), 12.5);
    offset->setValue(2.5);
    // The picture turns by twice the offset and the number box shows half of it: 2.5 gives 5.0 and
    // 1.25.
    EXPECT_EQ(form->Throttle_img->rotationAngle(), 5.0);
    EXPECT_EQ(form->TPSAngle_numbox->value(), 1.25);
    EXPECT_EQ(form->TPSAngle_numbox->text(), QString::fromUtf8("1.25°"));
    offset->setValue(-12.5);
    EXPECT_EQ(form->Throttle_img->rotationAngle(), -25.0);
    EXPECT_EQ(form->TPSAngle_numbox->text(), QString::fromUtf8("-6.25°"));
    // The spin box limits 20 to its maximum of 12.5, so the picture stops at 25.0.
    offset->setValue(20);  // beyond the range
    EXPECT_EQ(form->Throttle_img->rotationAngle(), 25.0);
}

TEST_F(TpsSetup, TheReferenceSwitchTellsTheWiringAndEndsTheLink)
{
    // The escape is a Cyrillic letter that looks like a Latin k; the text is compared exactly, so
    // the Latin letter would not match.
    const QString wait = QString::fromUtf8("Подождите 5 ce\u043A. затем нажмите OK \n Wait 5 sec.  and then press OK");
    const struct {
        bool signal;
        QString wiring;
    } cases[] = {
        {true, QString::fromUtf8("ВНИМАНИЕ!!!\nВыключите зажигание и подключите к  входу Ref\nпровод ЛЗ или IAT\n"
                                 "ATTENTION!\nTurn off the ignition\nand connect O2 or IAT signal\nto the Ref input")},
        {false, QString::fromUtf8("ВНИМАНИЕ!!!\nВыключите зажигание и подключите к  входу Ref\nпровод опорного напряжения\n"
                                  "ATTENTION!\nTurn off the ignition\nand connect reference voltage\nto the Ref input")},
    };
    openTpsSetup();
    // The order matters: the switch begins off, so the first click turns it on and the second
    // turns it off.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        dialogs.clear();
        converter->clearWrites();
        const qint64 clicked = clock.nowMs();
        click("RefSwitch");
        EXPECT_EQ(form->RefSwitch->isChecked(), c.signal);
        // The same bytes go out in both directions. The converter changes over from its present
        // state, so the window and the converter have to agree before the click.
        EXPECT_EQ(writes(), QList<QByteArray>{"fiusfiuk"});
        EXPECT_EQ(converter->writeTimes(), std::vector<qint64>{clicked + 500}) << "after a purge's 500 ms of silence";
        EXPECT_EQ(converter->referenceSignal(), c.signal);
        EXPECT_EQ(dialogs.messages(), QStringList{wait});
        EXPECT_EQ(form->TextConnection->toPlainText(), c.wiring);
        // Red marks the label of the wiring now in use: Label9 for the signal and Label8 for the
        // reference voltage.
        EXPECT_EQ(form->Label9->styleSheet().contains("#ff0000"), c.signal);
        EXPECT_EQ(form->Label8->styleSheet().contains("#ff0000"), !c.signal);
        EXPECT_EQ(form->BtMethod->Socket(), nullptr);
        EXPECT_FALSE(form->BtMethod->Connected);
        EXPECT_FALSE(form->RxTx->ConverterConnected);

        // Down now: the next click is refused and the switch stays where it was.
        dialogs.clear();
        // A mouse click flips a checkable button before its handler runs, so a refusal has to put
        // the switch back.
        click("RefSwitch");
        EXPECT_EQ(form->RefSwitch->isChecked(), c.signal);
        EXPECT_EQ(dialogs.messages(), QStringList{kNotConnected});
        EXPECT_EQ(writes(), QList<QByteArray>{"fiusfiuk"});
        // Changing the reference ended the link, and without a new one the next round's click
        // would be refused.
        connectSimulatedConverter(*form, converter);  // the user connects again
    }
}

TEST_F(TpsSetup, TheReferenceSwitchStopsTheStreamFirst)
{
    startStream();
    // Does what a mouse click would have done before the handler, which is called directly here.
    form->RefSwitch->setChecked(true);
    form->RefSwitchClick(form->RefSwitch);
    EXPECT_EQ(writes(), (QList<QByteArray>{"fius", "fiusfiuk"}));
    EXPECT_FALSE(form->Log->Thread()->Running());
    EXPECT_FALSE(form->RxTx->ConverterConnected);
}

TEST_F(TpsSetup, ResetWhileStreamingStopsResetsReadsAndShows)
{
    TpsSet afterReset = sim::SimConverter::defaultParameters();
    // Differs from the simulator's defaults, so the window can have this value only from the read
    // after the reset.
    afterReset[3] = 500;
    std::vector<qint64> pausedBeforeReset;
    converter->setAdjustmentHook([&](sim::Adjustment what, protocol::Parameters& values) {
        if (what == sim::Adjustment::Reset) {
            values = afterReset;
            // Copies the pauses made up to the moment the reset arrives, which separates the pause
            // before it from the one after.
            pausedBeforeReset = clock.sleeps();
        }
    });
    // Cells the autocorrection had trained, at both ends of the MAF window.
    Table& table = *form->TableComp;
    // Gives both masks and the trained values something to lose at the first cell, the last cell
    // and one between them.
    for (int cell : {0, 100, 255}) {
        table.TrainedMask[cell] = 255;
        table.LearnedMask[cell] = 255;
        table.TrainedValues[cell] = 77;
    }
    startStream();

    form->MTabControl->setCurrentIndex(1);
    click("TabMore_rect");
    ASSERT_TRUE(settle([&] { return !form->TabMore_layt->isHidden(); }));
    // Forgets the pauses made while connecting and starting the stream, so that the counts below
    // belong to the reset.
    clock.clearSleeps();
    click("TabReset_rect");
    ASSERT_TRUE(settle([&] { return writes().size() == 3; }));
    // Stop, reset and read, in this order. The read brings the converter's new values into the
    // window, so it has to come after the reset.
    EXPECT_EQ(writes(), (QList<QByteArray>{"fius", "fiuk", "fiusfiur"}));
    EXPECT_EQ(pausedBeforeReset, std::vector<qint64>{200}) << "200 ms between the stop and the reset";
    const std::vector<qint64> at = converter->writeTimes();
    // The gap is 700 ms in all.
    EXPECT_EQ(at[2] - at[1], 200 + 500) << "200 ms after the reset, then the read's purge";
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
    EXPECT_EQ(form->TableComp->TpsParams, afterReset);
    EXPECT_EQ(shownCaptions(), captionsOf(afterReset));
    for (int cell : {0, 100, 255}) {
        EXPECT_EQ(table.TrainedMask[cell], 0) << cell;
        EXPECT_EQ(table.LearnedMask[cell], 0) << cell;
        EXPECT_EQ(table.TrainedValues[cell], 0) << cell;
    }
    const std::vector<qint64> sleeps = clock.sleeps();
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 200), 2);
    EXPECT_FALSE(form->BtMethod->LiveStreamOn);
    EXPECT_FALSE(form->TabReset_ani->isEnabled());
}

TEST_F(TpsSetup, ResetRefusedWithoutAConverter)
{
    form->RxTx->ConverterConnected = false;
    // Calls the handler for the end of the button's animation, which is where the reset is carried
    // out and therefore refused.
    form->TabReset_aniFinish(form->TabReset_ani);
    EXPECT_EQ(dialogs.messages(), QStringList{kNotConnected});
    EXPECT_TRUE(writes().isEmpty());
}

}  // namespace

namespace {

// The parameter write holds the link until it has verified: the one-shot commands, the stream,
// a step and a firmware update are refused meanwhile, and none of them sends a byte.
TEST_F(TpsSetup, CommandsWaitForTheParameterWrite)
{
    const QString writing = QString::fromUtf8("Идет запись параметров в конвертер, подождите/"
                                              "The parameters are being written to the converter, please wait");
    const struct {
        const char* name;
        std::function<void(TTabbedForm&)> command;
    } cases[] = {
        {"calibration", [](TTabbedForm& f) { f.Calibrate_btnClick(f.Calibrate_btn); }},
        {"reset", [](TTabbedForm& f) { f.TabReset_aniFinish(f.TabReset_ani); }},
        {"reference switch", [](TTabbedForm& f) {
             // Flipped by hand as a click would do it; the check after the loop expects the
             // refusal to have turned it back off.
             f.RefSwitch->setChecked(true);
             f.RefSwitchClick(f.RefSwitch);
         }},
        {"stream start", [](TTabbedForm& f) { f.StartStop_rectClick(f.StartStop_rect); }},
        {"step", [](TTabbedForm& f) {
             // Both step buttons share these handlers, and the button passed in tells which one
             // was pressed.
             f.TpsControls->MinusBtnMouseDown(f.TpsControls->PlusBtn);
             f.TpsControls->MinusBtnClick(f.TpsControls->PlusBtn);
         }},
        {"firmware update", [](TTabbedForm& f) { f.StartFirmwareUpdate(QStringLiteral("fw.enc")); }},
        // The hot keys of the stream and the reset say what their buttons say.
        {"S key", [](TTabbedForm& f) { QTest::keyClick(&f, 's'); }},
        {"R key", [](TTabbedForm& f) { QTest::keyClick(&f, 'r'); }},
    };
    // Gives the step case a selected value to act on, so that its refusal is due to the write and
    // not to an empty selection.
    form->TpsControls->selector(TpsControl::RB_OUT1)->setChecked(true);
    // The write waits for the window at its first step, so it runs through every case.
    form->TableComp->WriteToConverter();
    ASSERT_TRUE(form->TableComp->WriteRunning());
    const TpsSet before = form->TableComp->TpsParams;
    // There is no settle() inside the loop: the write goes on once events are handled, and could
    // end before the last case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        c.command(*form);
        EXPECT_EQ(dialogs.messages(), QStringList{writing});
    }
    // Empty means that the write has not sent its own first command yet either, so every case ran
    // while it was still waiting.
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_FALSE(form->RefSwitch->isChecked());
    EXPECT_FALSE(form->TimerCalibration->isActive());
    EXPECT_FALSE(form->TpsControls->TimerPlusMinusButtons->isActive());
    EXPECT_TRUE(form->Start_img->isVisible());
    EXPECT_FALSE(form->UpdateRunning());
    EXPECT_EQ(form->TableComp->TpsParams, before);
    ASSERT_TRUE(settle([&] { return !form->TableComp->WriteRunning(); }));
    // The first bytes to leave are the write's own, so no refused command was kept back and sent
    // later.
    EXPECT_EQ(writes().front(), "fiusfiuw");
}

}  // namespace

namespace {

// The calibration's countdown waits for the converter to measure the throttle: the commands that
// would take the link from the read at its end are refused meanwhile, as during a write.
TEST_F(TpsSetup, CommandsWaitForTheCalibrationCountdown)
{
    const QString calibrating =
        QString::fromUtf8("Идет калибровка, подождите/The throttle is being calibrated, please wait");
    // A real file with content, so the update cannot be turned down for a missing file and the
    // countdown is the one reason left.
    QFile firmware(scratch.filePath("fw.enc"));
    ASSERT_TRUE(firmware.open(QIODevice::WriteOnly));
    firmware.write("00 02 AB CD\n");
    firmware.close();
    // The last four rows share one handler; the animation taken from ReadTabAnis tells it whether
    // to read or write and for which page.
    const struct {
        const char* name;
        std::function<void(TTabbedForm&)> command;
    } cases[] = {
        {"firmware update", [&](TTabbedForm& f) { f.StartFirmwareUpdate(firmware.fileName()); }},
        {"reset", [](TTabbedForm& f) { f.TabReset_aniFinish(f.TabReset_ani); }},
        {"reference switch", [](TTabbedForm& f) {
             f.RefSwitch->setChecked(true);
             f.RefSwitchClick(f.RefSwitch);
         }},
        {"calibration", [](TTabbedForm& f) { f.Calibrate_btnClick(f.Calibrate_btn); }},
        {"stream start", [](TTabbedForm& f) { f.StartStop_rectClick(f.StartStop_rect); }},
        {"S key", [](TTabbedForm& f) { QTest::keyClick(&f, 's'); }},
        {"R key", [](TTabbedForm& f) { QTest::keyClick(&f, 'r'); }},
        {"table read", [](TTabbedForm& f) { f.ReadTab_aniFinish(f.ReadTabAnis[0]); }},
        {"table write", [](TTabbedForm& f) { f.ReadTab_aniFinish(f.ReadTabAnis[1]); }},
        {"dashboard read", [](TTabbedForm& f) { f.ReadTab_aniFinish(f.ReadTabAnis[2]); }},
        {"dashboard write", [](TTabbedForm& f) { f.ReadTab_aniFinish(f.ReadTabAnis[3]); }},
    };
    openTpsSetup();
    click("Calibrate_btn");
    ASSERT_TRUE(form->TimerCalibration->isActive());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        c.command(*form);
        // One message per command, naming the calibration. A general refusal or a second dialog
        // would fail here.
        EXPECT_EQ(dialogs.messages(), QStringList{calibrating});
        EXPECT_FALSE(form->UpdateRunning());
    }
    // The live table commands wait silently, as during an update.
    dialogs.clear();
    // These commands follow the user's edits, so they are dropped without a dialog; the list of
    // writes below still holds the calibration command alone.
    form->TableComp->SetCorrection(5, 10, 20, 1);
    form->TableComp->SendByteCommand(1);
    form->TableComp->SendLiveTable();
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(writes(), QList<QByteArray>{"fiusfiuz"});
    EXPECT_FALSE(form->RefSwitch->isChecked());
    // A reference switch that got through would have ended the link.
    EXPECT_TRUE(form->BtMethod->Connected);
    EXPECT_TRUE(form->Start_img->isVisible());

    // At its end the read goes out, and the commands are free again.
    dialogs.clear();
    // Ten ticks take the count from 10 to 0, and the last one frees the link and starts the read.
    for (int i = 0; i < 10; ++i)
        form->TimerCalibrationTimer();
    ASSERT_TRUE(settle([&] { return writes().size() >= 2 && !busyShown(); }));
    EXPECT_EQ(writes()[1], "fiusfiur");
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
    converter->clearWrites();
    form->TabReset_aniFinish(form->TabReset_ani);
    // value(0) gives an empty array when nothing was written, so a reset that is still refused
    // fails the comparison instead of reading past the list.
    EXPECT_EQ(writes().value(0), "fiuk");
}

}  // namespace
