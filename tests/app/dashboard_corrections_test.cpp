// The dashboard's correction controls, the apply to the table, the MAF window and the hot keys,
// driven through the window's controls against a scripted converter.
#include "converter/widgets/table.h"
#include "converter/widgets/tps_panel.h"
#include "log/widgets/tovix_log.h"
#include "platform/widgets/chart_base.h"
#include "scripted_converter.h"
#include "tabbed_form_fixture.h"

#include <QComboBox>
#include <QDial>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLocale>
#include <QRadioButton>
#include <QSlider>
#include <algorithm>
#include <map>
#include <qcustomplot.h>
#include <vector>

namespace {

// Shows the whole form, connects it to a scripted converter and lets the tests work its controls,
// then compare the form's state and the bytes that reached the socket. The sent messages checked
// here begin with four letters: fiuc carries the correction, fiub the offset, fiut the table, and
// fiug goes out when the MAF window sliders move.
class Corrections : public TabbedFormTest {
protected:
    void SetUp() override
    {
        // Percent and degree texts are compared literally, so the decimal point must not depend on
        // the machine's locale.
        QLocale::setDefault(QLocale::c());
        showForm();
        // A widget on a page that is not current reports isVisible() as false, so the page with
        // the correction controls comes to the front first.
        form->MTabControl->setCurrentIndex(3);
        socket = connectStreamingConverter(*form);
        form->TableComp->SetRxTx(form->RxTx.get());
    }
    void TearDown() override
    {
        // The reader stops while the form and socket still exist; the fixture's members go only
        // after TearDown.
        form->Log->StopReader();
        QLocale::setDefault(saved);
    }

    // What the converter was sent since the last call, all writes joined.
    QByteArray sentSinceLastLook()
    {
        // seen remembers how many writes were already looked at, so a call returns only what is
        // new and also serves to throw away bytes a test is not interested in. Joining the writes
        // keeps the checks independent of how a message was split.
        QByteArray all;
        const auto writes = socket->sent();
        for (size_t i = seen; i < writes.size(); ++i)
            all += writes[i];
        seen = writes.size();
        return all;
    }
    QDoubleSpinBox* box() { return form->Corr_numbox; }
    QString text() { return form->Corr_txt->text(); }
    void window(int begin, int end)
    {
        // The order matters: moving the begin slider pulls the end onto it, so an end set first
        // would be lost. window(10, 13) gives 10 to 10 and then 10 to 13.
        form->TrackBarMafNach->setValue(begin);
        form->TrackBarMafKon->setValue(end);
    }
    void streaming()
    {
        form->StartStop_rectClick(form->StartStop_rect);
        ASSERT_FALSE(form->Log->Stopped);
    }
    void apply()
    {
        form->DashApplyToTable_rectClick(form->DashApplyToTable_rect);
        // The table changes only when the button's animation has run, so the helper waits for its
        // end before a test looks at the cells.
        ASSERT_TRUE(settle([&] { return !form->DashApplyToTable_ani->isEnabled(); }));
    }
    static QByteArray bytes(std::initializer_list<int> list)
    {
        QByteArray b;
        for (int v : list)
            b.append(static_cast<char>(v));
        return b;
    }

