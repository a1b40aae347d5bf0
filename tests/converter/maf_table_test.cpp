/*
 * Exercises the edits of the MAF table on snapshots: interpolation between learned cells, stepped
 * corrections, points set from the chart, and the clearing of marks. The calls change a
 * TableSnapshot in place, where a value, its marks and its trained value sit in separate arrays
 * and must stay in step. Edits such as applyCorrection mark the cells they touch as learned, and
 * interpolate then takes the marked cells as its anchors. The tests build a table filled with a
 * sentinel, make one or more edits, and look at the changed cells as well as at the neighbours
 * that must stay as they were.
 */
#include "converter/maf_table.h"

#include <gtest/gtest.h>
#include <climits>
#include <map>
#include <vector>

using maf::EditSeries;
using maf::TableSnapshot;

namespace {

// The sentinel lies inside 0..255, so clamping leaves it alone, and a cell that still holds it was
// not written or was given the table value on purpose.
constexpr qint16 kUntouched = 77;

// A table as Init sizes it, every value kUntouched, no marks.
TableSnapshot blankTable()
{
    TableSnapshot t;
    t.Values.fill(kUntouched);
    // LearnedMask covers the whole value array with its settings and correction blocks, while the
    // trained arrays cover only the 256 table cells. TrainedValues start at 0, which counts as not
    // trained.
    t.LearnedMask.assign(maf::kValueCount, 0);
    t.SecondMask.assign(17, 0);
    t.TrainedMask.assign(maf::kCellCount, 0);
    t.TrainedValues.assign(maf::kCellCount, 0);
    return t;
}

TableSnapshot withAnchors(const std::map<int, qint16>& anchors)
{
    TableSnapshot t = blankTable();
    for (const auto& [cell, value] : anchors) {
        // The value alone does not make an anchor: interpolate goes by the learned mark.
        t.Values[cell] = value;
        t.LearnedMask[cell] = maf::kMarked;
    }
    return t;
}

// Cells 1..255 all `value`; cell 0 untouched.
std::map<int, qint16> everyCellFrom1(qint16 value)
{
    std::map<int, qint16> cells{{0, kUntouched}};
    for (int c = 1; c < maf::kCellCount; ++c)
        cells[c] = value;
    return cells;
}

// Mode 0 fills only between anchors, and mode 1 also extends past them. Which side is extended
// depends on where the edited cell lies relative to the anchors. Cells missing from `expected` are
// not compared.
struct InterpolationCase {
    const char* name;
    std::map<int, qint16> anchors;
    qint32 mode;
    qint32 edited;
    std::map<int, qint16> expected;  // cell -> value after the interpolation
};

}  // namespace

