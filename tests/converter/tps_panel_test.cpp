/*
 * Drives a TTpsPanel bound to a Table whose link leads to a simulated converter, and follows a
 * change through its three stages: the values in the table's TpsParams, the captions and curves on
 * show, and the updates that reach the converter. Input comes both as real widget events and as
 * direct calls of the panel's handlers, which lets the tests count the ticks of a held button
 * without waiting for a clock. Value 16, the angle offset in tenths of a degree, is what the step
 * tests watch, because RbAlpha is the selector checked at the start. Dialogs are scripted, so a
 * refusal can be checked by its message.
 */
#include "converter/tab_file.h"
#include "converter_test_support.h"
#include "converter/widgets/table.h"
#include "converter/widgets/tps_panel.h"
#include "platform/dialogs.h"
#include "sim/sim_link.h"
#include "test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QSignalBlocker>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <qcustomplot.h>

namespace {

using convertertest::standard;

// The order of the members matters. The table is handed a pointer into sim and the panel a pointer
// to the table; members are destroyed in reverse, so the panel goes first and the link last. In
// the same way scopedDialogs is built from dialogs and has to follow it.
class PanelOnSimulatedConverter : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Captions take their decimal separator from the default locale, so expected texts such as
        // 4.883V need English whatever the machine is set to.
        QLocale::setDefault(QLocale(QLocale::English));
        table.Init(nullptr, "Tab1", 0xFFFF0000, {}, {}, {});
        table.SetRxTx(&sim.rxtx);
        panel.SetTable(&table);
        // Without an offer the preset list stays disabled, as a fresh panel shows further down, so
        // the tests of the list depend on this call.
        panel.OfferPresets(0);
        // Has to come last, so that nothing written while binding and offering counts among the
        // updates of a test.
        sim.converter->clearWrites();
    }
    void TearDown() override { QLocale::setDefault(saved); }

    // findChild matches the type T as well as the name, so asking for a QPushButton also checks
    // the kind of control. EXPECT_NE is used because a fatal ASSERT cannot stand in a function
    // that returns a value.
    template <typename T>
    T* child(const char* name) const
    {
        T* w = panel.findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString caption(const char* name) const { return child<QRadioButton>(name)->text(); }
    // The "fiub" updates sent so far, each as its 34 bytes.
    QList<QByteArray> updates() const
    {
        QList<QByteArray> found;
        const auto w = sim.writes();
        // An update is two writes in a row, the command word and then its bytes. The bound is
        // written as i + 1 < size because size - 1 would wrap round to a huge number when nothing
        // has been written.
        for (size_t i = 0; i + 1 < w.size(); ++i)
            if (w[i] == "fiub")
                found << w[i + 1];
        return found;
    }
    // One call passes through press, release and click. processEvents then runs whatever the
    // handlers queued, so the checks that follow see the settled state.
    void click(const char* button)
    {
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    // The checked selector decides what PlusBtn and MinusBtn change: one value of the set, or the
    // preset list when it is Settings_rb.
    void choose(const char* selector) { child<QRadioButton>(selector)->setChecked(true); }

    // Filled when the fixture is constructed, before SetUp changes the default, so TearDown can
    // put the earlier locale back.
    QLocale saved = QLocale();
    sim::SimLink sim;
    platform::ScriptedDialogs dialogs;
    platform::ScopedDialogs scopedDialogs{dialogs};
    Table table;
    TTpsPanel panel;
};

}  // namespace

