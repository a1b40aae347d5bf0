// The firmware update from the window: the firmware button, the chosen .enc file, the controls
// held while it runs, and a window closed or destroyed in the middle of it.
#include "app/file_frm.h"
#include "converter/widgets/table.h"
#include "converter/update_thread.h"
#include "log/widgets/log_thread.h"
#include "log/widgets/tovix_log.h"
#include "simulated_converter.h"
#include "tabbed_form_fixture.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>

namespace {

const QByteArray kBlocks[] = {
    QByteArray("\x00\x62", 2) + QByteArray(98, '\x01'),
    QByteArray("\x00\x62", 2) + QByteArray(98, '\x02'),
    QByteArray("\x00\x30", 2) + QByteArray(48, '\x03'),
};
const QString kSuccess = QString::fromUtf8("Firmware updated successfully.\n\nПрошивка успешно обновлена");

class FirmwareFromTheWindow : public ConnectedWindowTest {
protected:
    void SetUp() override
    {
        ConnectedWindowTest::SetUp();
        QFile file(scratch.filePath("fw.enc"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (const QByteArray& block : kBlocks)
            file.write(block.toHex(' ') + '\n');
    }
    void chooseFirmware()
    {
        TFileChosenMessage chosen;
        chosen.Extension = QStringLiteral("enc");
        chosen.FileName = scratch.filePath("fw.enc");
        form->Broadcaster->Broadcast(chosen);
    }
};

TEST_F(FirmwareFromTheWindow, TheFirmwareButtonOpensTheBrowserForEncFiles)
{
    TFile_frm browser(form.get());
    File_frm = &browser;
    form->MTabControl->setCurrentIndex(4);
    click("FwUpd_rect");
    EXPECT_TRUE(browser.isVisible());
    EXPECT_EQ(browser.Browse.Extension, QStringLiteral("enc"));
    browser.hide();
    File_frm = nullptr;
}

TEST_F(FirmwareFromTheWindow, AChosenFileUpdatesTheConverterWhileTheTabsAreHeld)
{
    emit child<platform::Shape>("StartStop_rect")->clicked();
    ASSERT_TRUE(settle([&] { return converter->framesSent() > 3 && form->Log->HasData; }));
    converter->clearWrites();

    // What the window holds while the success box is open, before the controls come back.
    bool held = false;
    dialogs.onShow = [&](const QString&) {
        held = !form->Layout22->isEnabled() && !form->Rectangle16->isEnabled() && form->Rectangle18->isEnabled()
            && form->BtTime_lbl->text() == "100%" && form->BtAniIndicator->isHidden();
    };
    chooseFirmware();
    // The update waits for the window at its first step; a second one, a reset and a
    // calibration are refused meanwhile.
    form->StartFirmwareUpdate(scratch.filePath("fw.enc"));
    form->TabReset_aniFinish(form->TabReset_ani);
    form->Calibrate_btnClick(form->Calibrate_btn);
    const QString updating = QString::fromUtf8("Идет обновление прошивки, подождите/The firmware is being updated, please wait");
    EXPECT_EQ(dialogs.messages(), (QStringList{updating, updating, updating}));
    dialogs.clear();

    ASSERT_TRUE(settle([&] { return !form->UpdateRunning(); }));
    EXPECT_EQ(dialogs.messages(), QStringList{kSuccess});
    EXPECT_TRUE(held) << "tab selectors and firmware page held, the language button free, 100% shown";
    EXPECT_EQ(writes(), (QList<QByteArray>{"fius", "fiud", kBlocks[0], kBlocks[1], kBlocks[2]}));
    EXPECT_FALSE(form->Log->Thread()->Running());
    EXPECT_TRUE(form->Layout22->isEnabled());
    EXPECT_TRUE(form->Rectangle16->isEnabled());
    dialogs.onShow = nullptr;
}

// The converter drops the link in the middle of the second block: the message says the update
// failed and may be needed again, in both languages, with the link's reason; the percentage and
// the busy indicator are gone before it shows.
TEST_F(FirmwareFromTheWindow, ALinkDroppedMidUpdateSaysSoAndTakesTheProgressAway)
{
    converter->faults().dropLinkAfterBytes = 4 + 100 + 50;
    converter->faults().linkDrop = sim::LinkDrop::Closed;
    auto* busy = child<QWidget>("CalibrationAniRect");
    bool progressShown = false;
    bool busyShown = false;
    bool held = false;
    dialogs.onShow = [&](const QString&) {
        progressShown = form->BtAniIndicator->isVisible();
        busyShown = busy->isVisible();
        held = !form->Layout22->isEnabled() && !form->Rectangle16->isEnabled();
    };
    form->MTabControl->setCurrentIndex(3);
    chooseFirmware();
    ASSERT_TRUE(settle([&] { return !form->UpdateRunning(); }));
    EXPECT_EQ(dialogs.messages().join('|').toStdString(),
              "Firmware update failed. The converter may need the update again.\n\n"
              "Ошибка обновления прошивки. Возможно, конвертер нужно обновить еще раз.\n\n"
              "Connection closed by the device");
    EXPECT_FALSE(progressShown);
    EXPECT_FALSE(busyShown);
    EXPECT_TRUE(held) << "the tabs come back once the message is read";
    EXPECT_EQ(converter->acceptedFirmwareBlocks().size(), 1u);
    EXPECT_TRUE(form->BtAniIndicator->isHidden());
    EXPECT_TRUE(busy->isHidden());
    EXPECT_TRUE(form->Layout22->isEnabled());
    dialogs.onShow = nullptr;
}

TEST_F(FirmwareFromTheWindow, NoLiveTableCommandWhileTheUpdateRuns)
{
    converter->clearWrites();
    chooseFirmware();
    ASSERT_TRUE(form->UpdateRunning());
    form->TableComp->SetCorrection(5, 10, 20, 1);
    form->TableComp->SetCorrection(5, 10, 20, 2);
    form->TableComp->SendByteCommand(1);
    form->TableComp->SendLiveTable();
    ASSERT_TRUE(settle([&] { return !form->UpdateRunning(); }));
    EXPECT_EQ(writes(), (QList<QByteArray>{"fiud", kBlocks[0], kBlocks[1], kBlocks[2]}));
    converter->clearWrites();
    form->TableComp->SendByteCommand(1);  // and afterwards they go out again
    EXPECT_EQ(writes(), (QList<QByteArray>{"fiub", QByteArray(1, '\x01')}));
}

TEST_F(FirmwareFromTheWindow, RefusedWhileTheParametersAreWritten)
{
    form->TableComp->WriteToConverter();
    ASSERT_TRUE(form->TableComp->WriteRunning());
    chooseFirmware();
    EXPECT_EQ(dialogs.messages(),
              QStringList{QString::fromUtf8("Идет запись параметров в конвертер, подождите/"
                                            "The parameters are being written to the converter, please wait")});
    EXPECT_FALSE(form->UpdateRunning());
    ASSERT_TRUE(settle([&] { return !form->TableComp->WriteRunning(); }));
    EXPECT_FALSE(writes().contains("fiud"));
}

TEST_F(FirmwareFromTheWindow, TheHotKeysOfTheStreamAndTheResetSayTheUpdateRuns)
{
    converter->clearWrites();
    chooseFirmware();
    ASSERT_TRUE(form->UpdateRunning());
    for (char key : {'s', 'R'})
        QTest::keyClick(form.get(), key);
    const QString updating = QString::fromUtf8("Идет обновление прошивки, подождите/The firmware is being updated, please wait");
    EXPECT_EQ(dialogs.messages(), (QStringList{updating, updating}));
    EXPECT_TRUE(form->Start_img->isVisible());
    ASSERT_TRUE(settle([&] { return !form->UpdateRunning(); }));
    EXPECT_EQ(writes(), (QList<QByteArray>{"fiud", kBlocks[0], kBlocks[1], kBlocks[2]}));
}

TEST_F(FirmwareFromTheWindow, ClosingTheWindowInTheMiddleWaitsAndDestroyingItEndsTheUpdateQuietly)
{
    // On the steady clock the update cannot outrun the window: once the first block is in, it
    // waits for the window to show the next step (or, at worst, for an answer that never comes).
    platform::SteadyClock steady;
    platform::ScopedClock realTime(steady);
    converter->faults().silentFromBlock = 1;
    chooseFirmware();
    ASSERT_TRUE(settle([&] { return converter->acceptedFirmwareBlocks().size() == 1; }));
    form->close();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(dialogs.messages(),
              QStringList{QString::fromUtf8("Идет обновление прошивки, подождите/The firmware is being updated, please wait")});
    dialogs.clear();
    form.reset();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
    EXPECT_EQ(converter->acceptedFirmwareBlocks().size(), 1u);
}

}  // namespace
