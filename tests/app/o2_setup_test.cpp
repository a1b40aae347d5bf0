// The O2 sensor setup panel, driven through its controls.
#include "log/widgets/tab_grid.h"
#include "tabbed_form_fixture.h"

#include <QComboBox>
#include <QDial>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Starts each test with the form shown and tab 3 selected, the page that holds the oxygen gauge; a
// widget on an unselected page would not count as visible.
class O2Setup : public TabbedFormTest {
protected:
    void SetUp() override
    {
        showForm();
        form->MTabControl->setCurrentIndex(3);
    }
    // Every data cell of the grid holds `text`; the labels keep theirs.
    void expectDataCells(const QString& text)
    {
        QTableWidget* grid = form->StringGrid2;
        const int rows = grid->rowCount();
        // Column 0 and the last row hold labels, so the loop skips them and they are checked
        // separately below, the last row against the reference grid.
        for (int row = 0; row < rows - 1; ++row)
            for (int column = 1; column < grid->columnCount(); ++column)
                ASSERT_EQ(grid->item(row, column)->text(), text) << row << "," << column;
        EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("100"));
        EXPECT_EQ(grid->item(rows - 1, 1)->text(), form->RefGrid->Grid->item(rows - 1, 1)->text());
    }
};

TEST_F(O2Setup, AClickOnTheGaugeOpensThePanelWithTheGridFocused)
{
    ASSERT_TRUE(form->OxBase_rect->isVisible());
    EXPECT_TRUE(form->Oxygen_Sensor_layout->isHidden());
    click("OxBase_rect");
    // The panel does not open within the click itself, and it fades in: the first wait is for
    // visibility, the second for an opacity above 0.9.
    ASSERT_TRUE(settle([&] { return form->Oxygen_Sensor_layout->isVisible(); }));
    EXPECT_TRUE(settle([&] { return platform::opacity(form->Oxygen_Sensor_layout) > 0.9; }));
    EXPECT_EQ(form->focusWidget(), form->StringGrid2);
    click("BtnOkClosesView");
    EXPECT_TRUE(form->Oxygen_Sensor_layout->isHidden());
}

TEST_F(O2Setup, TheDashboardsOwnPlayOfThePictureOpensNothing)
{
    form->Ox_ani->setTag(0);
    form->Ox_ani->start();
    // The check waits for the animation to end, since a panel opened by its finish would not be
    // there any earlier. With the tag at 0 it stays closed.
    ASSERT_TRUE(settle([&] { return !form->Ox_ani->isRunning(); }));
    EXPECT_TRUE(form->Oxygen_Sensor_layout->isHidden());
}

TEST_F(O2Setup, SensorTypeFillsTheGridWithItsReference)
{
    QComboBox* type = child<QComboBox>("ComboBoxO2");
    ASSERT_EQ(type->count(), 4);
    EXPECT_EQ(type->itemText(3), QStringLiteral("AEM 30-41,42,XX"));
    // The expected values alternate, so each step has to rewrite the grid to pass. Index 0 comes
    // last because a combo box reports no change when set to the index it already has.
    const std::pair<int, const char*> steps[] = {{1, "147"}, {2, "25"}, {3, "147"}, {0, "25"}};
    for (const auto& [index, value] : steps) {
        SCOPED_TRACE(index);
        type->setCurrentIndex(index);
        expectDataCells(QString::fromLatin1(value));
    }
    // A hand-typed 9 matches no reference value, so any refill would overwrite it and be noticed.
    form->StringGrid2->item(3, 3)->setText(QStringLiteral("9"));
    type->setCurrentIndex(-1);  // no item: the grid stays
    EXPECT_EQ(form->StringGrid2->item(3, 3)->text(), QStringLiteral("9"));
    form->ApplyLanguage(1);
    EXPECT_EQ(type->itemText(1), QStringLiteral("Innovate MTX-L")) << "the type names are not translated";
}

TEST_F(O2Setup, FillButtonWritesTheReferenceCutTowardZero)
{
    form->Oxygen_Sensor_layout->show();
    child<QDoubleSpinBox>("O2Ref_numbox")->setValue(100);
    click("FillO2RefGrid_btn");
    expectDataCells(QStringLiteral("100"));
    // 99.7 tells cutting from rounding: rounding would leave the 100 of the previous fill.
    child<QDoubleSpinBox>("O2Ref_numbox")->setValue(99.7);
    click("FillO2RefGrid_btn");
    expectDataCells(QStringLiteral("99"));
}

TEST_F(O2Setup, OffsetDialStepsTheOffsetOncePerNotchWithinItsLimits)
{
    auto* dial = child<QDial>("OffsetO2_dial");
    auto* offset = child<QDoubleSpinBox>("O2Offset_numbox");
    EXPECT_TRUE(offset->isReadOnly());
    struct Step {
        int notch;  // 45 degrees each
        double offset;
    };
    // A larger angle lowers the offset by one and a smaller one raises it: 0 to 45 degrees gives
    // -1, back to 0 gives 0. The size of the jump does not count, so notch 2 to 4 takes 5 to 4.
    // Going from notch -4 to 3, across the ends of the dial, leaves the offset at 4.
    const Step steps[] = {{1, -1}, {0, 0}, {-1, 1}, {-2, 2}, {-3, 3}, {-4, 4}, {3, 4}, {2, 5}, {4, 4}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.notch);
        dial->setValue(s.notch);
        EXPECT_EQ(offset->value(), s.offset);
    }
    offset->setValue(255);
    dial->setValue(1);  // from 180 to 45: a smaller angle raises it, but not past 255
    EXPECT_EQ(offset->value(), 255);
    offset->setValue(-255);
    // From 45 to 90 degrees would lower the offset, but -255 is the lower limit.
    dial->setValue(2);
    EXPECT_EQ(offset->value(), -255);
    // The unit and the offset change nothing else.
    const QString cell = form->StringGrid2->item(2, 2)->text();
    child<QComboBox>("ComboBoxO2Output")->setCurrentIndex(2);
    EXPECT_EQ(form->StringGrid2->item(2, 2)->text(), cell);
}

}  // namespace
