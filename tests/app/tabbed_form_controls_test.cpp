// The main window's buttons, panels and toasts, driven through their controls.
#include "app/file_frm.h"
#include "converter/widgets/table.h"
#include "converter/widgets/tps_panel.h"
#include "link/bt_method.h"
#include "log/widgets/tab_grid.h"
#include "platform/widgets/chart_base.h"
#include "scripted_converter.h"
#include "tabbed_form_fixture.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <atomic>
#include <functional>
#include <string_view>
#include <thread>

namespace {

// Twenty rounds post an On and an Off toast each, which makes the 40 texts waited for. Both calls
// come from another thread, while the test's own thread runs the window.
TEST_F(TabbedFormTest, ToastsPostedFromAWorkerAreShownInOrder)
{
    showForm();
    std::atomic<bool> posted{false};
    std::thread worker([&] {
        for (int i = 0; i < 20; ++i) {
            form->ToastMessage_On(QStringLiteral("step %1").arg(i));
            form->ToastMessage_Off(QStringLiteral("done %1").arg(i));
        }
        posted = true;
    });
    // The join blocks this thread without running its event loop, so posting a toast must not wait
    // for the window to show it, or both threads would hang here.
    worker.join();
    ASSERT_TRUE(settle([&] { return toasts.size() == 40; }));
    // The list interleaves the two kinds, so a toast that overtook another, even one of the other
    // kind, would show up as a difference.
    QStringList expected;
    for (int i = 0; i < 20; ++i)
        expected << QStringLiteral("step %1").arg(i) << QStringLiteral("done %1").arg(i);
    EXPECT_EQ(toasts, expected);
    EXPECT_TRUE(posted);
    // The last one fades: still visible, at opacity 0 when the fade has run.
    EXPECT_TRUE(settle([&] { return platform::opacity(form->ToastLayout) == 0.0; }));
    EXPECT_TRUE(form->ToastLayout->isVisible());
}

// An On toast stays until something replaces it, so no fade may be running once its text is up.
TEST_F(TabbedFormTest, SteadyToastStandsAtFullOpacityOverTheWindowWidth)
{
    showForm();
    form->ToastMessage_On(QStringLiteral("Writing"));
    ASSERT_TRUE(settle([&] { return form->MsgText->text() == QLatin1String("Writing"); }));
    EXPECT_TRUE(form->ToastLayout->isVisible());
    EXPECT_EQ(platform::opacity(form->ToastLayout), 1.0);
    EXPECT_FALSE(form->ToastAnimation->isRunning());
    EXPECT_EQ(form->ToastLayout->width(), form->centralWidget()->width());
}

// The steady toast is painted as soon as its text is set: by then it lies centred inside the
// window, not where the next layout pass would put it.
TEST_F(TabbedFormTest, SteadyToastIsCentredInsideTheWindowAtOnce)
{
    showForm();
    QRect placed;
    // Takes the geometry inside the signal, at the moment the text changes. Reading it after the
    // wait would also accept a toast that a later layout pass had moved into place.
    QObject::connect(form->MsgText, &platform::Shape::textChanged, form.get(),
                     [&] { placed = form->ToastLayout->geometry(); });
    form->ToastMessage_On(QStringLiteral("Writing"));
    // A default QRect is invalid, so this becomes true only once the signal has stored a real
    // geometry.
    ASSERT_TRUE(settle([&] { return placed.isValid(); }));
    const QRect client = form->centralWidget()->rect();
    EXPECT_TRUE(client.contains(placed)) << placed.x() << "," << placed.y() << " " << placed.width();
    EXPECT_EQ(placed.center().x(), client.center().x());
    // One pixel is allowed because the centre of a rectangle is rounded to a whole pixel when its
    // height is even.
    EXPECT_NEAR(placed.center().y(), client.center().y(), 1);
}

TEST_F(TabbedFormTest, SteadyToastStopsARunningFade)
{
    showForm();
    platform::Animation::setZeroDuration(false);  // a real fade with its 0.5 s wait
    form->ToastMessage_Off(QStringLiteral("Saved"));
    // The fade must be seen running first, otherwise the steady toast would have nothing to stop
    // and the test would prove nothing.
    ASSERT_TRUE(settle([&] { return form->ToastAnimation->isRunning(); }));
    form->ToastMessage_On(QStringLiteral("Writing"));
    ASSERT_TRUE(settle([&] { return form->MsgText->text() == QLatin1String("Writing"); }));
    EXPECT_FALSE(form->ToastAnimation->isRunning());
    EXPECT_EQ(platform::opacity(form->ToastLayout), 1.0);
    // The condition is never true, so this is a plain wait that keeps events running. A fade that
    // had survived would have lowered the opacity by then.
    testsupport::waitUntil([] { return false; }, 900);  // past the end the fade would have had
    EXPECT_EQ(platform::opacity(form->ToastLayout), 1.0);
}

// One handler serves the text and the frame around it, and each click flips the language. The
// window starts in Russian, so the first click leads to English.
TEST_F(TabbedFormTest, LanguageButtonSwitchesBetweenRussianAndEnglish)
{
    showForm();
    struct Step {
        const char* control;
        const char* shows;
        quint8 flag;
        QString notice;
        QString defaults;
    };
    // The third step repeats the first, which shows that the switch also works after a full round
    // trip and not just from the starting state.
    const Step steps[] = {
        {"Lang_txt", "En", 1, QStringLiteral("English "), QStringLiteral("Defaults")},
        {"RoundRect1", "Ru", 0, QStringLiteral("Русский язык"), QStringLiteral("Значения по умолчанию")},
        {"Lang_txt", "En", 1, QStringLiteral("English "), QStringLiteral("Defaults")},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.control);
        // Emptied for each step, so the two toasts counted below belong to this click alone.
        toasts.clear();
        if (QString::fromLatin1(s.control) == QLatin1String("RoundRect1")) {
            // A click on the button's frame, beside its text.
            QTest::mouseClick(form->RoundRect1, Qt::LeftButton, {}, QPoint(2, 2));
        } else {
            click(s.control);
        }
        ASSERT_TRUE(settle([&] { return toasts.size() == 2; }));
        EXPECT_EQ(form->Lang_txt->text(), s.shows);
        EXPECT_EQ(form->LanguageFlag, s.flag);
        // The same notice is posted twice for one switch, so both entries must carry the new
        // language's text.
        EXPECT_EQ(toasts, (QStringList{s.notice, s.notice}));
        EXPECT_EQ(DefaultsText, s.defaults);
        // The animation has to be at rest again after the switch, ready for the next click.
        EXPECT_FALSE(form->LangAnimation->isRunning());
    }
}

