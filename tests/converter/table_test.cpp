/*
 * Checks the table's cells, presets, setting boxes and chart setup without a converter. The cells
 * form one array whose first 17 entries are the TPS set, and cells 256 to 263 hold the settings
 * shown in the boxes. ParametersToControls carries those cells to the boxes and
 * ControlsToParameters carries them back, so the box tests follow values round that loop. Init
 * comes first wherever defaults, boxes or a chart are involved.
 */
#include "converter/widgets/table.h"
#include "converter_test_support.h"

#include <QDoubleSpinBox>
#include <QToolButton>
#include <qcustomplot.h>
#include <QLocale>
#include <gtest/gtest.h>
#include <memory>

using namespace convertertest;

namespace {

// The eight setting boxes, in the order Init takes them.
class SettingBoxesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the boxes are created, because a widget takes its locale at construction and
        // the box texts are parsed as numbers. The locale is global to the process, so TearDown
        // puts the old one back.
        QLocale::setDefault(QLocale(QLocale::English));
        for (auto& box : owned) {
            box = std::make_unique<QDoubleSpinBox>();
            // The range has to be widened before Init fills the boxes: a new QDoubleSpinBox stops
            // at 99.99 and would clamp the defaults 100 and 255.
            box->setRange(-1000, 1000);
            box->setDecimals(1);
        }
        for (size_t i = 0; i < boxes.size(); ++i)
            boxes[i] = owned[i].get();
        table.Init(nullptr, "Tab1", 0xFFFF0000, boxes, {}, {});
    }
    void TearDown() override { QLocale::setDefault(saved); }
    // Initialised when the fixture is constructed, before SetUp changes the default, so it holds
    // the locale to restore.
    QLocale saved = QLocale();
    std::array<std::unique_ptr<QDoubleSpinBox>, 8> owned;
    std::array<QDoubleSpinBox*, 8> boxes{};
    Table table;
};

}  // namespace

TEST(TableCells, TpsSetIsTheHeadOfTheTable)
{
    Table table;
    table.SetCell(3, 123);
    EXPECT_EQ(table.TpsParams[3], 123);
    table.TpsParams[16] = -7;
    EXPECT_EQ(table.GetCell(16), -7);
    // 70000 - 65536 = 4464 is what the cell keeps. The value wraps and is not clamped to 32767.
    table.SetCell(300, 70000);  // stored as 16 bits
    EXPECT_EQ(table.GetCell(300), static_cast<qint16>(70000));
}

TEST(TableCells, IndicesOutsideTheTableAreIgnored)
{
    Table table;
    table.Init(nullptr, "Tab1", 0xFFFF0000, {}, {}, {});
    // The table has 392 cells, so 392 is the first index past the end and 391, tested below, is
    // the last valid one. Reading outside gives 0, and writing there changes nothing even when it
    // asks for a learned mark.
    for (int index : {-1, 392, 100000}) {
        SCOPED_TRACE(index);
        table.SetCell(index, 5, 0, 1);
        EXPECT_EQ(table.GetCell(index), 0);
    }
    table.SetCell(391, 5, 0, 1);
    EXPECT_EQ(table.GetCell(391), 5);
    EXPECT_EQ(table.LearnedMask[391], 255);
}

TEST(TableCells, InitLoadsTheStandardPresetAndDefaults)
{
    Table table;
    table.Init(nullptr, "Tab1", 0xFFFF0000, {}, {}, {});
    EXPECT_EQ(join(table.TpsParams), "0 1000 0 250 1000 0 900 150 899 900 900 20 224 0 850 1023 0");
    const int defaults[] = {4, 5, 128, 64, 128, 0, 128, 255};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(table.GetCell(256 + i), defaults[i]) << i;
    EXPECT_EQ(table.SecondMask.size(), 17u);
    EXPECT_EQ(table.TrainedValues.size(), 256u);
    EXPECT_EQ(table.TrainedMask.size(), 256u);
    EXPECT_TRUE(table.TrainedShown);
}

TEST(TablePresets, MineRestoresTheSavedSet)
{
    Table table;
    table.LoadPresetBmw3Pin();
    table.CopyTpsParamsToSaved();
    table.LoadPresetFiatStilo();
    // Shows that the preset really replaced the set, so the restored values can only come from the
    // saved copy.
    EXPECT_EQ(table.TpsParams[0], 922);
    table.RestoreTpsParamsFromSaved();
    EXPECT_EQ(join(table.TpsParams), "162 860 0 875 860 0 1 0 899 900 1 0 0 0 850 1023 0");
}