TEST(MafInterpolation, FillsBetweenExtendsAndLeavesTheRest)
{
    std::map<int, qint16> line10to20;  // 10 = 20 ... 19 = 38, 20 stays 40
    for (int c = 10; c <= 20; ++c)
        line10to20[c] = static_cast<qint16>(2 * c);
    std::map<int, qint16> lineDownTo0;  // extension backwards: 10 = 20 down to 0 = 0
    for (int c = 0; c <= 10; ++c)
        lineDownTo0[c] = static_cast<qint16>(2 * c);

    // Anchors 10 = 20 and 20 = 40 give a slope of 2. Edited at 20, the line runs on upwards: 127 =
    // 254, and 128 would be 256 and is held at 255. Edited at 5, before the first anchor, it runs
    // down to 0, and edited at 19 it is not extended. A single anchor 100 = 50 gives the slope
    // 0.5, where halves go to even: 1 = 0.5 becomes 0, 3 = 1.5 becomes 2, and 5 = 2.5 becomes 2.
    // Table cells are clamped, but the IAT and ECT blocks keep negative values.
    const InterpolationCase cases[] = {
        {"between two anchors", {{10, 20}, {20, 40}}, 0, 20, line10to20},
        {"outside the anchors untouched", {{10, 20}, {20, 40}}, 0, 20, {{0, kUntouched}, {9, kUntouched}, {21, kUntouched}, {255, kUntouched}}},
        {"extended forward up to 255", {{10, 20}, {20, 40}}, 1, 20, {{20, 40}, {21, 42}, {127, 254}, {128, 255}, {255, 255}}},
        {"edited before the last anchor: not extended", {{10, 20}, {20, 40}}, 1, 19, {{21, kUntouched}}},
        {"extended backwards to 0", {{10, 20}, {20, 40}}, 1, 5, lineDownTo0},
        {"edited cell 0: not extended backwards", {{10, 20}, {20, 40}}, 1, 0, {{9, kUntouched}, {0, kUntouched}}},
        // The slope is a double and each value is computed in extended precision: in plain double
        // 0.1 × 5 and 5/6 × 3 are exact halves and would round down.
        {"extended precision, slope 0.1", {{20, 0}, {30, 1}}, 0, 30, {{24, 0}, {25, 1}, {26, 1}, {29, 1}}},
        {"extended precision, slope 5/6", {{100, 0}, {106, 5}}, 0, 106, {{101, 1}, {102, 2}, {103, 3}, {104, 3}, {105, 4}}},
        {"one anchor: the line through the origin",
         {{100, 50}}, 1, 7, {{0, kUntouched}, {1, 0}, {3, 2}, {5, 2}, {100, 50}, {101, 50}, {102, 51}, {255, 128}}},
        {"one anchor without extension changes nothing", {{100, 50}}, 0, 100, {{1, kUntouched}, {255, kUntouched}}},
        {"one anchor at cell 0 gives no line", {{0, 50}}, 1, 0, {{0, 50}, {1, kUntouched}, {255, kUntouched}}},
        {"a learned cell 255 is never extended beyond", {{250, 100}, {255, 110}}, 1, 255, {{252, 104}, {254, 108}, {255, 110}}},
        {"clamped below 0", {{10, 5}, {20, 0}}, 1, 20, {{21, 0}, {30, 0}, {255, 0}}},
        {"one negative anchor clamps instead of wrapping", {{1, -300}}, 1, 1, {{2, 0}, {255, 0}}},
        // The anchor is taken within 0..255 once: the line runs through the origin and 0 (or 255).
        {"one negative anchor gives no ramp", {{16, -10}}, 1, 16, everyCellFrom1(0)},
        {"one anchor above 255: the line through 255", {{100, 300}}, 1, 100,
         {{0, kUntouched}, {1, 3}, {50, 128}, {99, 252}, {100, 255}, {101, 255}, {255, 255}}},
        {"one huge anchor clamps to 255", {{1, 30000}}, 1, 1, {{1, 255}, {2, 255}, {255, 255}}},
        {"IAT block, not clamped", {{264, -5}, {268, 7}}, 1, 268, {{265, -2}, {266, 1}, {267, 4}, {268, 7}, {269, kUntouched}, {263, kUntouched}}},
        {"ECT block", {{330, 30}, {334, -30}}, 1, 334, {{331, 15}, {332, 0}, {333, -15}, {335, kUntouched}}},
    };
    for (const InterpolationCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh table, since interpolate writes into the one it is given.
        TableSnapshot t = withAnchors(c.anchors);
        maf::interpolate(t, c.mode, c.edited);
        for (const auto& [cell, value] : c.expected)
            EXPECT_EQ(t.Values[cell], value) << "cell " << cell;
    }
}

TEST(MafInterpolation, TrainedValuesFollowTheTableAndFillBetweenTrainedMarks)
{
    // A cell counts as trained when its trained value is not zero; the trained mark alone only
    // bounds a stretch. Each pair of marks below shows one combination of trained and untrained
    // ends.
    TableSnapshot t = withAnchors({{10, 20}, {20, 40}});
    // Cells 10 and 20 trained: the cells between follow the new table.
    t.TrainedMask[10] = t.TrainedMask[20] = maf::kMarked;
    t.TrainedValues[10] = 5;
    t.TrainedValues[20] = 6;
    // Cells 30 and 40 marked but neither trained: the cells between are cleared.
    t.TrainedMask[30] = t.TrainedMask[40] = maf::kMarked;
    t.TrainedValues[35] = 9;
    // Cell 50 trained, 60 not: the cells between keep theirs.
    t.TrainedMask[50] = t.TrainedMask[60] = maf::kMarked;
    t.TrainedValues[50] = 3;
    t.TrainedValues[55] = 4;
    maf::interpolate(t, 0, 20);

    EXPECT_EQ(t.TrainedValues[10], 20);
    EXPECT_EQ(t.TrainedValues[15], 30);
    EXPECT_EQ(t.TrainedValues[20], 40);
    EXPECT_EQ(t.TrainedValues[35], 0);
    EXPECT_EQ(t.TrainedValues[50], kUntouched);  // trained: takes the table value
    // Cell 55 held 4 and was trained, so it takes the table value as well. Cell 56 held 0 and
    // stays 0, because the stretch between 50 and 60 is neither filled nor cleared.
    EXPECT_EQ(t.TrainedValues[55], kUntouched);
    EXPECT_EQ(t.TrainedValues[56], 0);
}