// The contrast between the lightest and the darkest pixel of a picture: dimmed, a control's
// text, picture and fill all come nearer to what lies under it.
double spread(const QImage& picture)
{
    // Measuring every pixel against black puts them on one scale, from 1 for black to 21 for
    // white. Dividing two such values gives the contrast between the pixels themselves: 10 and 2
    // give 5.
    const QRgb black = 0xFF000000;
    // The two extremes start at the opposite ends of the scale, so the first pixel replaces them.
    // A picture without pixels would return 1/21, so callers need a real area.
    double lightest = 1;
    double darkest = 21;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const double l = testsupport::contrastRatio(picture.pixel(x, y), black);
            lightest = std::max(lightest, l);
            darkest = std::min(darkest, l);
        }
    return lightest / darkest;
}

// A control locked (by the stream, by a converter whose firmware is too old, by the firmware
// update) is drawn dimmed, painted shapes and standard controls alike, in both languages'
// captions, and looks as before once unlocked.
TEST_F(TabbedFormTest, LockedControlsLookDimmed)
{
    showForm();
    // The O2 choice lies in this panel, which the test shows directly and not through its fade. At
    // full opacity only the lock can dim the control.
    platform::setOpacity(form->Oxygen_Sensor_layout, 1);
    // Each entry pairs a lock with the function that sets and lifts it and the controls it must
    // reach, each with the page it lies on. The locks go through the window's own messages and
    // methods instead of disabling widgets by hand.
    const struct {
        const char* lock;
        std::function<void(bool)> setLocked;
        std::vector<std::pair<int, const char*>> controls;  // page, name
    } cases[] = {
        {"stream",
         [this](bool on) {
             if (on) {
                 TLogStartMessage start;
                 form->Dispatch(start);
             } else {
                 TBroadcastMessage stop{MSG_LOG_STOP};
                 form->Dispatch(stop);
             }
         },
         {{1, "ReadTab_rect"}, {1, "WriteTab_rect"}, {3, "DashReadTab_rect"}, {3, "DashWriteTab_rect"}, {3, "ComboBoxO2"}}},
        {"firmware too old",
         [this](bool on) {
             // A converter's version reply: the old firmware's single byte, or device code 3, version 1.8.
             auto& test = form->BtMethod->DeviceTest;
             // Both branches start from an empty reply, so no byte of the other reply is left over
             // when the lock is switched back and forth.
             test.VersionReply = {};
             if (on) {
                 test.VersionReply[0] = 0x11;
                 test.VersionReplyReceived = 1;
             } else {
                 test.VersionReply[0] = 3;
                 // 0x12 is 18, the version 1.8 named above, and goes in the third byte. The second
                 // byte stays zero from the clearing.
                 test.VersionReply[2] = 0x12;
                 test.VersionReplyReceived = 3;
             }
             TBroadcastMessage connected{MSG_BT_CONNECTED};
             form->Dispatch(connected);
             // Waits for this animation to be off, so that the pictures are not taken in the
             // middle of it. The result is not checked, as the wait is only there to let the
             // window settle.
             settle([this] { return !form->ReadTabAnis[0]->isEnabled(); });
         },
         {{3, "StartStop_rect"}, {3, "DashReadTab_rect"}, {3, "RbAlpha"}, {3, "PlusBtn"}, {3, "SettingsCombo"}}},
        {"firmware update",
         [this](bool on) { form->SetUpdateControlsEnabled(!on); },
         {{4, "BTTabSel_rect"}, {4, "TabTabSel_rect"}, {4, "LogTabSel_rect"}, {4, "DashTabSel_rect"}, {4, "MoreTabSel_rect"},
          {4, "FwUpd_rect"}}},
    };
    for (quint8 language : {0, 1}) {
        form->ApplyLanguage(language);
        for (const auto& c : cases) {
            for (const auto& [page, name] : c.controls) {
                SCOPED_TRACE(std::string(c.lock) + ", " + name + ", language " + std::to_string(language));
                // The page must be current before the wait below, since a control on another page
                // never becomes visible.
                form->MTabControl->setCurrentIndex(page);
                // The O2 sensor choice lies in its setup panel, shown for it alone.
                form->Oxygen_Sensor_layout->setVisible(std::string_view(name) == "ComboBoxO2");
                QWidget* control = child<QWidget>(name);
                ASSERT_TRUE(control && settle([&] { return control->isVisible(); }));
                // Unlocks first, because the state left by the previous control or lock is not
                // known here. The reference picture must show the control enabled.
                c.setLocked(false);
                // The area is in window coordinates because the window is grabbed, not the
                // control. That way the picture includes what lies under a translucent control.
                const QRect area(control->mapTo(form.get(), QPoint(0, 0)), control->size());
                const QImage enabled = form->grab(area).toImage();
                c.setLocked(true);
                ASSERT_FALSE(control->isEnabled());
                // The dimmed picture must lose more than 40 percent of its contrast: if the
                // enabled control measures 10, the locked one has to stay under 6.
                EXPECT_LT(spread(form->grab(area).toImage()), spread(enabled) * 0.6);
                c.setLocked(false);
                // Compared pixel by pixel, so a trace of the dimming left after unlocking fails
                // the test.
                EXPECT_EQ(form->grab(area).toImage(), enabled);
            }
        }
    }
}