    // Default-constructed, it takes the default locale in force before SetUp changes it.
    QLocale saved;
    std::shared_ptr<testsupport::ScriptedSocket> socket;
    size_t seen = 0;
};

TEST_F(Corrections, ValueModeShowsPercentAndSendsTheCorrectionWithTheWindow)
{
    form->RadioButton1->setChecked(true);
    EXPECT_TRUE(box()->isVisible());
    EXPECT_EQ(box()->minimum(), -255);
    EXPECT_EQ(box()->decimals(), 0);
    sentSinceLastLook();
    struct Case {
        double x;
        const char* text;
        QByteArray sent;
    };
    // The text is the share of 255: -20 / 255 = -7.84%. The message carries the size and then a
    // sign byte, 1 for negative, so -20 goes out as 0x14 0x01 and 255 as 0xFF 0x00.
    const Case cases[] = {
        {-20, "-7.84%", "fiuc" + bytes({0x14, 0x01})},
        {255, "100%", "fiuc" + bytes({0xFF, 0x00})},
        {0, "0%", "fiuc" + bytes({0x00, 0x00})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        form->SetCorrectionValue(c.x);
        EXPECT_EQ(text(), QString::fromUtf8(c.text));
        EXPECT_EQ(sentSinceLastLook(), c.sent);
        EXPECT_EQ(form->Log->Correction, static_cast<qint32>(c.x));
    }
    // An edge button sends only under autocorrection.
    form->RadioButton3->setChecked(true);
    form->SetCorrectionValue(7);
    EXPECT_EQ(text(), QStringLiteral("2.75%"));
    EXPECT_TRUE(sentSinceLastLook().isEmpty());
    EXPECT_EQ(form->Log->Correction, 0);
    form->DashAutoRectClick(form->DashAutoRect);
    form->SetCorrectionValue(8);
    EXPECT_EQ(sentSinceLastLook(), "fiuc" + bytes({0x08, 0x00}));
}

TEST_F(Corrections, OffsetModeShowsDegreesAndSendsTheOffsetByte)
{
    EXPECT_TRUE(form->RadioButton2->isChecked()) << "the start state";
    EXPECT_EQ(box()->maximum(), 12.5) << "the box starts in the offset's range";
    QDoubleSpinBox* smoothTps = form->SettingBoxes[1];
    // The text is half the box's value and the byte is ten times the value in two's complement:
    // -1.5 shows -0.75° and sends -15, which is 0xF1. The limit of 12.5 gives 125, still within a
    // signed byte.
    const std::tuple<double, const char*, int> cases[] = {
        {2.5, "1.25°", 0x19}, {-1.5, "-0.75°", 0xF1}, {12.5, "6.25°", 0x7D}, {-12.5, "-6.25°", 0x83}};
    for (const auto& [x, shown, byte] : cases) {
        SCOPED_TRACE(shown);
        form->SetCorrectionValue(x);
        EXPECT_EQ(text(), QString::fromUtf8(shown));
        EXPECT_EQ(smoothTps->value(), x);
        EXPECT_EQ(sentSinceLastLook(), "fiub" + bytes({byte}));
    }
    EXPECT_EQ(platform::opacity(form->Corr_txt), 0.5);
    EXPECT_TRUE(form->CorrTxt_ani->isRunning()) << "the text fades after a second";
}

// The correction's large text can be read where it lies, over the white output-characteristics
// chart, whether the dashboard chart's own flag is set or not; the text is judged as it stands
// before it fades, at half opacity.
TEST_F(Corrections, CorrectionTextContrastsWithWhatLiesUnderIt)
{
    // The median contrast of the text's pixels against what they cover.
    const auto textContrast = [this] {
        // The same area is grabbed with the text shown and hidden; pixels that differ between the
        // two belong to the text.
        const QRect area(form->Corr_txt->mapTo(form.get(), QPoint(0, 0)), form->Corr_txt->size());
        const QImage shown = form->grab(area).toImage();
        form->Corr_txt->hide();
        const QImage under = form->grab(area).toImage();
        form->Corr_txt->show();
        std::vector<double> contrasts;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixel(x, y) != under.pixel(x, y))
                    contrasts.push_back(testsupport::contrastRatio(shown.pixel(x, y), under.pixel(x, y)));
        // No differing pixel means the text cannot be seen. 1.0 is the ratio of two equal colours,
        // so the check for 3.0 fails instead of an empty vector being read.
        if (contrasts.empty())
            return 1.0;
        // Puts the median at the middle without sorting the rest; for 4 values that is the third
        // smallest. The median keeps a few blended edge pixels from deciding the result.
        std::nth_element(contrasts.begin(), contrasts.begin() + contrasts.size() / 2, contrasts.end());
        return contrasts[contrasts.size() / 2];
    };
    // Mapped to the parent of Corr_txt because geometry() below is in that parent's coordinates.
    const QRect chart(form->TpsControls->TracksChart->mapTo(form->Corr_txt->parentWidget(), QPoint(0, 0)),
                      form->TpsControls->TracksChart->size());
    for (bool dashChartFlag : {false, true}) {
        SCOPED_TRACE(dashChartFlag ? "dashboard chart's flag set" : "dashboard chart's flag clear");
        form->DashChart->setVisible(dashChartFlag);
        form->SetCorrectionValue(dashChartFlag ? -3 : 4);
        // Stopping the animation holds the opacity at the half it starts with, however long the
        // grabs take.
        form->CorrTxt_ani->stop();
        QCoreApplication::processEvents();
        ASSERT_TRUE(chart.contains(form->Corr_txt->geometry().center()));
        EXPECT_EQ(platform::opacity(form->Corr_txt), 0.5);
        EXPECT_GE(textContrast(), 3.0);
    }
}

TEST_F(Corrections, SwitchingModesKeepsTheOffsetAndSendsNoValueBetween)
{
    QDoubleSpinBox* smoothTps = form->SettingBoxes[1];
    form->SetCorrectionValue(5);
    sentSinceLastLook();
    form->RadioButton1->setChecked(true);
    EXPECT_EQ(box()->value(), 0);
    EXPECT_EQ(smoothTps->value(), 5) << "the offset stays when the box changes its range";
    EXPECT_EQ(sentSinceLastLook(), "fiuc" + bytes({0x00, 0x00}));
    form->SetCorrectionValue(100);
    form->RadioButton2->setChecked(true);
    EXPECT_EQ(box()->value(), 5);
    EXPECT_EQ(smoothTps->value(), 5);
    // 5 in the offset goes out as 50. The 100 would clamp to 12.5 in the offset's range, so a
    // stray fiub with 125 would betray a value sent between.
    EXPECT_EQ(sentSinceLastLook(), "fiuc" + bytes({100, 0}) + "fiub" + bytes({50}));
}

// A switch whose new decimals or range already give the box its final value still shows and sends
// that value, once; a switch that leaves the value as it was runs nothing.
TEST_F(Corrections, SwitchingModesShowsAndSendsTheValueTheNewSetupGives)
{
    QRadioButton* const buttons[] = {form->RadioButton1, form->RadioButton2, form->RadioButton3};
    // Indexes into buttons, so the order must match the array above.
    enum { Out, Offset, Min };
    struct Case {
        const char* name;
        int from;
        double offset;  // the angle offset box before the switch
        double x;       // the correction box before the switch
        int to;
        double after;
        const char* text;
        QByteArray sent;
    };
    // An empty sent means silence. 0.4 already becomes 0 when the decimals go, so setting 0
    // afterwards is no change for the box, yet the text and bytes have to follow. With 0 to 0
    // nothing runs, and even the degree text stays. From RadioButton1 to RadioButton3 the box goes
    // from 3 to 0 without a message, as an edge button sends only under autocorrection.
    const Case cases[] = {
        {"0.4 rounds to 0 in the value's decimals", Offset, 0.4, 0.4, Out, 0, "0%", "fiuc" + bytes({0x00, 0x00})},
        {"100 clamps to the offset 12.5 itself", Out, 12.5, 100, Offset, 12.5, "6.25°", "fiub" + bytes({0x7D})},
        {"-100 clamps to the offset -12.5 itself", Out, -12.5, -100, Offset, -12.5, "-6.25°",
         "fiub" + bytes({0x83})},
        {"0 stays 0", Offset, 0, 0, Out, 0, "0°", ""},
        {"a value button to another sets 0", Out, 0, 3, Min, 0, "0%", ""},
    };
    QDoubleSpinBox* smoothTps = form->SettingBoxes[1];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        buttons[c.from]->setChecked(true);
        // The starting button comes first, since it sets the range the correction value has to
        // fit. In the offset mode that value also overwrites this box, which is why offset and x
        // agree there.
        smoothTps->setValue(c.offset);
        form->SetCorrectionValue(c.x);
        sentSinceLastLook();
        buttons[c.to]->setChecked(true);
        EXPECT_EQ(box()->value(), c.after);
        EXPECT_EQ(text(), QString::fromUtf8(c.text));
        EXPECT_EQ(sentSinceLastLook(), c.sent);
        EXPECT_EQ(smoothTps->value(), c.offset) << "the switch keeps the offset";
    }
}