TEST(MafCorrections, MiddleCellRoundsHalvesToEven)
{
    // 10 and 15 meet at 12.5 and give 12, while 10 and 13 meet at 11.5 and also give 12. The
    // INT_MAX pair needs a sum wider than 32 bits.
    const struct {
        qint32 from, to, middle;
    } cases[] = {{10, 15, 12}, {10, 13, 12}, {10, 11, 10}, {0, 255, 128}, {7, 7, 7}, {INT_MAX, INT_MAX, INT_MAX}};
    for (const auto& c : cases)
        EXPECT_EQ(maf::middleCell(c.from, c.to), c.middle) << c.from << ".." << c.to;
}

TEST(MafCorrections, ModesStepMarkAndCopy)
{
    {
        SCOPED_TRACE("mode 1: the middle cell, its neighbours' marks cleared");
        TableSnapshot t = blankTable();
        t.LearnedMask[11] = t.LearnedMask[13] = maf::kMarked;
        // The middle of 10..15 is 12.5, rounded to the even 12, and the returned cell is the one
        // that was stepped. Clearing the marks at 11 and 13 keeps them from acting as anchors
        // right beside the new one in a later interpolation.
        EXPECT_EQ(maf::applyCorrection(t, 5, 10, 15, 1), 12);
        EXPECT_EQ(t.Values[12], kUntouched + 5);
        EXPECT_EQ(t.TrainedValues[12], kUntouched + 5);
        EXPECT_EQ(t.LearnedMask[11], 0);
        EXPECT_EQ(t.LearnedMask[12], maf::kMarked);
        EXPECT_EQ(t.LearnedMask[13], 0);
        EXPECT_EQ(t.TrainedMask[12], 0);  // only mode 0 sets trained marks
    }
    {
        SCOPED_TRACE("mode 1 at the ends clears no neighbour");
        TableSnapshot t = blankTable();
        t.LearnedMask[1] = t.LearnedMask[254] = maf::kMarked;
        // Cells 0 and 255 have a neighbour on one side only, and even that one keeps its mark.
        maf::applyCorrection(t, 1, 0, 0, 1);
        maf::applyCorrection(t, 1, 255, 255, 1);
        EXPECT_EQ(t.LearnedMask[1], maf::kMarked);
        EXPECT_EQ(t.LearnedMask[254], maf::kMarked);
    }
    {
        SCOPED_TRACE("mode 0: each cell of the range, clamped to 0..255");
        TableSnapshot t = blankTable();
        t.Values[20] = 250;
        // The result is the upper end of the range. 250 + 10 is held at 255, and the trained value
        // takes the clamped number and not the raw sum.
        EXPECT_EQ(maf::applyCorrection(t, 10, 20, 22, 0), 22);
        EXPECT_EQ(t.Values[20], 255);
        EXPECT_EQ(t.Values[21], kUntouched + 10);
        EXPECT_EQ(t.TrainedValues[20], 255);
        EXPECT_EQ(t.TrainedMask[22], maf::kMarked);
        EXPECT_EQ(t.LearnedMask[22], maf::kMarked);
        EXPECT_EQ(t.Values[23], kUntouched);
        maf::applyCorrection(t, -300, 21, 21, 0);
        EXPECT_EQ(t.Values[21], 0);  // never wraps
    }
    {
        SCOPED_TRACE("mode 0 with from after to changes nothing but still names the edited cell");
        TableSnapshot t = blankTable();
        // The full copy lets one comparison cover all values and marks, so a stray write anywhere
        // shows.
        const TableSnapshot before = t;
        EXPECT_EQ(maf::applyCorrection(t, 5, 15, 10, 0), 10);
        EXPECT_EQ(t, before);
    }
    {
        SCOPED_TRACE("mode 2: as mode 0 without trained values");
        TableSnapshot t = blankTable();
        maf::applyCorrection(t, 3, 40, 40, 2);
        EXPECT_EQ(t.Values[40], kUntouched + 3);
        // Zero is the starting value of the blank table, so mode 2 has left the trained value
        // alone.
        EXPECT_EQ(t.TrainedValues[40], 0);
        EXPECT_EQ(t.LearnedMask[40], maf::kMarked);
    }
    {
        SCOPED_TRACE("mode 3 copies the middle cell into cell 0, mode 4 into 254 and 255");
        TableSnapshot t = blankTable();
        t.Values[200] = 100;
        // The step comes before the copy: 100 + 2 gives 102 in cell 200, and that result goes to
        // both end cells with its trained value and mark.
        EXPECT_EQ(maf::applyCorrection(t, 2, 200, 200, 4), 200);
        for (int c : {254, 255}) {
            EXPECT_EQ(t.Values[c], 102) << c;
            EXPECT_EQ(t.TrainedValues[c], 102) << c;
            EXPECT_EQ(t.LearnedMask[c], maf::kMarked) << c;
        }
        // Works on the 102 left by the call above, so cell 0 receives 100.
        maf::applyCorrection(t, -2, 200, 200, 3);
        EXPECT_EQ(t.Values[0], 100);
        EXPECT_EQ(t.TrainedValues[0], 100);
        EXPECT_EQ(t.LearnedMask[0], maf::kMarked);
    }
    {
        SCOPED_TRACE("unknown modes and cells outside the table");
        TableSnapshot t = blankTable();
        const TableSnapshot before = t;
        EXPECT_FALSE(maf::applyCorrection(t, 5, 10, 15, 7).has_value());
        // Cell 350 exists in the value array but lies in the correction blocks, not in the table.
        // It is still returned as the edited cell, though nothing is written.
        EXPECT_EQ(maf::applyCorrection(t, 5, 300, 400, 1), 350);
        EXPECT_EQ(t, before);
        // Only the part of the range inside the table is stepped. Cell 256 is the first setting
        // and must not be touched by a table correction.
        maf::applyCorrection(t, 5, 250, 400, 0);
        EXPECT_EQ(t.Values[249], kUntouched);
        EXPECT_EQ(t.Values[255], kUntouched + 5);
        EXPECT_EQ(t.Values[256], kUntouched);
        EXPECT_EQ(t.LearnedMask[256], 0);
    }
}

