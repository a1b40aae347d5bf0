/*
 * Shows a table of numbers with labels in its first column and last row, and turns it into the
 * stored block and back. Attach must run first: it keeps the grid pointer that the fill and block
 * methods use untested, sizes the cells and installs the delegate that paints them. The delegate
 * asks cellKind what a cell is from its position alone, and font and colour follow from that. The
 * values live only as cell texts, which Block parses and SetBlock rewrites.
 */
#include "log/widgets/tab_grid.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <cmath>

namespace {

QString cellText(const QTableWidget* grid, int column, int row)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

// Takes the column before the row, the reverse of QTableWidget's own order. A new item passes to
// the table, which deletes it.
void setCellText(QTableWidget* grid, int column, int row, const QString& text)
{
    if (QTableWidgetItem* item = grid->item(row, column))
        item->setText(text);
    else
        grid->setItem(row, column, new QTableWidgetItem(text));
}

// Labels on a half-transparent colour, data cells as plain black numbers, all centred.
class GridCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Replaces the base class's drawing entirely, so selection shows only where it is painted
    // here, on data cells. The painter is shared between cells, hence the save and restore.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto kind = TabGrid::cellKind(index.column(), index.row(), index.model()->rowCount());
        painter->save();
        const QFont font = TabGrid::cellFont(option.font, kind);
        QColor textColour(0xFF000000u);
        QColor fill;
        switch (kind) {
        case TabGrid::CellKind::RowLabel:
            fill = QColor::fromRgba(0xFF960BC2u);
            break;
        case TabGrid::CellKind::ColumnLabel:
            fill = QColor::fromRgba(0xFF6495EDu);
            break;
        case TabGrid::CellKind::Corner:
            fill = QColor::fromRgba(0xFF808080u);
            textColour = fill;
            break;
        case TabGrid::CellKind::Data:
            if (option.state & QStyle::State_Selected)
                painter->fillRect(option.rect, option.palette.highlight());
            break;
        }
        if (fill.isValid()) {
            painter->setOpacity(0.5);
            painter->fillRect(option.rect, fill);
            // Only the fill is blended; the text needs full opacity again.
            painter->setOpacity(1.0);
        }
        painter->setFont(font);
        painter->setPen(textColour);
        painter->drawText(option.rect, Qt::AlignCenter | Qt::TextSingleLine, index.data().toString());
        painter->restore();
    }
};

}  // namespace

int TabGrid::readableRowHeight(const QFont& font)
{
    return QFontMetrics(cellFont(font, CellKind::Data)).height() + 6;
}

int TabGrid::readableColumnWidth(const QFont& font)
{
    // The widest label the start-up writes, and a four-digit value.
    return qMax(QFontMetrics(cellFont(font, CellKind::ColumnLabel)).horizontalAdvance(QStringLiteral("6496")),
                QFontMetrics(cellFont(font, CellKind::Data)).horizontalAdvance(QStringLiteral("0000")))
           + 6;
}

QFont TabGrid::cellFont(QFont font, CellKind kind)
{
    switch (kind) {
    case CellKind::RowLabel:
    case CellKind::ColumnLabel:
        font.setPixelSize(10);
        break;
    case CellKind::Data:
        font.setPixelSize(12);
        break;
    case CellKind::Corner:
        break;
    }
    return font;
}

// With 17 rows, row 16 holds the column labels and, in column 0, the corner; column 0 of rows 0 to
// 15 holds the row labels.
TabGrid::CellKind TabGrid::cellKind(int column, int row, int rowCount)
{
    const bool lastRow = row == rowCount - 1;
    if (column == 0)
        return lastRow ? CellKind::Corner : CellKind::RowLabel;
    return lastRow ? CellKind::ColumnLabel : CellKind::Data;
}

void TabGrid::Attach(QTableWidget* grid)
{
    Grid = grid;
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    const int rows = grid->rowCount();
    const int columns = grid->columnCount();
    // The grid's share of its size, but never so small that a cell's number cannot be read:
    // then the rows keep a readable height and the grid scrolls.
    const int rowHeight =
        qMax(static_cast<int>(std::trunc(double(grid->height()) / rows)), readableRowHeight(grid->font()));
    // Dividing by one column more than there are leaves spare width: 340 for 16 columns gives 20
    // each, 320 together, unless the readable width is larger.
    const int columnWidth =
        qMax(static_cast<int>(std::trunc(double(grid->width()) / (columns + 1))), readableColumnWidth(grid->font()));
    // The share is rounded down, so this fails only when the readable height won. With 17 rows, a
    // height of 400 gives 23 each and the grid shrinks to 391; a height of 300 gives 17, and if 21
    // is needed the rows take 357 and scroll.
    if (rowHeight * rows <= grid->height()) {
        grid->resize(columnWidth * columns, rowHeight * rows);
    } else {
        // The frame and the vertical scroll bar take their room beside the cells, not from them.
        const int width = columnWidth * columns + 2 * grid->frameWidth() + grid->verticalScrollBar()->sizeHint().width();
        grid->setMinimumWidth(width);
        grid->resize(width, grid->height());
    }
    // The default minimum comes from the style and could exceed the sizes computed here.
    for (QHeaderView* header : {grid->horizontalHeader(), grid->verticalHeader()})
        header->setMinimumSectionSize(0);
    grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    for (int r = 0; r < rows; ++r)
        grid->setRowHeight(r, rowHeight);
    for (int c = 0; c < columns; ++c)
        grid->setColumnWidth(c, columnWidth);
    // The table does not own its delegate; the parent given here deletes it.
    grid->setItemDelegate(new GridCellDelegate(grid));
}

void TabGrid::Fill(qint32 value, qint32 colMax, qint32 rowMax)
{
    const int rows = Grid->rowCount();
    const int columns = Grid->columnCount();
    FillAll(value);
    for (int r = 0; r < rows - 1; ++r)
        setCellText(Grid, 0, r, QString::number(gridRowLabel(r, rowMax, rows)));
    for (int c = 1; c < columns; ++c)
        setCellText(Grid, c, rows - 1, QString::number(gridColumnLabel(c, colMax, columns)));
}

void TabGrid::FillAll(qint32 value)
{
    const QString text = QString::number(value);
    for (int r = 0; r < Grid->rowCount() - 1; ++r)
        for (int c = 1; c < Grid->columnCount(); ++c)
            setCellText(Grid, c, r, text);
}

// A negative wordIndex marks a cell with no word in the block; both directions skip it.
O2GridBlock TabGrid::Block() const
{
    O2GridBlock block(Grid->columnCount(), Grid->rowCount());
    block.TpsMin = TpsMin;
    block.TpsMax = TpsMax;
    for (int r = 0; r < block.Rows; ++r)
        for (int c = 0; c < block.Columns; ++c)
            if (block.wordIndex(c, r) >= 0)
                block.setWord(c, r, gridCellWord(cellText(Grid, c, r)));
    return block;
}

// The loops follow the block's size, not the grid's, so the two must match.
void TabGrid::SetBlock(const O2GridBlock& block)
{
    TpsMin = block.TpsMin;
    TpsMax = block.TpsMax;
    for (int r = 0; r < block.Rows; ++r)
        for (int c = 0; c < block.Columns; ++c)
            if (block.wordIndex(c, r) >= 0)
                setCellText(Grid, c, r, gridCellText(block.word(c, r)));
}