TEST_F(Corrections, DialStepsByHalvesInTheOffsetAndByOnesInTheValue)
{
    QDial* dial = child<QDial>("Corr_dial");
    // The dial runs against the value: one step up takes 0.5 off, and the step back returns it.
    dial->setValue(1);  // 0 -> 45 degrees
    EXPECT_EQ(box()->value(), -0.5);
    dial->setValue(0);
    EXPECT_EQ(box()->value(), 0);
    form->RadioButton1->setChecked(true);
    dial->setValue(-1);
    // One dial step down adds a whole 1 here. The two plus clicks and one minus then make 1 + 1 +
    // 1 - 1 = 2.
    EXPECT_EQ(box()->value(), 1);
    click("ButtonPlus");
    click("ButtonPlus");
    click("ButtonMinus");
    EXPECT_EQ(box()->value(), 2);
}

TEST_F(Corrections, ApplyWhileStreamingStepsTheWindowsMiddleCellAndSendsTheTable)
{
    streaming();
    // The window 10 to 13 has no exact middle cell; the upper of the two, 12, takes the step.
    window(10, 13);
    form->RadioButton1->setChecked(true);
    const qint32 before = form->TableComp->GetCell(12);
    form->SetCorrectionValue(5);
    sentSinceLastLook();
    apply();
    const qint32 after = form->TableComp->GetCell(12);
    EXPECT_EQ(after, qMin(255, before + 5));
    EXPECT_EQ(box()->value(), 0);
    EXPECT_EQ(form->Log->Correction, 0);
    const QByteArray sent = sentSinceLastLook();
    ASSERT_TRUE(sent.startsWith("fiuc" + bytes({0, 0}) + "fiut")) << sent.toHex().toStdString();
    // The box going back to 0 sends fiuc and two bytes, then come the four letters fiut, so the 17
    // table bytes begin at offset 10.
    const QByteArray table = sent.mid(10, 17);
    ASSERT_EQ(table.size(), 17);
    EXPECT_EQ(static_cast<quint8>(table[12]), static_cast<quint8>(after));
}

