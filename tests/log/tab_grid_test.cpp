/*
 * Drives TabGrid against real QTableWidget objects and reads the results back from the table's
 * items, geometry and painted pixels. Attach ties a grid to a table and sizes its cells; Fill,
 * FillAll and SetBlock then write cell texts, and Block collects them into an O2GridBlock. Column
 * 0 holds the row labels, the last row holds the column labels, and the cell where they meet stays
 * empty.
 */
#include "log/widgets/tab_grid.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <iterator>
#include <QTableWidget>

namespace {

// Takes the column first, while QTableWidget::item() wants the row first. A cell without an item
// reads as an empty string, so a check against QString() accepts both an absent item and a blank
// one.
QString text(const QTableWidget& g, int column, int row)
{
    const QTableWidgetItem* item = g.item(row, column);
    return item ? item->text() : QString();
}

// The window's grid: 393 × 217, 15 columns, 100 rows.
class TabGridTest : public ::testing::Test {
protected:
    // QTableWidget takes rows before columns: 100 rows, 15 columns.
    TabGridTest() : table(100, 15)
    {
        table.setObjectName(QStringLiteral("StringGrid2"));
        table.resize(393, 217);
        grid.Attach(&table);
    }
    // Declared before the grid that points at it, so the table is built first and destroyed last.
    QTableWidget table;
    TabGrid grid;
};

// The window's grid is too small for 100 rows: they keep a readable height and the grid keeps its
// height and scrolls; every column stays in view.
TEST_F(TabGridTest, AttachKeepsCellsReadableAndTheGridScrolls)
{
    EXPECT_EQ(grid.Grid, &table);
    const QFont data = TabGrid::cellFont(table.font(), TabGrid::CellKind::Data);
    EXPECT_GE(table.rowHeight(0), QFontMetrics(data).height());
    EXPECT_EQ(table.rowHeight(99), table.rowHeight(0));
    EXPECT_GE(table.columnWidth(14), QFontMetrics(data).horizontalAdvance(QStringLiteral("6496")));
    EXPECT_EQ(table.height(), 217);
    // Scroll bar ranges depend on the laid-out viewport, so the table is shown before they are
    // read.
    table.show();
    EXPECT_GT(table.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(table.horizontalScrollBar()->maximum(), 0);
    EXPECT_TRUE(table.horizontalHeader()->isHidden());
}

// A grid large enough for its rows is sized to them, as before.
TEST(TabGridCells, AGridWithRoomSharesItOut)
{
    QTableWidget table(3, 3);
    table.resize(400, 300);
    TabGrid grid;
    grid.Attach(&table);
    // Three rows share the 300 px height, 100 each. The columns also come out at 100 and not at
    // 400 / 3 = 133, so the table shrinks to 300 px wide.
    EXPECT_EQ(table.rowHeight(0), 100);
    EXPECT_EQ(table.columnWidth(0), 100);
    EXPECT_EQ(table.size(), QSize(300, 300));
}

TEST_F(TabGridTest, FillWritesDataAndLabelsButNotTheCorner)
{
    // Data cells get 25. Row labels count down from 100, so row 98 shows 100 - 98 = 2. Column
    // labels climb in whole steps of 6500 / 14 = 464, so column 14 shows 14 * 464 = 6496 and not
    // 6500.
    grid.Fill(25, 6500, 100);
    EXPECT_EQ(text(table, 0, 0), QStringLiteral("100"));
    EXPECT_EQ(text(table, 0, 98), QStringLiteral("2"));
    EXPECT_EQ(text(table, 1, 99), QStringLiteral("464"));
    EXPECT_EQ(text(table, 14, 99), QStringLiteral("6496"));
    EXPECT_EQ(text(table, 5, 50), QStringLiteral("25"));
    EXPECT_EQ(text(table, 0, 99), QString());

    // FillAll replaces the data cells alone; the labels written by Fill must survive it.
    grid.FillAll(147);
    EXPECT_EQ(text(table, 1, 0), QStringLiteral("147"));
    EXPECT_EQ(text(table, 14, 98), QStringLiteral("147"));
    EXPECT_EQ(text(table, 0, 0), QStringLiteral("100"));
    EXPECT_EQ(text(table, 1, 99), QStringLiteral("464"));
}

TEST_F(TabGridTest, BlockMatchesTheStartUpFill)
{
    grid.Fill(25, 6500, 100);
    grid.TpsMax = 255;
    // The expected block is built without a table, so the comparison covers the whole path from
    // cell texts back to numbers.
    O2GridBlock expected = O2GridBlock::filled(25, 6500, 100);
    expected.TpsMax = 255;
    EXPECT_EQ(grid.Block(), expected);
}

TEST_F(TabGridTest, CellTextsAreStoredByTheirLeadingNumberAndShownUnchanged)
{
    struct Case {
        const char* text;
        const char* readBack;
    };
    // Cells are stored as unsigned 16-bit numbers: -1 wraps to 65535 and 70000 to 70000 - 65536 =
    // 4464. Reading stops at the first character that is no digit, so "12 5" gives 12, while a
    // leading space, letters or an empty text give 0.
    const Case cases[] = {{"12 5", "12"}, {"-1", "65535"}, {"70000", "4464"}, {"", "0"}, {" 25", "0"}, {"abc", "0"}};
    grid.Fill(25, 6500, 100);
    for (int i = 0; i < int(std::size(cases)); ++i)
        table.setItem(3, 1 + i, new QTableWidgetItem(QString::fromLatin1(cases[i].text)));
    table.setItem(99, 0, new QTableWidgetItem(QStringLiteral("corner")));
    // Values below 0 and above 255 show that the throttle limits pass through the block unclamped.
    grid.TpsMin = -4;
    grid.TpsMax = 300;

    const O2GridBlock block = grid.Block();
    for (int i = 0; i < int(std::size(cases)); ++i)  // saving changes no shown text
        EXPECT_EQ(text(table, 1 + i, 3), QString::fromLatin1(cases[i].text));

    // A second table that was never filled: what it shows can have come only from the block.
    QTableWidget other(100, 15);
    TabGrid back;
    back.Attach(&other);
    back.SetBlock(block);
    EXPECT_EQ(back.TpsMin, -4);
    EXPECT_EQ(back.TpsMax, 300);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].text);
        EXPECT_EQ(text(other, 1 + i, 3), QString::fromLatin1(cases[i].readBack));
    }
    EXPECT_EQ(text(other, 0, 99), QString());  // the corner is not stored
    EXPECT_EQ(text(other, 14, 99), QStringLiteral("6496"));
}