TEST_F(TabbedFormTest, ChannelButtonsChooseTheMultimeterChannel)
{
    showForm();
    form->Buttons_layout->show();  // the design hides the row; the buttons still work
    form->MultimeterRectangle->show();
    struct Case {
        const char* button;
        int channel;
        bool offsetShown;
    };
    // Channels count from 1 and the buttons are not in channel order. The offset label belongs to
    // channel 4 alone.
    const Case cases[] = {
        {"REF_txt", 4, true}, {"One_txt", 1, false}, {"O2_txt", 5, false},
        {"IATBTN_txt", 6, false}, {"AT_txt", 3, false}, {"Two_txt", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        click(c.button);
        ASSERT_TRUE(settle([&] { return form->MultimeterChannel == c.channel; }));
        EXPECT_EQ(form->OffsetLabel->isVisible(), c.offsetShown);
        EXPECT_FALSE(form->OxBase_rect->isHidden()) << "the O2 gauge, which opens the O2 setup, stays whatever the channel";
        for (int i = 0; i < 6; ++i) {
            // The image and rectangle lists count from 0, so channel 4 is entry 3. Exactly one of
            // the six images may show, and its rectangle alone has the chosen colour.
            const bool chosen = i == c.channel - 1;
            EXPECT_EQ(form->MultimeterImages[i]->isHidden(), !chosen) << i;
            EXPECT_EQ(form->ChannelRects[i]->fillColour(), QColor(chosen ? 0xFFCD5C5C : 0xFFFFA500)) << i;
        }
    }
}

// The same three checks run for the table chart and the log chart, each with its own toggle and
// page.
TEST_F(TabbedFormTest, ZoomMoveTogglesSwapCaptionAndZoomButton)
{
    showForm();
    struct Case {
        int page;
        const char* toggle;
        const char* chart;
    };
    const Case cases[] = {{1, "ZoomMoveTable_sbtn", "TableChart"}, {2, "ZoomMoveLog_sbtn", "ChartLog"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toggle);
        form->MTabControl->setCurrentIndex(c.page);
        auto* chart = child<platform::ChartBase>(c.chart);
        auto* toggle = child<QToolButton>(c.toggle);
        EXPECT_EQ(toggle->text(), "←/→");
        click(c.toggle);
        EXPECT_EQ(toggle->text(), "+/-");
        // After the first click the left button serves both zooming and scrolling. The second
        // click moves zooming back to the right button.
        EXPECT_EQ(chart->zoomButton(), Qt::LeftButton);
        EXPECT_EQ(chart->scrollButton(), Qt::LeftButton);
        click(c.toggle);
        EXPECT_EQ(toggle->text(), "←/→");
        EXPECT_EQ(chart->zoomButton(), Qt::RightButton);
    }
    // The loop left zooming on the right button, so this call has a change to make. It passes no
    // sender, as the handler must work without one.
    form->ZoomTable_btnClick(nullptr);
    EXPECT_EQ(form->TableChart->zoomButton(), Qt::LeftButton);
    EXPECT_EQ(form->ZoomMoveTable_sbtn->text(), "←/→") << "the hot key leaves the caption alone";
}

TEST_F(TabbedFormTest, TableSettingsPanelOpensBlinkingAndClosesRestoringTheButton)
{
    showForm();
    form->MTabControl->setCurrentIndex(1);
    click("TabMore_rect");
    // Three conditions are needed, because the panel is already shown while its opacity is still
    // rising. The opacity is compared with a tolerance, since it is the result of floating point
    // steps.
    ASSERT_TRUE(settle([&] { return !form->TabMoreLayout_ani->isRunning() && !form->TabMore_layt->isHidden()
                                    && qFuzzyCompare(platform::opacity(form->TabMore_layt), 0.95); }));
    EXPECT_TRUE(form->TabMoreRect_ani->isRunning()) << "the button blinks while the panel is open";

    click("TabMore_rect");
    // The second click closes the panel, and the blinking must end with it.
    ASSERT_TRUE(settle([&] { return form->TabMore_layt->isHidden(); }));
    EXPECT_FALSE(form->TabMoreRect_ani->isRunning());
    // The blinking may be stopped at any point of its cycle, so the gradient and both its colours
    // are checked to be back at their resting values.
    EXPECT_EQ(form->TabMore_rect->fill(), platform::Shape::Fill::LinearGradient);
    EXPECT_EQ(form->TabMore_rect->fillColour(), QColor(0xFF041C51));
    EXPECT_EQ(form->TabMore_rect->fillColour2(), QColor(0xFF484F6E));
}

// The settings panel shows the design's three boxes under their captions, as plain numbers; the
// other five boxes stay hidden with their captions and still carry their values.
TEST_F(TabbedFormTest, TableSettingsPanelShowsTheDesignsBoxesAsPlainNumbers)
{
    showForm();
    // isHidden tells whether a label was hidden itself, whatever its parent's state, so the labels
    // can be read without opening the panel.
    QStringList shownLabels;
    for (QLabel* label : form->TabMore_layt->findChildren<QLabel*>())
        if (!label->isHidden())
            shownLabels << label->text();
    EXPECT_EQ(shownLabels, QStringList({QStringLiteral("Сглаживание"), QStringLiteral("Переход на таб.№2"),
                                        QStringLiteral("при значении TPS>")}));

    struct Box {
        const char* name;
        bool shown;
        const char* text;
    };
    // The hidden boxes are listed with their texts too, since their values still have to be right
    // although nobody sees them.
    const Box boxes[] = {
        {"SmoothMaf_nb", true, "100"},       {"SmoothTps_nb", false, "0"},  {"SmoothRpm_nb", true, "100"},
        {"MafTime_nb", false, "4"},          {"Treshold_nb", false, "5"},   {"EnrichmentFactor_nb", false, "0"},
        {"EnleanmentFactor_nb", false, "50"}, {"TpsThreshold_nb", true, "255"},
    };
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.name);
        auto* box = child<QDoubleSpinBox>(b.name);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->isHidden(), !b.shown);
        EXPECT_EQ(box->text(), QString::fromLatin1(b.text));
    }
    // The smoothing cell holds tenths: 5 shows as 0.5 and goes back as 5.
    form->TableComp->SetCell(261, 5);
    form->TableComp->ParametersToControls();
    EXPECT_EQ(child<QDoubleSpinBox>("SmoothTps_nb")->text(), QStringLiteral("0.5"));
    // The cell is cleared first, so the 5 read below can only have come from the box's 0.5 and is
    // not left from the earlier write.
    form->TableComp->SetCell(261, 0);
    form->TableComp->ControlsToParameters();
    EXPECT_EQ(form->TableComp->GetCell(261), 5);
}

