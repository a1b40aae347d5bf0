// Editing the MAF table in the window: the series selectors, the extrapolation and interpolation
// buttons of three pages, a double click on the table chart, undo and redo, and "1:1".
#include "converter/widgets/table.h"
#include "converter/widgets/tps_panel.h"
#include "platform/widgets/chart_base.h"
#include "tabbed_form_fixture.h"

#include <QLabel>
#include <QRadioButton>
#include <QToolButton>

namespace {

// Each test starts on the table page with its chart laid out. Edits go in through the mouse and
// the buttons and are read back from the Table component.
class TableEditInWindow : public TabbedFormTest {
protected:
    void SetUp() override
    {
        showForm();
        form->MTabControl->setCurrentIndex(1);
        // coordToPixel() depends on the axis rectangle, which the replot lays out for the size the
        // chart has now. Without it pixelOf() could aim at the wrong place.
        form->TableChart->replot();
    }

    // The pixel of a chart value on the table chart.
    QPoint pixelOf(double x, double y)
    {
        // Rounding to a whole pixel moves the clicked value slightly, which is why the tests below
        // compare cells with a tolerance of 1.
        return QPoint(qRound(form->TableChart->xAxis->coordToPixel(x)), qRound(form->TableChart->yAxis->coordToPixel(y)));
    }

    Table& table() { return *form->TableComp; }

    // A double click as the mouse gives it: press, release, double click, release.
    void doubleClick(QPoint at)
    {
        QTest::mouseClick(form->TableChart, Qt::LeftButton, {}, at);
        QTest::mouseDClick(form->TableChart, Qt::LeftButton, {}, at);
        QTest::mouseRelease(form->TableChart, Qt::LeftButton, {}, at);
    }

    // The TPS panel shows the captions of the table's set.
    void expectPanelShowsTheSet()
    {
        // Selectors is indexed by the numeric value of the caption's control, so the enum and that
        // array have to stay in the same order.
        for (const TpsCaption& c : tpsCaptions(table().TpsParams, false))
            EXPECT_EQ(form->TpsControls->Selectors[static_cast<int>(c.control)]->text(), c.text);
    }
};

}  // namespace

TEST_F(TableEditInWindow, ControlsCarryTheirDesignNames)
{
    for (const char* name : {"TabEdit_spbtn", "TrainedEdit_spbtn", "TabChartCurve_lbl", "TabExtrap_btn", "TabInterp_btn",
                             "OneToOne_rndrect", "OneToOne_txt", "TabUndo_btn", "TabRedo_btn"})
        EXPECT_TRUE(child<QWidget>(name) && child<QWidget>(name)->isVisible()) << name;
    for (const char* name : {"IatCorrEdit_spbtn", "EctCorrEdit_spbtn"})
        EXPECT_TRUE(child<QWidget>(name) && child<QWidget>(name)->isHidden()) << name;
    // These buttons stand on pages that are not in front, so their existence is checked but not
    // their visibility.
    for (const char* name : {"LogExtrap_btn", "LogInterp_btn", "LogUndoBtn", "LogRedo_btn", "DashExtrap_btn", "DashInterp_btn"})
        EXPECT_TRUE(child<QWidget>(name)) << name;
    EXPECT_TRUE(form->TabEdit_spbtn->isChecked());
    EXPECT_FALSE(form->TabExtrap_btn->isChecked());
    EXPECT_FALSE(form->TabInterp_btn->isChecked());
    form->ApplyLanguage(1);
    EXPECT_EQ(form->LogExtrap_btn->text(), "Extrapolation");
    form->ApplyLanguage(0);
    EXPECT_EQ(form->DashInterp_btn->text(), QString::fromUtf8("Интерполяция"));
}

TEST_F(TableEditInWindow, SelectorsChooseTheSeriesThatChartEditsSet)
{
    click("TrainedEdit_spbtn");
    EXPECT_EQ(form->TabChartCurve_lbl->text(), QString::fromUtf8("Обученные/Trained"));
    // The edit buttons and the table's legend move together: Trained goes with legend button 3 and
    // Tab with button 0, and choosing one releases the other.
    EXPECT_TRUE(table().LegendButtons[3]->isChecked());
    EXPECT_FALSE(form->TabEdit_spbtn->isChecked());
    click("TabEdit_spbtn");
    EXPECT_EQ(form->TabChartCurve_lbl->text(), "Tab");
    EXPECT_TRUE(table().LegendButtons[0]->isChecked());
    EXPECT_FALSE(table().LegendButtons[3]->isChecked());
}