TEST_F(PanelOnSimulatedConverter, ControlsCarryTheirNames)
{
    for (const char* name : {"TpsPanel", "Out1Rect", "Out2Rect", "RectangleAT", "Out1_lbl", "Out2_lbl", "At_lbl",
                             "Layout10", "Layout44", "Layout45", "LayoutAT", "LayoutOUT2", "CalibrationAniRect"}) {
        SCOPED_TRACE(name);
        // findChild looks only below the panel, so the panel itself has to be matched by its own
        // object name.
        EXPECT_TRUE(panel.objectName() == name || panel.findChild<QWidget*>(name));
    }
    // The buttons are looked up through tpsControlName, which ties the widget names to the
    // enumeration: a control added there without a radio button fails here with its number.
    for (int i = 0; i < kTpsControlCount; ++i)
        EXPECT_NE(panel.findChild<QRadioButton*>(tpsControlName(static_cast<TpsControl>(i))), nullptr) << i;
    EXPECT_NE(panel.findChild<QObject*>("ChooseButtons"), nullptr);
    EXPECT_NE(panel.findChild<QCustomPlot*>("TracksChart"), nullptr);
    EXPECT_TRUE(child<QRadioButton>("RbAlpha")->isChecked());
    // isHidden reads the control's own flag, so it works although the panel is not shown in this
    // test; isVisible would be false for any control here.
    EXPECT_TRUE(child<QCheckBox>("InCounts_CheckBox")->isHidden());
    EXPECT_TRUE(child<QWidget>("Layout44")->isHidden());
    EXPECT_EQ(child<QComboBox>("SettingsCombo")->currentIndex(), -1);
}

// The captions are worked out from raw counts: 1000 * 5 / 1024 gives 4.883 V, an AT level of 20
// gives 20 * 5 / 255 = 0.39 V, and an angle of 899 tenths gives 89.9°.
TEST_F(PanelOnSimulatedConverter, ShowsCaptionsAndCurves)
{
    panel.ShowTpsParams();
    EXPECT_EQ(caption("RB_OUT1"), "hyst=4.883V");
    EXPECT_EQ(caption("RB_AT_MIN"), "min=0.39V");
    EXPECT_EQ(caption("RB_AlphaWot"), QString::fromUtf8("αwot=89.9°"));
    // A second show must replace the points and not add to them; with appended points Track1Series
    // would hold 10 instead of 5.
    panel.ShowTpsParams();
    EXPECT_EQ(panel.Track1Series->dataCount(), 5);
    EXPECT_EQ(panel.Track2Series->dataCount(), 3);
    EXPECT_EQ(panel.WotSeries->dataCount(), 3);
    EXPECT_EQ(panel.AtSeries->dataCount(), 4);
}