// The O2 reference grid's hundred rows keep a readable height in the panel, which scrolls
// through them; all fifteen columns stay in view.
TEST_F(TabbedFormTest, ReferenceGridRowsAreReadableAndTheGridScrolls)
{
    showForm();
    form->MTabControl->setCurrentIndex(3);
    form->Oxygen_Sensor_layout->show();
    platform::setOpacity(form->Oxygen_Sensor_layout, 1);
    QTableWidget* grid = form->StringGrid2;
    ASSERT_TRUE(settle([&] { return grid->isVisible(); }));
    QCoreApplication::processEvents();
    // Data cells use their own font, derived from the grid's, so the row height is measured
    // against that one.
    const QFont data = TabGrid::cellFont(grid->font(), TabGrid::CellKind::Data);
    // The first, a middle and the last of the hundred rows, in case only some of them are sized.
    for (int row : {0, 50, 99})
        EXPECT_GE(grid->rowHeight(row), QFontMetrics(data).height()) << row;
    EXPECT_GT(grid->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);
    EXPECT_GE(grid->viewport()->height(), 5 * grid->rowHeight(0)) << "several rows in view";
    // A data cell's number stands out from its cell.
    const QRect cell = grid->visualRect(grid->model()->index(1, 3)).translated(grid->viewport()->mapTo(form.get(), QPoint(0, 0)));
    // One pixel is taken off each side to keep the cell's border out of the measurement.
    EXPECT_GE(testsupport::textContrast(form.get(), cell.adjusted(1, 1, -1, -1)), 4.5);
}