TEST_F(Corrections, ApplyWhileStoppedStepsEveryCellOfTheWindowOnce)
{
    window(10, 13);
    form->RadioButton1->setChecked(true);
    std::vector<qint32> before;
    // Cells 9 and 14 lie just outside the window and show that the step stops at its edges;
    // before[0] belongs to cell 9.
    for (int i = 9; i <= 14; ++i)
        before.push_back(form->TableComp->GetCell(i));
    form->SetCorrectionValue(5);
    apply();
    for (int i = 9; i <= 14; ++i) {
        const bool inside = i >= 10 && i <= 13;
        EXPECT_EQ(form->TableComp->GetCell(i), inside ? qMin(255, before[i - 9] + 5) : before[i - 9]) << i;
    }
}

// In the offset mode, which the form starts in, the click runs its animation to the end, but the
// cell, the box and the converter are left as they were.
TEST_F(Corrections, ApplyInTheOffsetModeOnlyPlaysTheButton)
{
    const qint32 before = form->TableComp->GetCell(8);
    window(8, 8);
    form->SetCorrectionValue(3);
    sentSinceLastLook();
    click("DashApplyToTable_rect");
    ASSERT_TRUE(settle([&] { return !form->DashApplyToTable_ani->isEnabled(); }));
    EXPECT_EQ(form->TableComp->GetCell(8), before);
    EXPECT_EQ(box()->value(), 3);
    EXPECT_TRUE(sentSinceLastLook().isEmpty());
}