// The live angle line stands out on the white chart and beside the outputs' curves; moving it
// repaints only the strips it left and entered.
TEST_F(PanelOnSimulatedConverter, LiveAngleLineStandsOutAndRepaintsOnlyItsStrips)
{
    panel.resize(900, 600);
    panel.show();
    panel.ShowTpsParams();
    QCustomPlot* chart = panel.TracksChart;
    // Pixel positions are used below, so the chart must be laid out first. An ASSERT ends the test
    // here, since coordinates of a chart without its size would mean nothing.
    ASSERT_TRUE(testsupport::waitUntil([&] { return chart->isVisible() && chart->height() > 200; }));
    // Taken before a live angle is shown, so the line itself cannot be the pixel it is later
    // compared with.
    const QRgb background = chart->grab().toImage().pixel(chart->axisRect()->center());
    for (QCPCurve* curve : {panel.Track1Series, panel.Track2Series, panel.WotSeries, panel.AtSeries}) {
        const QColor a = curve->pen().color();
        const QColor b = panel.AngleSeries->pen().color();
        // The sum of the three channel differences runs from 0 for equal colours to 765 between
        // black and white.
        const int distance = std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        EXPECT_GE(distance, 120) << curve->name().toStdString();
    }

    // The contrast of the line where no curve or grid line runs (3.5 V, an angle between ticks):
    // the strongest across the line's width.
    const auto lineAt = [&](double degrees) {
        const QImage picture = chart->grab().toImage();
        const int x = qRound(chart->xAxis->coordToPixel(degrees));
        const int y = qRound(chart->yAxis->coordToPixel(3.5));
        // A contrast ratio of 1 means equal colours and is the lowest there is, so the search
        // starts from it. The two pixels on either side allow for rounding of the position.
        double strongest = 1;
        for (int dx = -2; dx <= 2; ++dx)
            strongest = std::max(strongest, testsupport::contrastRatio(picture.pixel(x + dx, y), background));
        return strongest;
    };
    panel.ShowLiveAngle(43);
    // The first line must be painted before the recorder is installed, or its region would be
    // counted with that of the move.
    QCoreApplication::processEvents();
    EXPECT_GE(lineAt(43), 3.0);

    struct PaintRecorder : QObject {
        QRegion painted;
        // Returns false so that the chart still receives the event and paints as usual.
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                painted += static_cast<QPaintEvent*>(event)->region();
            return false;
        }
    } recorder;
    chart->installEventFilter(&recorder);
    panel.ShowLiveAngle(67);
    QCoreApplication::processEvents();
    // Removed before lineAt is called again, because grab renders the entire chart and that paint
    // would be recorded too.
    chart->removeEventFilter(&recorder);
    const auto strip = [&](double degrees) {
        const int x = qRound(chart->xAxis->coordToPixel(degrees));
        // The line's own column with eight pixels on either side, 8 + 1 + 8 = 17, over the full
        // height.
        return QRect(x - 8, 0, 17, chart->height());
    };
    // Needed beside the next check: if nothing had been painted, the subtraction there would leave
    // an empty region as well.
    EXPECT_FALSE(recorder.painted.isEmpty());
    EXPECT_TRUE((recorder.painted - (QRegion(strip(43)) + strip(67))).isEmpty())
        << "painted beyond the two strips";
    EXPECT_GE(lineAt(67), 3.0);
    EXPECT_LT(lineAt(43), 1.1) << "the old line is gone";
}

TEST_F(PanelOnSimulatedConverter, ShowsTheTablesSetAfterEveryChange)
{
    Table other;
    other.Init(nullptr, "Tab1", 0xFFFF0000, {}, {}, {});
    other.LoadPresetFiatStilo();
    TTpsPanel fresh;
    fresh.SetTable(&other);
    EXPECT_EQ(fresh.selector(TpsControl::RB_OUT1)->text(), "hyst=0.498V") << "bound: shown at once";

    const auto rbOut1 = [this] { return caption("RB_OUT1"); };
    table.SetCell(1, 512);
    EXPECT_EQ(rbOut1(), "hyst=2.5V") << "a cell set by the log services";
    table.LoadPresetBmw3Pin();
    EXPECT_EQ(rbOut1(), "hyst=4.199V");
    table.SavedTpsParams[1] = 1023;
    table.RestoreTpsParamsFromSaved();
    EXPECT_EQ(rbOut1(), "hyst=4.995V");

    protocol::Parameters read = standard();
    read[1] = 64;
    sim.converter->setParameters(read);
    ASSERT_TRUE(table.ReadFromConverter());
    EXPECT_EQ(rbOut1(), "hyst=0.312V") << "a read";

    QTemporaryDir dir;
    TpsSet inFile = standard();
    inFile[1] = 100;
    QFile file(dir.filePath("a.tab"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(encodeTabFile(inFile));
    // Closed first, so that the buffered bytes are in the file when the table opens it by name.
    file.close();
    table.LoadTabFile(file.fileName());
    EXPECT_EQ(rbOut1(), "hyst=0.488V") << "a .tab file";
    // Point 2 of track 1 lies at the step angle and its height is value 1, so this shows that the
    // curve followed as well as the caption.
    EXPECT_EQ(panel.Track1Series->data()->at(2)->value, 0.488);
}

// Ticking the box beforehand leaves the captions in volts; 20 clicks are not enough and the 21st
// reveals the box. The same mode also shows items 2 and 5, which device code 0 hides.
TEST_F(PanelOnSimulatedConverter, CountsViewNeedsTheExpertMode)
{
    child<QCheckBox>("InCounts_CheckBox")->setChecked(true);
    EXPECT_EQ(caption("RB_OUT1"), "hyst=4.883V");
    for (int i = 0; i < 20; ++i)
        panel.Rectangle16Click();
    EXPECT_TRUE(child<QCheckBox>("InCounts_CheckBox")->isHidden());
    panel.Rectangle16Click();
    EXPECT_FALSE(child<QCheckBox>("InCounts_CheckBox")->isHidden());
    for (int i = 0; i < kPresetCount; ++i)
        EXPECT_TRUE(panel.PresetItemVisible(i)) << i;
    // The box was already ticked at the start of the test, so its handler is called directly to
    // redo the captions now that the mode is open.
    panel.InCounts_CheckBoxChange();
    EXPECT_EQ(caption("RB_OUT1"), "hyst= 1000");
    EXPECT_EQ(caption("Track1MaxRB"), "lim=1000");
}

TEST_F(PanelOnSimulatedConverter, EleventhClickOnOut1RevealsTheSelectors)
{
    for (int i = 0; i < 10; ++i)
        panel.Out1RectClick();
    EXPECT_TRUE(child<QWidget>("Layout44")->isHidden());
    panel.Out1RectClick();
    for (const char* name : {"Layout44", "Layout45", "RB_AT", "RB_AT_AlphaMax", "RB_AT_AlphaMin", "RB_AT_MIN"})
        EXPECT_FALSE(child<QWidget>(name)->isHidden()) << name;
}

TEST_F(PanelOnSimulatedConverter, ClickStepsOnceAndReleaseSendsTheStep)
{
    click("PlusBtn");
    EXPECT_EQ(table.TpsParams[16], 1);
    const QList<QByteArray> sent = updates();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].size(), 34);
    // Value 16 is the last of 17 two-byte values, so it fills bytes 32 and 33, high byte first: 1
    // becomes 00 01.
    EXPECT_EQ(sent[0].right(2).toHex(' '), "00 01");
    EXPECT_EQ(caption("RbAlpha"), QString::fromUtf8("α=0.1°"));
}