TEST_F(TabbedFormTest, DefaultsButtonShowsTheNoticeSteadyThenFading)
{
    showForm();
    form->MTabControl->setCurrentIndex(1);
    // Shown directly, without the opening fade, since only the button inside it matters here.
    form->TabMore_layt->show();
    click("Defaults_rct");
    ASSERT_TRUE(settle([&] { return toasts.size() == 2; }));
    // Both toasts have the same text, so the list alone cannot tell the steady one from the fading
    // one. The opacity that drops to zero below shows that the fading one came last.
    EXPECT_EQ(toasts, (QStringList{"Значения по умолчанию", "Значения по умолчанию"}));
    EXPECT_TRUE(settle([&] { return platform::opacity(form->ToastLayout) == 0.0; }));
}

TEST_F(TabbedFormTest, ThrottleOpensTheTpsSetupOnlyWhileTheStreamIsStopped)
{
    showForm();
    // Without a connected converter the start would be refused, and the first half of the test
    // would run with the stream stopped.
    connectStreamingConverter(*form);
    click("StartStop_rect");  // running
    click("Throttle_rect");
    // The click's animation has to end before the panel is checked: too early, it would be hidden
    // whether or not the stream blocks it.
    ASSERT_TRUE(settle([&] { return !form->Throttle_ani->isRunning(); }));
    EXPECT_TRUE(form->TPS_Setup_layout->isHidden());

    click("StartStop_rect");  // stopped
    click("Throttle_rect");
    // The fade must be over before the opacity is read, since the panel already counts as shown
    // while it is still fading in.
    ASSERT_TRUE(settle([&] { return !form->TPS_Setup_layout->isHidden() && !form->TPS_Setup_ani->isRunning(); }));
    EXPECT_TRUE(qFuzzyCompare(platform::opacity(form->TPS_Setup_layout), 0.95));
    EXPECT_TRUE(form->BackButton_rect->isVisible());

    // Closing also has to hide the back button, which is of use only while a panel is open.
    click("BackButton_rect");
    EXPECT_TRUE(settle([&] { return form->TPS_Setup_layout->isHidden(); }));
    EXPECT_TRUE(form->BackButton_rect->isHidden());

    click("TPSAngle_numbox");  // the angle box opens it too
    EXPECT_TRUE(settle([&] { return !form->TPS_Setup_layout->isHidden(); }));
}