TEST(TabGridCells, KindsByPosition)
{
    using K = TabGrid::CellKind;
    struct Case {
        int column, row;
        K kind;
    };
    // Covers both ends of each region. With 100 rows, row 99 is the label row, and its column 0 is
    // the corner rather than a row label.
    const Case cases[] = {{0, 0, K::RowLabel}, {0, 98, K::RowLabel}, {0, 99, K::Corner},
                          {1, 99, K::ColumnLabel}, {14, 99, K::ColumnLabel}, {1, 0, K::Data}, {14, 98, K::Data}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.column << "," << c.row);
        EXPECT_EQ(TabGrid::cellKind(c.column, c.row, 100), c.kind);
    }
}

TEST(TabGridCells, LabelsArePaintedOnTheirColours)
{
    QTableWidget table(3, 3);
    table.resize(400, 300);
    TabGrid grid;
    grid.Attach(&table);
    const QImage image = table.viewport()->grab().toImage();
    // Samples three pixels inside the cell, clear of the grid lines at its edges.
    auto at = [&](int column, int row) {
        return image.pixelColor(table.columnViewportPosition(column) + 3, table.rowViewportPosition(row) + 3);
    };
    const QColor rowLabel = at(0, 0);
    // Row 2 is the last of three, hence the column label row.
    const QColor columnLabel = at(1, 2);
    const QColor data = at(1, 1);
    // Colour channels are compared with each other, not with exact values, so a change of shade
    // within the same hue still passes.
    EXPECT_GT(rowLabel.red(), rowLabel.green());    // purple
    EXPECT_GT(rowLabel.blue(), rowLabel.green());
    EXPECT_GT(columnLabel.blue(), columnLabel.red());  // cornflower blue
    EXPECT_NE(data, rowLabel);
    EXPECT_NE(data, columnLabel);
}

}  // namespace