TEST_F(Corrections, ApplyStepsTheCellItsChoiceNames)
{
    form->CellIndexA = 40;  // edge cells apart from the cells the edge steps copy into
    form->CellIndexB = 200;
    const struct {
        const char* name;
        QRadioButton* choice;
        int type;
        int stepped;
        std::vector<int> copies;  // cells that take the stepped cell's new value
    } cases[] = {
        {"Min", form->RadioButton3, 0, 40, {0}},
        {"Max", form->RadioButton4, 0, 200, {254, 255}},
        {"ECT", form->RadioButton1, 1, Table::EctFirst(), {}},
        {"IAT", form->RadioButton1, 2, Table::IatFirst(), {}},
    };
    Table& table = *form->TableComp;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.choice->setChecked(true);
        form->ComboBoxAutoCorrType->setCurrentIndex(c.type);
        std::map<int, qint32> before;  // the cell of every choice
        for (const auto& other : cases)
            before[other.stepped] = table.GetCell(other.stepped);
        form->SetCorrectionValue(5);
        sentSinceLastLook();
        apply();
        for (const auto& [cell, value] : before)
            EXPECT_EQ(table.GetCell(cell), cell == c.stepped ? value + 5 : value) << cell;
        for (int copy : c.copies)
            EXPECT_EQ(table.GetCell(copy), table.GetCell(c.stepped)) << copy;
        EXPECT_EQ(box()->value(), 0);
        EXPECT_EQ(sentSinceLastLook().count("fiut"), 1);
    }
}

TEST_F(Corrections, SliderHandOversKeepTheStartAtOrBelowTheEnd)
{
    window(10, 100);
    sentSinceLastLook();
    // The two bytes stay 0x00 0xFF wherever the sliders stand in this test; the window itself goes
    // to TableComp. The name hides the fixture's window helper from here on, so the sliders are
    // set directly.
    const QByteArray window = "fiug" + bytes({0x00, 0xFF});
    form->TrackBarMafNach->setValue(20);  // drags the end onto it: two hand-overs
    EXPECT_EQ(form->Pulsations_lbl->text(), QStringLiteral("Pulsations=0"));
    EXPECT_EQ(form->MafBeg_nbox->value(), 20);
    EXPECT_EQ(form->MafEnd_nbox->value(), 20);
    EXPECT_EQ(sentSinceLastLook(), window + window);
    // Pulsations is the end minus the begin, 50 - 20 = 30. The end moves alone here, so there is
    // one hand-over instead of two.
    form->TrackBarMafKon->setValue(50);
    EXPECT_EQ(form->Pulsations_lbl->text(), QStringLiteral("Pulsations=30"));
    EXPECT_EQ(sentSinceLastLook(), window);
    EXPECT_EQ(form->TableComp->WindowBegin, 20);
    EXPECT_EQ(form->TableComp->WindowEnd, 50);
    form->TrackBarMafKon->setValue(10);  // below the start: a one-cell window at the end
    EXPECT_EQ(form->TrackBarMafNach->value(), 10);
    EXPECT_EQ(form->MafBeg_nbox->value(), 10);
    EXPECT_EQ(form->Pulsations_lbl->text(), QStringLiteral("Pulsations=0"));
    EXPECT_EQ(sentSinceLastLook(), window + window);
    form->TrackBarMafKon->setValue(10);
    EXPECT_TRUE(sentSinceLastLook().isEmpty()) << "the same value runs nothing";

    EXPECT_TRUE(form->Borders_rect->isHidden());
    click("ShowBordersSliders_rect");
    EXPECT_TRUE(form->Borders_rect->isVisible());
    EXPECT_EQ(form->ShowBordersSliders_rect->fillColour(), QColor(0xFFF45151));
    click("ShowBordersSliders_rect");
    EXPECT_TRUE(form->Borders_rect->isHidden());
}

TEST_F(Corrections, StartUpLeavesTheWholeWindow)
{
    EXPECT_EQ(form->TrackBarMafNach->value(), 0);
    EXPECT_EQ(form->TrackBarMafKon->value(), 255);
    EXPECT_EQ(form->MafEnd_nbox->value(), 255);
    EXPECT_EQ(form->Pulsations_lbl->text(), QStringLiteral("Pulsations=255"));
}