// A setup panel of the dashboard lies over the TPS panel alone, whatever the window's size, the
// language and the selectors shown, so the O2 gauge, the correction controls and the top bar's
// commands stay in view; and what lies under it shows through hardly at all.
TEST_F(TabbedFormTest, SetupPanelsCoverOnlyTheTpsPanelAndHideWhatIsUnder)
{
    showForm();
    form->MTabControl->setCurrentIndex(3);
    const struct {
        QWidget* panel;
        std::function<void()> open;
        platform::Animation* fade;
    } panels[] = {
        {form->TPS_Setup_layout, [this] { form->Throttle_rectClick(form->Throttle_rect); }, form->TPS_Setup_ani},
        {form->Oxygen_Sensor_layout, [this] { form->OxBase_rectClick(form->OxBase_rect); }, form->OS_Setup_ani},
        {form->Corr_Setup_layout, [this] { form->CorrSetup_rectClick(form->CorrSetup_rect); }, form->Corr_Setup_ani},
    };
    // The panels and the controls have different parents, so their rectangles can be compared only
    // after they are mapped to the window.
    const auto inForm = [this](const QWidget* w) { return QRect(w->mapTo(form.get(), QPoint(0, 0)), w->size()); };
    // The plain layout runs first because nothing hides the selectors again once they are
    // revealed.
    for (bool revealed : {false, true}) {
        if (revealed) {
            for (int i = 0; i < 11; ++i)
                form->TpsControls->Out1RectClick();
        }
        for (const QSize size : {QSize(1024, 700), QSize(1366, 768), QSize(1600, 1000)}) {
            form->resize(size);  // or as near as the window's least size lets it
            QCoreApplication::processEvents();
            for (quint8 language : {0, 1}) {
                form->ApplyLanguage(language);
                for (const auto& p : panels) {
                    SCOPED_TRACE(p.panel->objectName().toStdString() + " at " + std::to_string(size.width()) + "x"
                                 + std::to_string(size.height()) + (revealed ? ", selectors revealed" : "")
                                 + ", language " + std::to_string(language));
                    // Closes the panel of the previous pass, so that the pictures below show a
                    // single panel over the dashboard.
                    form->BtnOkClosesViewClick(nullptr);
                    p.open();
                    // A fade that is still running would make the panel look more transparent than
                    // it ends up, so its end is awaited too.
                    ASSERT_TRUE(settle([&] { return p.panel->isVisible() && !p.fade->isEnabled(); }));
                    QCoreApplication::processEvents();
                    const QRect panel = inForm(p.panel);
                    EXPECT_TRUE(inForm(form->TpsPanel).contains(panel));
                    for (QWidget* needed : {static_cast<QWidget*>(form->OxBase_rect), static_cast<QWidget*>(form->Correction_rect),
                                            static_cast<QWidget*>(form->DashTop_rect)})
                        EXPECT_FALSE(panel.intersects(inForm(needed))) << needed->objectName().toStdString();

                    // How much of the panel shows over what lies under it, measured just inside
                    // its edge, where only its own fill lies, at the channel where the two differ most.
                    const QImage shown = form->grab(panel).toImage();
                    // The same area is grabbed again without the panel, which gives the colours
                    // under it. The panel is then shown again, so the next pass closes it in the
                    // usual way.
                    p.panel->hide();
                    const QImage under = form->grab(panel).toImage();
                    p.panel->show();
                    const QColor fill = static_cast<platform::Shape*>(p.panel)->fillColour();
                    const QRect ring = QRect(QPoint(0, 0), panel.size()).adjusted(12, 3, -12, -3);
                    int widest = 0;
                    double opacity = 0;
                    for (const QPoint at : {ring.topLeft(), ring.topRight(), ring.bottomLeft(), ring.bottomRight(),
                                            QPoint(ring.center().x(), ring.top()), QPoint(ring.center().x(), ring.bottom())}) {
                        const QColor a = shown.pixelColor(at);
                        const QColor b = under.pixelColor(at);
                        for (const auto& [s, u, f] : {std::tuple{a.red(), b.red(), fill.red()}, std::tuple{a.green(), b.green(), fill.green()},
                                                      std::tuple{a.blue(), b.blue(), fill.blue()}}) {
                            // Only a larger difference is taken, starting from zero, so the fill
                            // and the background differ whenever the division below runs.
                            if (std::abs(u - f) > widest) {
                                widest = std::abs(u - f);
                                // The shown colour is a mix of fill and background, solved here
                                // for the fill's share. With 200 under the panel, a fill of 20 and
                                // 29 shown, it is 171 / 180 = 0.95.
                                opacity = double(u - s) / (u - f);
                            }
                        }
                    }
                    // Colours are whole numbers, so a small difference would make the result
                    // coarse. From 100 up, one step of rounding shifts the opacity by at most
                    // 0.01.
                    ASSERT_GE(widest, 100) << "something light lies under the panel's edge";
                    EXPECT_GE(opacity, 0.94);
                }
            }
        }
    }
}