TEST(MafCorrections, IatAndEctStepsStayWithinThirty)
{
    // The stored number is read as a signed low byte and written back as one: 251 is -5, a step of
    // -30 gives -35, which is held at -30 and stored as 226. A plain -5 is read the same way. The
    // extreme steps must not overflow before the limit applies.
    const struct {
        qint16 stored;
        qint32 step;
        qint16 result;
    } cases[] = {{251, -30, 226}, {5, 40, 30}, {-5, -30, 226}, {0, -1, 255}, {0, INT_MAX, 30}, {0, INT_MIN, 226}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " + " << c.step);
        TableSnapshot t = blankTable();
        t.Values[maf::kIatFirst + 2] = c.stored;
        // Four chart positions share one cell, rounded down: 9 / 4 is 2. The argument before the
        // position selects the block, 0 for IAT and 1 for ECT.
        maf::stepIatEctCorrection(t, c.step, 0, 9);  // position 9: the third cell of the block
        EXPECT_EQ(t.Values[maf::kIatFirst + 2], c.result);
    }
    TableSnapshot t = blankTable();
    t.Values[maf::kEctLast] = 4;
    // 255 / 4 rounds down to 63, the last cell of the block; rounding up would run past it.
    maf::stepIatEctCorrection(t, 3, 1, 255);
    EXPECT_EQ(t.Values[maf::kEctLast], 7);
    const TableSnapshot before = t;
    // Positions outside 0..255 are ignored and not moved to the nearest end.
    for (qint32 position : {-1, 256, INT_MIN})
        maf::stepIatEctCorrection(t, 3, 0, position);
    EXPECT_EQ(t, before);
}