TEST_F(Corrections, AutocorrectionSwitchActsForTabAndSmoothingOnly)
{
    const std::pair<int, bool> cases[] = {{1, false}, {2, false}, {0, true}, {3, true}};
    for (const auto& [type, switches] : cases) {
        SCOPED_TRACE(type);
        form->ComboBoxAutoCorrType->setCurrentIndex(type);
        EXPECT_EQ(form->CorrType_lbl->text(), form->ComboBoxAutoCorrType->currentText());
        // was is compared with the state after the click, so the check asks only whether the
        // switch turned over, not which way. isHidden() looks at the widget's own flag and does
        // not depend on its parents.
        const bool was = form->DashAutoEnabled_img->isHidden();
        click("DashAutoRect");
        EXPECT_EQ(form->DashAutoEnabled_img->isHidden() != was, switches);
        EXPECT_EQ(form->DashAutoDisabled_img->isHidden(), !form->DashAutoEnabled_img->isHidden());
        EXPECT_EQ(form->Log->AutoCorrectionOn, !form->DashAutoEnabled_img->isHidden());
    }
}

TEST_F(Corrections, SetupButtonOpensTheAutocorrectionPanel)
{
    click("CorrSetup_rect");
    ASSERT_TRUE(settle([&] { return form->Corr_Setup_layout->isVisible(); }));
    click("Button6");
    EXPECT_TRUE(form->Corr_Setup_layout->isHidden());
}

// ---- Hot keys -----------------------------------------------------------------------------------