// The first two ticks after a press are a delay and change nothing; from the third on, a tick is a
// step. Ticks 3 to 10 therefore add 8 and the click adds 1, which makes 9. The interval is 100 up
// to tick 19, 50 from tick 20 and 10 from tick 60.
TEST_F(PanelOnSimulatedConverter, HoldingRepeatsFasterAndFaster)
{
    QPushButton* plus = child<QPushButton>("PlusBtn");
    panel.MinusBtnMouseDown(plus);
    EXPECT_EQ(panel.TimerPlusMinusButtons->interval(), 100);
    EXPECT_TRUE(panel.TimerPlusMinusButtons->isActive());
    for (int tick = 1; tick <= 10; ++tick)  // 300 ms to 1000 ms repeat
        panel.TimerPlusMinusButtonsTimer();
    panel.MinusBtnClick(plus);  // the release's own click
    EXPECT_EQ(table.TpsParams[16], 9);
    panel.MinusBtnMouseUp();
    EXPECT_FALSE(panel.TimerPlusMinusButtons->isActive());
    // The whole hold costs one update, not one for each of its nine steps.
    EXPECT_EQ(updates().size(), 1);

    panel.MinusBtnMouseDown(child<QPushButton>("MinusBtn"));
    const struct {
        int tick;
        int interval;
    } speeds[] = {{19, 100}, {20, 50}, {59, 50}, {60, 10}};
    for (const auto& s : speeds) {
        while (panel.PlusMinusTicks < s.tick)
            panel.TimerPlusMinusButtonsTimer();
        EXPECT_EQ(panel.TimerPlusMinusButtons->interval(), s.interval) << s.tick;
    }
    // Ticks 3 to 60 are 58 steps down from 9, which gives -49. That is clear of the lower limit of
    // -125, where clamping would hide a miscount.
    EXPECT_EQ(table.TpsParams[16], 9 - 58);
}