TEST(MafChartEdits, PointsBySeries)
{
    // Both coordinates are cut, not rounded: x = 10.7 is cell 10, and 50 percent of 255 is 127.5
    // and becomes 127. Points off the chart are moved to its edge. For the correction series the
    // returned cell is the chart position, 10, although the value that changes is the third of its
    // block. A lowered correction is stored here as plain -29, not as a low byte.
    const struct {
        const char* name;
        EditSeries series;
        float x, y;
        int index;      // the value or trained value that changes
        qint32 value;
        qint32 cell;
    } cases[] = {
        {"table", EditSeries::Table, 10.7f, 50.0f, 10, 127, 10},
        {"table above the chart", EditSeries::Table, 300.0f, 120.0f, 255, 255, 255},
        {"table below the chart", EditSeries::Table, -3.0f, -4.0f, 0, 0, 0},
        {"IAT, highest", EditSeries::Iat, 10.0f, 50.0f, maf::kIatFirst + 2, 29, 10},
        {"IAT, lowest", EditSeries::Iat, 255.0f, -50.0f, maf::kIatLast, -29, 255},
        {"ECT scales by 256", EditSeries::Ect, 0.0f, maf::kCorrectionChartLimit, maf::kEctFirst, 30, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TableSnapshot t = blankTable();
        EXPECT_EQ(maf::setPoint(t, c.series, c.x, c.y), c.cell);
        EXPECT_EQ(t.Values[c.index], c.value);
        EXPECT_EQ(t.LearnedMask[c.index], maf::kMarked);
    }

    // A trained point has only two outcomes: below the table value it becomes 0, otherwise it
    // takes the table value. The table itself and its learned marks are left out of it.
    TableSnapshot t = blankTable();
    t.TrainedValues[40] = 9;
    maf::setPoint(t, EditSeries::Trained, 40, 30.0f);  // 76.5 < 77: below the table
    EXPECT_EQ(t.TrainedValues[40], 0);
    EXPECT_EQ(t.TrainedMask[40], maf::kMarked);
    maf::setPoint(t, EditSeries::Trained, 40, 30.2f);  // 77.01: the table value, not the height
    EXPECT_EQ(t.TrainedValues[40], kUntouched);
    EXPECT_EQ(t.Values[40], kUntouched);
    EXPECT_EQ(t.LearnedMask[40], 0);
}

TEST(MafChartEdits, ClearTrainedMarksAndOneToOne)
{
    // The 9 put into all three arrays shows which of them are cleared and where the range ends.
    // Both bounds belong to it.
    TableSnapshot t = blankTable();
    for (int c : {4, 5, 6, 7}) {
        t.TrainedValues[c] = t.LearnedMask[c] = t.TrainedMask[c] = 9;
    }
    maf::clearTrained(t, 5, 6);
    EXPECT_EQ(t.TrainedValues[4], 9);
    EXPECT_EQ(t.TrainedValues[5], 0);
    EXPECT_EQ(t.LearnedMask[6], 0);
    EXPECT_EQ(t.TrainedMask[6], 0);
    EXPECT_EQ(t.TrainedMask[7], 9);
    // A reversed range and ranges wholly outside the table must leave the 9s in cells 4 and 7.
    maf::clearTrained(t, 7, 4);  // nothing
    maf::clearTrained(t, -100, -1);
    maf::clearTrained(t, 256, 1000);
    EXPECT_EQ(t.TrainedValues[7], 9);
    EXPECT_EQ(t.Values[5], kUntouched);

    t.SecondMask[3] = 1;
    maf::clearMarks(t);
    // Counting the zeros against the size proves that each mask is cleared to its end and keeps
    // its length.
    for (const auto* marks : {&t.LearnedMask, &t.SecondMask, &t.TrainedMask})
        EXPECT_EQ(std::count(marks->begin(), marks->end(), 0), static_cast<long>(marks->size()));
    EXPECT_EQ(t.TrainedValues[7], 9);

    // Only the first 17 values become their own index here. The corrections are zeroed whatever
    // the count, and the settings just before them keep their values.
    maf::oneToOne(t, 17);
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(t.Values[i], i);
    EXPECT_EQ(t.Values[17], kUntouched);
    EXPECT_EQ(t.Values[263], kUntouched);
    for (int i = maf::kIatFirst; i <= maf::kEctLast; ++i)
        ASSERT_EQ(t.Values[i], 0) << i;
}

TEST(MafChartEdits, ShortMarkVectorsAreNeverWrittenPast)
{
    TableSnapshot t;  // as a table before Init: no marks at all
    maf::setPoint(t, EditSeries::Trained, 3, 50);
    // The values have their own fixed storage, so they are stepped even when there is no room for
    // a mark: cell 3 goes from 0 to 5. The trained point set before and the interpolation after
    // add nothing, as no mark could be stored.
    maf::applyCorrection(t, 5, 0, 255, 0);
    maf::clearTrained(t, 0, 255);
    maf::interpolate(t, 1, 5);
    EXPECT_TRUE(t.LearnedMask.empty());
    EXPECT_TRUE(t.TrainedValues.empty());
    EXPECT_EQ(t.Values[3], 5);
}