TEST_F(TableEditInWindow, ExtrapolationAndInterpolationButtonsOfThreePagesAgree)
{
    click("TabExtrap_btn");
    for (QToolButton* b : {form->TabExtrap_btn, form->LogExtrap_btn, form->DashExtrap_btn})
        EXPECT_TRUE(b->isChecked()) << b->objectName().toStdString();
    EXPECT_EQ(table().ExtrapolationMode, 1);
    click("TabInterp_btn");
    EXPECT_TRUE(form->DashInterp_btn->isChecked());
    EXPECT_TRUE(table().InterpolationOn);

    // Switching off from another page shows that the buttons share one state: a button with its
    // own state would be turned on by this first click.
    form->MTabControl->setCurrentIndex(2);
    click("LogExtrap_btn");
    click("LogInterp_btn");
    for (QToolButton* b : {form->TabExtrap_btn, form->LogExtrap_btn, form->DashExtrap_btn, form->TabInterp_btn,
                           form->LogInterp_btn, form->DashInterp_btn})
        EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
    EXPECT_EQ(table().ExtrapolationMode, 0);
    EXPECT_FALSE(table().InterpolationOn);
}

TEST_F(TableEditInWindow, DoubleClickOnTheChartEditsAndTheButtonsUndoAndRedo)
{
    click("TabInterp_btn");
    // The x axis is in percent of 255, so cell 20 lies at 20 * 100 / 255 = 7.84. The second click
    // at 50.2 gives 50.2 * 255 / 100 = 128.01, cell 128, and the height 50 stands for 127.5.
    doubleClick(pixelOf(20 * 100.0 / 255, 50));
    doubleClick(pixelOf(50.2, 50));
    // Kept as the chart set it, because the pixel decides between neighbouring values. Both clicks
    // have the same height, so the line between them is flat and cell 74, halfway from 20 to 128,
    // should match.
    const qint32 at20 = table().GetCell(20);
    ASSERT_NEAR(table().GetCell(128), 127, 1);
    EXPECT_NEAR(table().GetCell(74), at20, 1);  // the cells between follow the line
    EXPECT_DOUBLE_EQ(form->TableChart->graph(0)->data()->at(128)->value, table().GetCell(128) * 100.0 / 255);

    // One undo takes back the second click whole, with the cells interpolation filled in, and
    // leaves the first click's cell 20 alone.
    click("TabUndo_btn");
    EXPECT_EQ(table().GetCell(128), 0);
    EXPECT_EQ(table().GetCell(74), 0);
    EXPECT_EQ(table().GetCell(20), at20);
    EXPECT_DOUBLE_EQ(form->TableChart->graph(0)->data()->at(128)->value, 0);
    click("TabRedo_btn");
    EXPECT_NEAR(table().GetCell(128), 127, 1);

    // The log page works on the same history. Two undos remove the redone second edit and then the
    // first, and a single redo brings back the first alone.
    form->MTabControl->setCurrentIndex(2);
    click("LogUndoBtn");
    click("LogUndoBtn");
    EXPECT_EQ(table().GetCell(20), 0);
    click("LogRedo_btn");
    EXPECT_EQ(table().GetCell(20), at20);
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(TableEditInWindow, OneToOneAndItsUndoShowTheTpsSetAtOnce)
{
    // A copy, because 1:1 may change the TPS set along with the cells, and one undo has to bring
    // the set back too.
    const TpsSet before = table().TpsParams;
    click("OneToOne_rndrect");
    ASSERT_TRUE(settle([&] { return table().GetCell(16) == 16; }));
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(table().GetCell(i), i);
    expectPanelShowsTheSet();
    click("TabUndo_btn");
    EXPECT_EQ(table().TpsParams, before);
    expectPanelShowsTheSet();
}