TEST_F(TabbedFormTest, SetupPanelsCloseTogetherOnAnyOkButton)
{
    showForm();
    // Each of the three buttons must close all the panels, not just its own, so everything is
    // opened again for each one.
    for (const char* ok : {"BtnOkClosesView", "OsTest_btn", "Button6"}) {
        SCOPED_TRACE(ok);
        for (QWidget* panel : {form->TPS_Setup_layout, form->Oxygen_Sensor_layout, form->Corr_Setup_layout}) {
            panel->show();
            // A nonzero opacity is set so that the zero checked below must come from the closing,
            // which leaves the panels ready to fade in again.
            platform::setOpacity(panel, 0.95);
        }
        form->BackButton_rect->show();
        child<QPushButton>(ok)->click();
        for (QWidget* panel : {form->TPS_Setup_layout, form->Oxygen_Sensor_layout, form->Corr_Setup_layout}) {
            EXPECT_TRUE(panel->isHidden());
            EXPECT_EQ(platform::opacity(panel), 0.0);
        }
        EXPECT_TRUE(form->BackButton_rect->isHidden());
    }
}

TEST_F(TabbedFormTest, BackButtonClosesThePanelsWhenItsAnimationEnds)
{
    showForm();
    form->MTabControl->setCurrentIndex(3);
    form->TPS_Setup_layout->show();
    form->BackButton_rect->show();
    auto* back = child<platform::Animation>("BackAnimation");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->tag(), 5);
    EXPECT_EQ(back->durationMs(), 300);

    // The click only starts the animation. The panel and the button are hidden by its end, so the
    // state is checked both before and after it.
    click("BackButton_rect");
    EXPECT_TRUE(back->isEnabled());
    EXPECT_FALSE(form->TPS_Setup_layout->isHidden());  // not before the animation ends
    ASSERT_TRUE(settle([&] { return form->BackButton_rect->isHidden(); }));
    EXPECT_TRUE(form->TPS_Setup_layout->isHidden());
    EXPECT_FALSE(back->isEnabled());  // stopped, so the next click starts it again

    // A sender whose tag is 6 must not start any of the animations in the list, although it goes
    // through the same click handler.
    platform::Shape other(nullptr, QStringLiteral("other"));
    other.setTag(6);
    form->ReadTab_rectClick(&other);
    for (platform::Animation* a : form->ReadTabAnis)
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
}

