// The main window's start-up, closing and look.
#include "converter/widgets/table.h"
#include "link/bt_method.h"
#include "link/rxtx.h"
#include "log/widgets/tab_grid.h"
#include "log/widgets/tovix_log.h"
#include "platform/bluetooth.h"
#include "platform/widgets/chart_base.h"
#include "platform/clock.h"
#include "scripted_converter.h"
#include "tabbed_form_fixture.h"

#include <QDir>
#include <QFile>
#include <QTableWidget>
#include <QTimer>

namespace {

// The start-up runs when the window is first shown, so the tab control is checked before showForm
// and everything else after it.
TEST_F(TabbedFormTest, StartUpBuildsTheComponentsInOrderAndSubscribesWindowLinkWrapperLog)
{
    EXPECT_FALSE(form->MTabControl->isEnabled()) << "disabled until the start-up ran";
    showForm();

    ASSERT_NE(form->Broadcaster, nullptr);
    // The order counts, because the vectors are compared element by element. The link itself does
    // not subscribe; it only holds a pointer to the bus, which is checked next.
    const std::vector<TMessageReceiver*> expected{form.get(), form->RxTx.get(), form->Log.get()};
    EXPECT_EQ(form->Broadcaster->subscribers(), expected);
    EXPECT_EQ(form->BtMethod->Broadcaster, form->Broadcaster.get());
    // The comparison includes the repeated 4, so removing the duplicate from the list would fail
    // here.
    EXPECT_EQ(form->BtMethod->AcceptedDeviceCodes, (std::vector<qint32>{0, 3, 4, 4}));
    EXPECT_EQ(form->BtMethod->DeviceTest.VersionReplyExpected, 3);
    ASSERT_NE(form->RefGrid, nullptr);
    EXPECT_EQ(form->RefGrid->Grid, form->StringGrid2);
    // Without a state file: the defaults.
    EXPECT_EQ(form->RefGrid->TpsMin, 0);
    EXPECT_EQ(form->RefGrid->TpsMax, 255);
    EXPECT_EQ(form->LanguageFlag, 0);
    EXPECT_EQ(form->WorkFolder, QDir::currentPath());
    EXPECT_EQ(form->MultimeterChannel, 1);
    EXPECT_EQ(form->CellIndexA, 0);
    EXPECT_EQ(form->CellIndexB, 255);
    EXPECT_EQ(form->KickDownCell, 255);
    // The table's two text callbacks reach the toasts.
    ASSERT_TRUE(form->TableComp->OnProgressText);
    form->TableComp->OnProgressText(QStringLiteral("Reading"));
    // The toast takes its text over later, not within the call, so the test has to wait for it.
    EXPECT_TRUE(settle([&] { return form->MsgText->text() == QLatin1String("Reading"); }));

    EXPECT_TRUE(form->MTabControl->isEnabled());
    EXPECT_TRUE(form->Rectangle18->isEnabled());
    EXPECT_EQ(form->MTabControl->currentIndex(), 3) << "the dashboard shows after start-up";
    EXPECT_TRUE(form->ButtonStorageManagement->isHidden());
    EXPECT_TRUE(form->DashMore_rect->isHidden());
    EXPECT_TRUE(form->LogSetup_layt->isHidden());
    EXPECT_TRUE(form->TabMore_layt->isHidden());
    for (const char* name : {"Layout44", "Layout45", "RB_AT", "RB_AT_AlphaMax", "RB_AT_AlphaMin", "RB_AT_MIN"})
        EXPECT_TRUE(child<QWidget>(name)->isHidden()) << name;
    EXPECT_EQ(form->Lang_txt->text(), "Ru");
    // By default the right button zooms and the left one scrolls, on all three charts alike.
    for (platform::ChartBase* chart : {form->TableChart, form->ChartLog, form->DashChart}) {
        EXPECT_EQ(chart->zoomButton(), Qt::RightButton) << chart->objectName().toStdString();
        EXPECT_EQ(chart->scrollButton(), Qt::LeftButton);
    }
    // The stored channel's animation runs and its finish selects the channel.
    EXPECT_TRUE(settle([&] { return !form->MultimeterImages[0]->isHidden(); }));
    // Channels count from 1 and the arrays from 0, so the stored channel 1 is found at index 0.
    EXPECT_EQ(form->ChannelRects[0]->fillColour(), QColor(0xFFCD5C5C));
}

// Shows the window with a Bluetooth back end whose adapter cannot be made ("no adapter").
void showWithFailingAdapter(TTabbedForm& window)
{
    platform::registerBluetoothBackend(QStringLiteral("failing-adapter"), []() -> std::unique_ptr<platform::TBluetooth> {
        throw platform::Exception(QStringLiteral("no adapter"));
    });
    const QByteArray saved = qgetenv("CONVERTER_LINK");
    qputenv("CONVERTER_LINK", "failing-adapter");
    window.show();
    qputenv("CONVERTER_LINK", saved);
}

// The start-up catches the exception, reports it once and stops there, so whatever it would have
// built after the failing step stays null.
TEST_F(TabbedFormTest, AFailingStartUpIsShownAndLeavesTheRestUnbuiltAndUnsaved)
{
    showWithFailingAdapter(*form);

    // The dialog puts the name of the step in front of the exception's own text.
    EXPECT_EQ(dialogs.messages(), QStringList{"MainForm_INIT:\nno adapter"});
    // A failed start-up still counts as done, so InitDone alone does not tell whether the
    // components exist; handlers have to test the pointers.
    EXPECT_TRUE(form->InitDone());
    EXPECT_EQ(form->BtMethod, nullptr);
    EXPECT_EQ(form->RxTx, nullptr);
    EXPECT_EQ(form->TableComp, nullptr);
    EXPECT_EQ(form->Log, nullptr);
    // Commands that need the components do nothing; closing cancels nothing and saves nothing.
    form->SaveAll_aniFinish(form->SaveAll_ani);
    // Put in place before close(), so its waits are recorded in the virtual clock and can be
    // compared below.
    platform::VirtualClock clock;
    platform::ScopedClock scoped(clock);
    form->close();
    // The final wait of 200 is kept even here; the 500 that follows the stopping of a stream is
    // missing, as none ran.
    EXPECT_EQ(clock.sleeps(), std::vector<qint64>{200});
    EXPECT_EQ(dialogs.messages().size(), 1);
}

// Calls one handler after another with the table, the log and the link all null. Getting to the
// end without a crash is half of the test; the dialogs and the file check at the end are the other
// half.
TEST_F(TabbedFormTest, AfterAFailedStartUpTheHandlersLeaveTheMissingComponentsAlone)
{
    showWithFailingAdapter(*form);
    ASSERT_EQ(form->BtMethod, nullptr);
    ASSERT_NE(form->Broadcaster, nullptr) << "the bus came before the failing step";
    // Drops the start-up's own report, so the list at the end holds only what the handlers said.
    dialogs.clear();

    // The Bluetooth selector: once to show the page, once more to restart the link.
    form->MTabControl->setCurrentIndex(3);
    for (int i = 0; i < 2; ++i)
        form->BTTabSel_rectClick(form->BTTabSel_rect);
    EXPECT_EQ(form->MTabControl->currentIndex(), 0);
    EXPECT_FALSE(form->TimerBT->isActive()) << "no link, no countdown";
    // Called directly, as if a tick had come: without a link it must not start the countdown
    // either.
    form->TimerBTTimer();
    EXPECT_FALSE(form->TimerBT->isActive());

    // Messages whose handlers use the table, the log or the link.
    TFileChosenMessage load;
    load.Extension = QStringLiteral("tab");
    load.FileName = scratch.filePath(QStringLiteral("a.tab"));
    form->Broadcaster->Broadcast(load);
    TFileChosenMessage saveLog;
    saveLog.Save = true;
    saveLog.Extension = QStringLiteral("log");
    saveLog.FileName = scratch.filePath(QStringLiteral("a.log"));
    form->Broadcaster->Broadcast(saveLog);
    TLiveDataMessage live;
    form->Broadcaster->Broadcast(live);
    TBroadcastMessage connected{MSG_BT_CONNECTED};
    form->Broadcaster->Broadcast(connected);
    TBroadcastMessage lost{MSG_LINK_LOST};
    form->Broadcaster->Broadcast(lost);
    form->StartStop_rectClick(form->StartStop_rect);

    // The list is compared whole, so of all the steps above exactly one dialog may come and the
    // others have to stay silent.
    EXPECT_EQ(dialogs.messages(), QStringList{"Converter is not connected"});
    EXPECT_FALSE(QFile::exists(saveLog.FileName));
}

// A window can be shown many times but is built once. The bus and the log must keep their
// addresses, and a second subscription would raise the count above three.
TEST_F(TabbedFormTest, ShowingAgainBuildsNothingTwice)
{
    showForm();
    TTovixBroadcaster* bus = form->Broadcaster.get();
    TTovixLog* log = form->Log.get();
    form->hide();
    // Opened while the window is hidden, so that finding it closed afterwards proves the show
    // steps ran again.
    form->LogSetup_layt->show();
    form->show();
    EXPECT_EQ(form->Broadcaster.get(), bus);
    EXPECT_EQ(form->Log.get(), log);
    EXPECT_EQ(bus->subscribers().size(), 3u);
    EXPECT_TRUE(form->LogSetup_layt->isHidden()) << "a shown window runs its show steps again";
}

// Restoring is not the same as hiding and showing: the show steps that close the panels must not
// run here, or the user would lose an open panel.
TEST_F(TabbedFormTest, RestoringFromMinimisedKeepsOpenPanelsOpen)
{
    showForm();
    form->LogSetup_layt->show();
    form->showMinimized();
    form->showNormal();
    // The condition is never true, so this just runs the event loop for the full time and lets
    // late window events arrive before the check.
    testsupport::waitUntil([] { return false; }, 50);
    EXPECT_FALSE(form->LogSetup_layt->isHidden());
}

// The window was never shown, so there is nothing to stop or to save, and even the closing wait of
// 200 is left out.
TEST_F(TabbedFormTest, ClosingBeforeTheStartUpStopsAndSavesNothing)
{
    platform::VirtualClock clock;
    platform::ScopedClock scoped(clock);
    form->close();
    EXPECT_TRUE(clock.sleeps().empty());
    EXPECT_FALSE(QFile::exists(form->ProgramStateFile));
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(TabbedFormTest, ClosingStopsTheStreamWaitsCancelsSavesAndWaits)
{
    struct Case {
        const char* what;
        bool streamRunning;
        std::vector<qint64> sleeps;
    };
    // A running stream costs a wait of 500 after it is stopped; the wait of 200 at the end comes
    // in both cases.
    const Case cases[] = {
        {"stream running", true, {500, 200}},
        {"stream stopped", false, {200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a window of its own, because the one before was closed and destroyed.
        // The state file is set before the window is shown and lies in the scratch folder, so
        // closing writes there.
        form = std::make_unique<TTabbedForm>();
        form->ProgramStateFile = scratch.filePath(QStringLiteral("config.cfg"));
        showForm();
        platform::VirtualClock clock;
        platform::ScopedClock scoped(clock);
        if (c.streamRunning) {
            const auto socket = connectStreamingConverter(*form);
            click("StartStop_rect");
            // The stream is started by the reader, not by the click itself; without this wait
            // close() could come before anything was running.
            ASSERT_TRUE(settle([&] { return !socket->sent().empty(); }));  // the reader has started the stream
        }
        EXPECT_EQ(form->Stop_img->isHidden(), !c.streamRunning);

        // Forgets the waits recorded while the stream was starting, so only those of close() are
        // compared.
        clock.clearSleeps();
        form->close();
        EXPECT_EQ(clock.sleeps(), c.sleeps);
        EXPECT_FALSE(form->Start_img->isHidden()) << "the stream is stopped";
        EXPECT_TRUE(dialogs.messages().isEmpty());
        form.reset();
        // Destroying the window raises a flag for the whole process; it is lowered again here, or
        // the window of the next case would be built during a shut-down.
        platform::resetShutdownForTests();
    }
}

TEST_F(TabbedFormTest, DestroyingTheWindowBeginsShutDown)
{
    platform::VirtualClock clock;
    platform::ScopedClock scoped(clock);
    showForm();
    form->close();
    // Closing alone leaves the object alive; the check that follows is about its destruction.
    form.reset();
    EXPECT_TRUE(platform::shuttingDown());
}

// Every picture and caption the window paints itself has its glyphs in the font it is drawn in:
// no box stands for a missing sign.
TEST_F(TabbedFormTest, EveryPaintedSignIsInItsFont)
{
    showForm();
    for (platform::Shape* shape : form->findChildren<platform::Shape*>()) {
        // Taken from each shape's own font, since a glyph present in one font may be missing in
        // another.
        const QFontMetrics metrics(shape->font());
        for (const QString& text : {shape->picture(), shape->text()}) {
            // Goes by whole code points: a sign above U+FFFF fills two QChars, and neither half
            // could be looked up alone.
            for (char32_t sign : text.toUcs4())
                EXPECT_TRUE(metrics.inFontUcs4(sign))
                    << shape->objectName().toStdString() << ": U+" << std::hex << static_cast<unsigned>(sign);
        }
    }
}

// The charts take their share of a larger window.
TEST_F(TabbedFormTest, ChartsGrowWithTheWindow)
{
    showForm();
    const struct {
        int page;
        const char* chart;
    } charts[] = {{1, "TableChart"}, {2, "ChartLog"}, {2, "ChartO2"}, {3, "TracksChart"}};
    for (const auto& c : charts) {
        SCOPED_TRACE(c.chart);
        form->MTabControl->setCurrentIndex(c.page);
        auto* chart = child<QWidget>(c.chart);
        ASSERT_NE(chart, nullptr);
        // Back to the small height first, as the case before left the window at 1100.
        form->resize(1024, 700);
        ASSERT_TRUE(settle([&] { return chart->isVisible() && form->height() == 700; }));
        QCoreApplication::processEvents();
        const int small = chart->height();
        form->resize(1024, 1100);
        ASSERT_TRUE(settle([&] { return form->height() == 1100; }));
        QCoreApplication::processEvents();
        // The window gains 1100 - 700 = 400 pixels, of which each chart must take at least a
        // fifth, 80.
        EXPECT_GE(chart->height() - small, 400 / 5) << small << " -> " << chart->height();
    }
}

// A 1366x768 laptop screen leaves the window about 700 pixels. With the selectors revealed (the
// eleventh click on the OUT1 strip), the MAF window's sliders open and any one panel laid over
// a page, the window keeps the height the user gave it and its tab bar stays in it.
TEST_F(TabbedFormTest, TheWindowFitsALaptopScreenWithEverythingShown)
{
    constexpr int kHeight = 700;
    showForm();
    form->resize(1366, kHeight);
    form->MTabControl->setCurrentIndex(3);
    // Also waits for the sliders to be hidden, so that the click on their button opens them and
    // does not close them.
    ASSERT_TRUE(settle([&] { return form->height() == kHeight && form->Borders_rect->isHidden(); }));
    for (int i = 0; i < 11; ++i)
        click("Out1Rect");
    click("ShowBordersSliders_rect");
    // If the clicks revealed nothing, the checks of the height would pass without proving
    // anything, so the test stops here.
    ASSERT_TRUE(child<QWidget>("Layout44")->isVisible());
    ASSERT_TRUE(child<QWidget>("RB_AT")->isVisible());
    ASSERT_TRUE(form->Borders_rect->isVisible());

    // Checks both causes and effects: a layout whose minimum exceeds the height would push the
    // window larger, and the last check maps the bottom edge of the tab bar into the window to see
    // that it is not cut off.
    const auto fits = [&](const char* shown) {
        SCOPED_TRACE(shown);
        QCoreApplication::processEvents();
        EXPECT_LE(form->minimumSizeHint().height(), kHeight);
        EXPECT_LE(form->minimumSize().height(), kHeight);
        EXPECT_EQ(form->height(), kHeight);
        const QWidget* tabBar = form->Rectangle18;
        EXPECT_LE(tabBar->mapTo(form.get(), QPoint(0, tabBar->height())).y(), form->height());
    };
    fits("the dashboard");
    const struct {
        int page;
        QWidget* panel;
    } panels[] = {
        {3, form->TPS_Setup_layout}, {3, form->Oxygen_Sensor_layout}, {3, form->Corr_Setup_layout},
        {3, form->Hotkeys_layout},   {1, form->TabMore_layt},         {2, form->LogSetup_layt},
    };
    for (const auto& p : panels) {
        form->MTabControl->setCurrentIndex(p.page);
        p.panel->show();
        fits(qPrintable(p.panel->objectName()));
        // Hidden again before the next one, so the panels are measured singly and their heights do
        // not add up.
        p.panel->hide();
    }
}

// Saves pictures for a person to look at. The test itself only checks that each file could be
// written, so a wrong look does not fail it. Every state set for a picture is undone before the
// next one.
TEST_F(TabbedFormTest, PicturesOfThePages)
{
    showForm();
    form->resize(1024, 700);
    const QString dir = testsupport::outputDir(QStringLiteral("main_window"));
    const char* const pages[] = {"connection", "tables", "log", "dashboard", "more"};
    const char* const languages[] = {"ru", "en"};
    // The flag is both the argument of ApplyLanguage and the index into languages: 0 gives files
    // such as page0_connection_ru.png, 1 the ones ending in _en.
    for (quint8 flag : {0, 1}) {
        form->ApplyLanguage(flag);
        const QString language = QString::fromLatin1(languages[flag]);
        for (int i = 0; i < 5; ++i) {
            form->MTabControl->setCurrentIndex(i);
            const QString file =
                dir + QStringLiteral("/page%1_%2_%3.png").arg(i).arg(QString::fromLatin1(pages[i]), language);
            EXPECT_TRUE(form->grab().save(file)) << file.toStdString();
        }
        // The setup panels of the dashboard, one at a time.
        form->MTabControl->setCurrentIndex(3);
        for (QWidget* panel : {form->TPS_Setup_layout, form->Oxygen_Sensor_layout, form->Corr_Setup_layout}) {
            panel->show();
            // Brings the panel in front of its siblings, which could otherwise cover it in the
            // picture.
            panel->raise();
            platform::setOpacity(panel, 0.95);
            const QString file = dir + QStringLiteral("/page3_%1_%2.png").arg(panel->objectName(), language);
            EXPECT_TRUE(form->grab().save(file)) << file.toStdString();
            panel->hide();
        }
        // The dashboard while values stream in: the live angle line on the chart, the read and
        // write buttons locked, a correction's text over the chart as it stands before it fades.
        TLogStartMessage start;
        // Sent to the window alone, so the controls lock without the log on the bus starting a
        // stream.
        form->Dispatch(start);
        TLiveDataMessage live;
        live.LiveValues[1] = 600;
        live.LiveValues[3] = 700;
        live.LiveValues[4] = 300;
        form->Broadcaster->Broadcast(live);
        form->SetCorrectionValue(7);
        // Stops the fade at once, so the picture shows the text before it grows pale.
        form->CorrTxt_ani->stop();
        QCoreApplication::processEvents();
        EXPECT_TRUE(form->grab().save(dir + QStringLiteral("/page3_dashboard_streaming_%1.png").arg(language)));
        TBroadcastMessage stop{MSG_LOG_STOP};
        form->Dispatch(stop);
        platform::setOpacity(form->Corr_txt, 0);
        // The "More" page while the firmware goes out: the tab bar and the page locked.
        form->MTabControl->setCurrentIndex(4);
        form->SetUpdateControlsEnabled(false);
        form->BtTime_lbl->setText(QStringLiteral("37%"));
        form->SetBusyIndicator(true);
        QCoreApplication::processEvents();
        EXPECT_TRUE(form->grab().save(dir + QStringLiteral("/page4_more_updating_%1.png").arg(language)));
        // Both states are taken back, or the pages of the next language would be pictured locked
        // and busy.
        form->SetBusyIndicator(false);
        form->SetUpdateControlsEnabled(true);
    }
    // The connection page while the link is sought.
    form->MTabControl->setCurrentIndex(0);
    form->TextConnection->setPlainText(QStringLiteral("Attempt 1: searching the paired devices ...\n").repeated(30));
    form->BtAniIndicator->show();
    form->BtAniRect->show();
    form->BtTime_lbl->setText(QStringLiteral("57"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->grab().save(dir + QStringLiteral("/page0_connection_countdown.png")));
    form->BtAniIndicator->hide();
    form->BtAniRect->hide();

    // The tables page with its settings panel open and a toast standing.
    form->MTabControl->setCurrentIndex(1);
    form->TabMore_layt->show();
    platform::setOpacity(form->TabMore_layt, 0.95);
    form->ToastMessage_On(QStringLiteral("Defaults"));
    // Waits for the toast to take its text, since a picture taken at once could still miss it.
    ASSERT_TRUE(settle([&] { return form->MsgText->text() == QLatin1String("Defaults"); }));
    EXPECT_TRUE(form->grab().save(dir + QStringLiteral("/page1_tables_panel_and_toast.png")));
}

}  // namespace