TEST_F(Corrections, ArrowsAndQStepTheCorrectionFromTheStart)
{
    QTest::keyClick(form.get(), Qt::Key_Up);
    EXPECT_EQ(box()->value(), 1);
    QTest::keyClick(form.get(), Qt::Key_Up);
    // The second Up makes 2 and Shift+Down takes it back to 1, so Shift changes nothing about the
    // key.
    QTest::keyClick(form.get(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(box()->value(), 1);
    EXPECT_EQ(text(), QStringLiteral("0.5°"));
    for (char q : {'q', 'Q'}) {
        QTest::keyClick(form.get(), Qt::Key_Up);
        QTest::keyClick(form.get(), q);
        EXPECT_EQ(box()->value(), 0) << q;
    }
    // Whole steps reach 12, and the next would be 13; the box stops at its limit of 12.5.
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(form.get(), Qt::Key_Up);
    EXPECT_EQ(box()->value(), 12.5) << "the box keeps its limit";
    QTest::keyClick(form.get(), 'z');
    EXPECT_EQ(box()->value(), 12.5);
}

TEST_F(Corrections, SpaceHoldsTheMarkerUntilItIsReallyReleased)
{
    QTest::keyPress(form.get(), Qt::Key_Space);
    EXPECT_TRUE(form->Log->MarkerOn);
    // A held key can produce releases marked as auto-repeat, and these must not end the marker.
    // The event is built by hand to set that mark.
    QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QApplication::sendEvent(form.get(), &repeat);
    EXPECT_TRUE(form->Log->MarkerOn) << "an auto-repeated release";
    QTest::keyRelease(form.get(), Qt::Key_Space);
    EXPECT_FALSE(form->Log->MarkerOn);
    EXPECT_EQ(form->Marker_rect->fillColour(), QColor(0xFF041C51));
    // The marker area of the connection page does the same with the mouse.
    form->MTabControl->setCurrentIndex(0);
    auto* marker = child<QWidget>("Marker_rect");
    QTest::mousePress(marker, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(form->Log->MarkerOn);
    QTest::mouseRelease(marker, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_FALSE(form->Log->MarkerOn);
}

TEST_F(Corrections, EnterAppliesOnceAndSStartsAndStopsTheStream)
{
    window(10, 13);
    form->RadioButton1->setChecked(true);
    const qint32 before = form->TableComp->GetCell(11);
    form->SetCorrectionValue(4);
    sentSinceLastLook();
    QTest::keyClick(form.get(), Qt::Key_Return);
    QTest::keyClick(form.get(), Qt::Key_Return);  // within the 0.4 s: absorbed
    EXPECT_EQ(form->TableComp->GetCell(11), before) << "the apply waits for the animation";
    ASSERT_TRUE(settle([&] { return !form->DashApplyToTable_ani->isEnabled(); }));
    EXPECT_EQ(form->TableComp->GetCell(11), qMin(255, before + 4));
    EXPECT_EQ(sentSinceLastLook().count("fiut"), 1) << "one apply, one table sent";
    QTest::keyClick(form.get(), 's');
    EXPECT_FALSE(form->Log->Stopped);
    QTest::keyClick(form.get(), 'S');
    EXPECT_TRUE(form->Log->Stopped);
}

TEST_F(Corrections, IAndOStepTheLiveCorrectionCellsAndSendTheTable)
{
    form->SetCorrectionValue(4);  // offset mode: the box is 4, the step 4
    sentSinceLastLook();
    // "fiut" and the low byte of each of the 17 values, last of what the key sends.
    const auto liveTable = [&] {
        QByteArray sent("fiut");
        for (qint16 v : form->TableComp->TpsParams)
            sent.append(static_cast<char>(v & 0xFF));
        return sent;
    };
    const qint32 iat = form->TableComp->GetCell(Table::IatFirst());
    QTest::keyClick(form.get(), 'i');
    EXPECT_EQ(form->TableComp->GetCell(Table::IatFirst()), iat + 4);
    EXPECT_EQ(box()->value(), 0);
    QByteArray sent = sentSinceLastLook();
    // Comparing from fiut to the end leaves out what was sent before it and also shows that
    // nothing follows the table.
    EXPECT_EQ(sent.mid(sent.indexOf("fiut")), liveTable());
    form->SetCorrectionValue(-3);
    sentSinceLastLook();
    const qint32 ect = form->TableComp->GetCell(Table::EctFirst());
    QTest::keyClick(form.get(), 'O');
    // Compared as signed bytes, so a cell that stepped below 0 matches whether it is kept as -3 or
    // as 253.
    EXPECT_EQ(static_cast<qint8>(form->TableComp->GetCell(Table::EctFirst())), static_cast<qint8>(ect - 3));
    sent = sentSinceLastLook();
    EXPECT_EQ(sent.mid(sent.indexOf("fiut")), liveTable());
}

TEST_F(Corrections, HotKeysLeaveTypingAndLongCommandsAlone)
{
    form->MTabControl->setCurrentIndex(1);
    QDoubleSpinBox* typed = form->SettingBoxes[0];
    ASSERT_FALSE(typed->isReadOnly());
    typed->setFocus();
    ASSERT_EQ(form->focusWidget(), typed);
    // Typed into a setting box, these three keys must not reset or step the correction or start
    // the stream.
    QTest::keyClick(typed, 'q');
    QTest::keyClick(typed, Qt::Key_Up);
    QTest::keyClick(typed, 's');
    EXPECT_EQ(box()->value(), 0);
    EXPECT_TRUE(form->Log->Stopped);
    typed->clearFocus();
    form->setFocus();

    QTest::keyClick(form.get(), Qt::Key_Up);
    EXPECT_EQ(box()->value(), 1);

    // A locked command bar (a refused firmware) locks the keys too.
    child<QWidget>("Menu_lay")->setEnabled(false);
    QTest::keyClick(form.get(), Qt::Key_Up);
    EXPECT_EQ(box()->value(), 1);
}

TEST_F(Corrections, RResetsTheConverterAtOnce)
{
    // With no converter the reset answers with a message, which proves that the key reached it;
    // the idle animation shows that the reset did not wait for one.
    form->RxTx->ConverterConnected = false;
    QTest::keyClick(form.get(), 'r');
    EXPECT_EQ(dialogs.messages().size(), 1) << "the reset itself says the converter is missing";
    EXPECT_FALSE(form->TabReset_ani->isRunning());
}

TEST_F(Corrections, WAndEClearTheTrainedCellsOfTheWindowOrOfAll)
{
    Table& table = *form->TableComp;
    for (int i = 0; i < 256; ++i) {
        table.TrainedMask[i] = 255;
        table.LearnedMask[i] = 255;
    }
    // A window of one cell, with neighbours checked on both sides, shows that w does not reach
    // past the edges; E then ignores the window and clears the sampled cells outside it.
    window(30, 30);
    QTest::keyClick(form.get(), 'w');
    EXPECT_EQ(table.TrainedMask[30], 0);
    EXPECT_EQ(table.TrainedMask[29], 255);
    EXPECT_EQ(table.TrainedMask[31], 255);
    QTest::keyClick(form.get(), 'E');
    for (int i : {0, 29, 31, 255})
        EXPECT_EQ(table.TrainedMask[i], 0) << i;
}

}  // namespace