TEST_F(TabbedFormTest, ReferenceInputLabelsShowTheActiveInputInRed)
{
    showForm();
    // True marks the second label as active and false the first. Both labels are checked each
    // time, since the one that loses the red must go back to grey.
    form->ShowRefInputMode(true);
    EXPECT_TRUE(form->Label8->styleSheet().contains("#c0c0c0"));
    EXPECT_TRUE(form->Label9->styleSheet().contains("#ff0000"));
    form->ShowRefInputMode(false);
    EXPECT_TRUE(form->Label8->styleSheet().contains("#ff0000"));
    EXPECT_TRUE(form->Label9->styleSheet().contains("#c0c0c0"));
}

TEST_F(TabbedFormTest, LongTapOnTheTableChartHidesAndShowsTheBars)
{
    showForm();
    form->MTabControl->setCurrentIndex(1);
    // The first tap hides the bars and the second brings them back, so the second pass relies on
    // the state the first one left.
    for (bool hidden : {true, false}) {
        SCOPED_TRACE(hidden);
        const QPoint at = form->TableChart->rect().center();
        QTest::mousePress(form->TableChart, Qt::LeftButton, {}, at);
        // The button is held until the bars change and released only afterwards, because the long
        // tap takes effect during the press.
        ASSERT_TRUE(settle([&] { return form->TabTopRectangle->isHidden() == hidden; }));
        QTest::mouseRelease(form->TableChart, Qt::LeftButton, {}, at);
        EXPECT_EQ(form->Rectangle18->isHidden(), hidden);
        EXPECT_EQ(form->Rectangle8->isHidden(), hidden);
    }
}

TEST_F(TabbedFormTest, SelectorsSwitchPagesAfterTheirAnimation)
{
    showForm();
    struct Case {
        const char* selector;
        int page;
    };
    // No entry repeats the page before it, so each later wait starts on a different page and
    // cannot pass without a real switch.
    const Case cases[] = {{"LogTabSel_rect", 2}, {"MoreTabSel_rect", 4}, {"BTTabSel_rect", 0},
                          {"TabTabSel_rect", 1}, {"DashTabSel_rect", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        click(c.selector);
        EXPECT_TRUE(settle([&] { return form->MTabControl->currentIndex() == c.page; }));
    }
}

TEST_F(TabbedFormTest, SaveCommandsProposeADateTimeName)
{
    showForm();
    TFile_frm browser(form.get());
    File_frm = &browser;
    // The name is a D, eight digits, a T and three pairs of digits joined by underscores. The
    // anchors rule out anything before or after it, such as an extension.
    const QRegularExpression name(QStringLiteral("^D\\d{8}T\\d\\d_\\d\\d_\\d\\d$"));
    struct Case {
        int page;
        const char* button;
    };
    for (const Case& c : {Case{1, "TabSave_rect"}, Case{2, "LogSave_rct"}}) {
        SCOPED_TRACE(c.button);
        // Cleared for each case, so the second one cannot pass on the name that the first one
        // left.
        browser.ChosenFileName.clear();
        form->MTabControl->setCurrentIndex(c.page);
        click(c.button);
        EXPECT_TRUE(settle([&] { return name.match(browser.ChosenFileName).hasMatch(); }))
            << browser.ChosenFileName.toStdString();
    }
    // The global points to a local object that is destroyed when the test ends, so it must not
    // outlive it.
    File_frm = nullptr;
}

TEST_F(TabbedFormTest, CommandsBeforeTheStartUpTouchNoMissingComponent)
{
    // Not shown: nothing has been created yet.
    form->SaveAll_aniFinish(form->SaveAll_ani);
    // The handler is given every animation in the list, so each file command is tried while the
    // components it would use are still null.
    for (platform::Animation* a : form->FileAnis)
        form->TabOpen_aniFinish(a);
    // Closing has to cope as well with a window whose start-up never ran.
    form->FormClose();
    // Still null at the end, so none of the calls created the table on the way, and no dialog was
    // raised either.
    EXPECT_EQ(form->TableComp, nullptr);
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

}  // namespace