TEST_F(PanelOnSimulatedConverter, HoldGoesOnWhenThePointerSlidesOffTheButton)
{
    QPushButton* plus = child<QPushButton>("PlusBtn");
    // QTest::mouseClick cannot leave the button between press and release, so the events are built
    // by hand. A move names NoButton as its cause while LeftButton stays in the held set.
    const auto send = [](QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    };
    const QPoint on = plus->rect().center();
    const QPoint off(plus->width() + 40, plus->height() + 40);
    struct Case {
        const char* name;
        bool backOn;      // slides back onto the button before the release
        int expected;     // the offset after the hold: three repeats, and the click when released on it
    } cases[] = {{"released off the button", false, 3}, {"slid back and released on it", true, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table.TpsParams[16] = 0;
        sim.converter->clearWrites();
        send(plus, QEvent::MouseButtonPress, on, Qt::LeftButton, Qt::LeftButton);
        EXPECT_TRUE(panel.TimerPlusMinusButtons->isActive());
        panel.TimerPlusMinusButtons->setInterval(3600 * 1000);  // the test ticks, not the clock
        send(plus, QEvent::MouseMove, off, Qt::NoButton, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_TRUE(panel.TimerPlusMinusButtons->isActive()) << "still held";
        EXPECT_TRUE(updates().isEmpty()) << "nothing sent before the release";
        // The first two of these five ticks fall in the delay, which leaves the three repeats
        // expected.
        for (int tick = 1; tick <= 5; ++tick)
            panel.TimerPlusMinusButtonsTimer();
        if (c.backOn) {
            send(plus, QEvent::MouseMove, on, Qt::NoButton, Qt::LeftButton);
            EXPECT_EQ(panel.PlusMinusTicks, 5) << "sliding back is no new press";
        }
        send(plus, QEvent::MouseButtonRelease, c.backOn ? on : off, Qt::LeftButton, Qt::NoButton);
        QCoreApplication::processEvents();
        EXPECT_FALSE(panel.TimerPlusMinusButtons->isActive());
        EXPECT_EQ(table.TpsParams[16], c.expected);
        const QList<QByteArray> sent = updates();
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(static_cast<int>(sent[0].back()), c.expected);
    }
    // The keyboard's space bar still steps once and sends.
    sim.converter->clearWrites();
    plus->setFocus();
    // The offset is 4 after the second case, so one step gives 5. A key sends no mouse press, so
    // this step must come about without the hold.
    QTest::keyClick(plus, Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_EQ(table.TpsParams[16], 5);
    EXPECT_EQ(updates().size(), 1);
}

TEST_F(PanelOnSimulatedConverter, HiddenPresetsCannotBeChosenByAnyInput)
{
    // Device code 0 offers items 0, 1, 3 and 4.
    QComboBox* combo = child<QComboBox>("SettingsCombo");
    combo->setCurrentIndex(4);
    sim.converter->clearWrites();
    // The item passed in must have a fixed row, because presetValues(0) is empty and cannot be
    // dereferenced.
    const auto expectStays = [&](int item) {
        EXPECT_EQ(combo->currentIndex(), item);
        EXPECT_TRUE(updates().isEmpty());
        EXPECT_EQ(table.TpsParams, *presetValues(item));
    };
    // Item 4 is the last one offered and hidden item 5, Fiat Stilo, comes right after it, so the
    // key, wheel, text and setCurrentIndex attempts below all aim at item 5.
    QTest::keyClick(combo, Qt::Key_Down);
    expectStays(4);
    QTest::keyClick(combo, Qt::Key_End);
    expectStays(4);
    QWheelEvent wheelDown(QPointF(5, 5), combo->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(combo, &wheelDown);
    expectStays(4);
    QTest::keyClicks(combo, "Fiat");
    expectStays(4);
    combo->setCurrentIndex(5);
    expectStays(4);

    QTest::keyClick(combo, Qt::Key_Up);  // past hidden item 2
    EXPECT_EQ(combo->currentIndex(), 3);
    QTest::keyClick(combo, Qt::Key_Up);
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(updates().size(), 2);

    // Items put in anew keep the offer.
    {
        // Refilling the list would emit index changes that the panel takes for choices; blocked
        // signals leave only the offer to be tested.
        const QSignalBlocker quiet(combo);
        combo->clear();
        for (int i = 0; i < kPresetCount; ++i)
            combo->addItem(presetText(i));
        combo->setCurrentIndex(1);
    }
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->currentIndex(), 4);
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->currentIndex(), 4);
}

TEST_F(PanelOnSimulatedConverter, PresetListOffersTheDeviceItemsAndSendsTheChoice)
{
    QComboBox* combo = child<QComboBox>("SettingsCombo");
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_TRUE(child<QWidget>("RectangleAT")->isHidden());  // device code 0 has no AT output
    choose("Settings_rb");
    combo->setCurrentIndex(1);
    click("MinusBtn");  // item 0
    EXPECT_EQ(combo->currentIndex(), 0);
    click("MinusBtn");  // wraps to item 4, skipping hidden item 5
    EXPECT_EQ(combo->currentIndex(), 4);
    // 162 is value 0 of item 4, so the values moved together with the list position.
    EXPECT_EQ(table.TpsParams[0], 162);
    EXPECT_FALSE(child<QWidget>("LayoutOUT2")->isEnabled());
    EXPECT_FALSE(child<QWidget>("Track1MaxRB")->isEnabled());
    click("PlusBtn");  // wraps to item 0
    EXPECT_EQ(combo->currentIndex(), 0);
    // the first choice sends once; each click twice: the preset chosen, then the release
    EXPECT_EQ(updates().size(), 1 + 3 * 2);
}

TEST_F(PanelOnSimulatedConverter, Bmw3PinTiesTheOut1LimitWhenStepping)
{
    child<QComboBox>("SettingsCombo")->setCurrentIndex(static_cast<int>(Preset::Bmw3Pin));
    // Eleven clicks in all, the number that reveals the OUT1 selectors.
    panel.Out1RectClick();
    for (int i = 0; i < 10; ++i)
        panel.Out1RectClick();
    choose("RB_OUT1");
    click("PlusBtn");
    EXPECT_EQ(table.TpsParams[1], 861);
    EXPECT_EQ(table.TpsParams[4], 861);
    // The last update has to hold the coupled set, 861 in both places, so the tie must be applied
    // before the values are sent.
    EXPECT_EQ(updates().back(), protocol::encodeParameters(table.TpsParams));
}

// Item 0 has no fixed values and stands for SavedTpsParams, which the read fills. The step is kept
// there too, as the detour through item 1 shows: coming back gives an offset of 6 and not the 5
// that was read.
TEST_F(PanelOnSimulatedConverter, MineFollowsTheReadAndTheSteps)
{
    protocol::Parameters values = *presetValues(static_cast<int>(Preset::OldStandard));
    values[16] = 5;
    sim.converter->setParameters(values);
    panel.ReadTabAction(0);
    QComboBox* combo = child<QComboBox>("SettingsCombo");
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(table.SavedTpsParams, values);
    EXPECT_EQ(caption("RbAlpha"), QString::fromUtf8("α=0.5°"));
    click("PlusBtn");
    combo->setCurrentIndex(1);
    combo->setCurrentIndex(0);
    EXPECT_EQ(table.TpsParams[16], 6);
    const int before = static_cast<int>(updates().size());
    panel.ReadTabAction(0);  // "Mine" already selected: nothing more is sent
    EXPECT_EQ(static_cast<int>(updates().size()), before);
}

// ReadTabAction goes on after the refusal: the set on display takes the place of the one not read,
// so 42 is saved and shown as 4.2°.
TEST_F(PanelOnSimulatedConverter, ReadRefusedStillTakesTheShownValuesAsMine)
{
    sim.rxtx.ConverterConnected = false;
    table.TpsParams[16] = 42;
    panel.ReadTabAction(2);
    EXPECT_EQ(dialogs.messages(), QStringList{"Converter is not connected"});
    EXPECT_EQ(table.SavedTpsParams[16], 42);
    EXPECT_EQ(caption("RbAlpha"), QString::fromUtf8("α=4.2°"));
    EXPECT_TRUE(child<QWidget>("CalibrationAniRect")->isHidden());
}

// The read that follows a connection can meet a stream started at once. The values shown were
// then never read from this converter: choosing them as "Mine" must not send them over its own.
TEST_F(PanelOnSimulatedConverter, ReadRefusedByABusyLinkSendsNothingToTheConverter)
{
    const protocol::Parameters own = sim.converter->parameters();
    table.LoadPresetNewStandard();
    // If the shown set equalled the converter's own, an unwanted send would leave no trace in the
    // last comparison.
    ASSERT_NE(table.TpsParams, own);
    {
        // Holds the link to the end of the block, and its name is the message the refused read
        // shows. It must be released before the click below, which sends again.
        const TLinkLease stream = sim.rxtx.TryAcquire(QStringLiteral("streaming"));
        ASSERT_TRUE(stream);
        panel.ReadTabAction(0);
    }
    EXPECT_EQ(dialogs.messages(), QStringList{"streaming"});
    EXPECT_EQ(child<QComboBox>("SettingsCombo")->currentIndex(), 0);
    EXPECT_EQ(table.SavedTpsParams, table.TpsParams);
    EXPECT_TRUE(updates().isEmpty());
    EXPECT_EQ(sim.converter->parameters(), own);

    // Once something is chosen again, the user's own choices are sent as before.
    click("PlusBtn");
    EXPECT_EQ(updates().size(), 1);
}

TEST_F(PanelOnSimulatedConverter, WriteButtonWritesAndSelectsMine)
{
    table.LoadPresetFiatStilo();
    panel.ReadTabAction(1);
    // The write goes on after ReadTabAction(1) returns, so the converter's set is compared only
    // once WriteRunning is false.
    ASSERT_TRUE(testsupport::waitUntil([this] { return !table.WriteRunning(); }, 20000));
    EXPECT_EQ(sim.converter->parameters(), *presetValues(static_cast<int>(Preset::FiatStilo)));
    EXPECT_EQ(child<QComboBox>("SettingsCombo")->currentIndex(), 0);
}

TEST_F(PanelOnSimulatedConverter, PresetsOfferedByDeviceCode)
{
    const struct {
        int code;
        std::array<bool, kPresetCount> shown;
        bool atPanel;
    } cases[] = {
        {3, {true, true, true, false, false, false}, true},
        {4, {true, false, false, false, false, true}, true},
        {9, {true, false, false, false, false, false}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // A new panel for each code starts with a disabled list, so the checks show that
        // OfferPresets enables it and brings back items that OfferOnlyMine hid.
        TTpsPanel fresh;
        EXPECT_FALSE(fresh.SettingsCombo->isEnabled());
        fresh.OfferOnlyMine();
        for (int i = 1; i < kPresetCount; ++i)
            EXPECT_FALSE(fresh.PresetItemVisible(i)) << i;
        fresh.OfferPresets(c.code);
        EXPECT_TRUE(fresh.SettingsCombo->isEnabled());
        EXPECT_TRUE(fresh.Layout10->isEnabled());
        EXPECT_TRUE(fresh.selector(TpsControl::Settings_rb)->isEnabled());
        for (int i = 0; i < kPresetCount; ++i)
            EXPECT_EQ(fresh.PresetItemVisible(i), c.shown[i]) << i;
        EXPECT_EQ(!fresh.RectangleAT->isHidden(), c.atPanel);
    }
}