TEST_F(SettingBoxesFixture, DefaultsShowAndComeBackUnchanged)
{
    const double shown[] = {100, 0, 100, 4, 5, 0, 50, 255};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(boxes[i]->value(), shown[i]) << i;
    for (int cell = 256; cell < 264; ++cell)
        table.SetCell(cell, 1);
    table.ControlsToParameters();
    const int values[] = {4, 5, 128, 64, 128, 0, 128, 255};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(table.GetCell(256 + i), values[i]) << i;
}

TEST_F(SettingBoxesFixture, BoxTextsGoBackThroughTheConversions)
{
    boxes[5]->setValue(99);    // enrichment
    boxes[1]->setValue(-5.6);  // TPS smoothing
    boxes[7]->setValue(17);    // TPS threshold is never read back
    table.ControlsToParameters();
    // The boxes are not in cell order: box 5 belongs to cell 258 and box 1 to cell 261. Enrichment
    // 0 stands for 128 and 99 gives 255, while smoothing is stored in tenths, so -5.6 becomes -56.
    EXPECT_EQ(table.GetCell(258), 255);
    EXPECT_EQ(table.GetCell(261), -56);
    EXPECT_EQ(table.GetCell(263), 255);
}

TEST_F(SettingBoxesFixture, UndoAndRedoOfOneToOneBringTheBoxesBackWithTheirCells)
{
    // The last value stays at 255 because ControlsToParameters stores 255 there whatever the box
    // shows, and another number would not survive the trip.
    const std::array<int, 8> own = {10, 20, 192, 128, 64, 15, 32, 255};
    const std::array<int, 8> defaults = {4, 5, 128, 64, 128, 0, 128, 255};
    for (int i = 0; i < 8; ++i)
        table.SetCell(256 + i, own[i]);
    table.ParametersToControls();  // as a load shows them
    const auto cells = [this] {
        std::array<int, 8> values{};
        for (int i = 0; i < 8; ++i)
            values[i] = table.GetCell(256 + i);
        return values;
    };
    // What the next "fiut" or .tab save takes: the cells as the boxes give them back.
    const auto fromBoxes = [&] {
        table.ControlsToParameters();
        return cells();
    };

    table.OneToOne();
    EXPECT_EQ(fromBoxes(), defaults);
    table.Undo();
    // The cells are compared before fromBoxes, which overwrites them and would hide a wrong undo.
    // The later Redo also relies on ControlsToParameters recording no history step, as a new edit
    // would drop what can be redone.
    EXPECT_EQ(cells(), own);
    EXPECT_EQ(fromBoxes(), own) << "the boxes came back with their cells";
    table.Redo();
    EXPECT_EQ(fromBoxes(), defaults);
    table.Undo();
    EXPECT_EQ(fromBoxes(), own);
}

TEST(TableChart, InitAddsTheFourSeriesAndTheirHiddenSelectors)
{
    QCustomPlot chart;
    chart.resize(600, 400);
    Table table;
    table.Init(&chart, "Tab1", 0xFFFF0000, {}, {}, {});
    ASSERT_EQ(chart.graphCount(), 4);
    const char* names[] = {"Tab1", "IATCorr", "ECTCorr", "Trained"};
    const bool shown[] = {true, false, false, true};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(chart.graph(i)->name(), names[i]);
        EXPECT_EQ(chart.graph(i)->visible(), shown[i]) << i;
    }
    EXPECT_EQ(chart.graph(0)->pen().color().rgba(), 0xFFFF0000);
    ASSERT_EQ(table.LegendButtons.size(), 5u);
    const char* texts[] = {"Tab1", "IATCorr", "ECTCorr", "Trained", "Interpolate"};
    for (int i = 0; i < 5; ++i) {
        QToolButton* b = table.LegendButtons[i];
        EXPECT_EQ(b->text(), texts[i]);
        EXPECT_EQ(b->y(), 8 + 33 * i);
        EXPECT_EQ(b->x(), 600 - 78);
        // Checked means chosen for editing, not visible: "Trained" is drawn from the start, yet
        // its button is unchecked. The fifth button, "Interpolate", has no series of its own.
        EXPECT_EQ(b->isChecked(), i == 0) << i;
        EXPECT_TRUE(b->isHidden());
    }
    EXPECT_EQ(chart.xAxis->label(), QString::fromUtf8("Датчик/Sensor"));
    EXPECT_EQ(chart.yAxis->label(), QString::fromUtf8("Выход конв."));
}
