#pragma once
// The O2 reference grid: TPS bounds and the grid control whose cells config.cfg keeps. The
// grid's first column holds the row labels, its last row the column labels; the corner
// between them is neither filled nor stored.
#include "log/o2_grid_block.h"

#include <QFont>
#include <QtGlobal>

class QTableWidget;

struct TabGrid {
    enum class CellKind { RowLabel, ColumnLabel, Corner, Data };

    qint32 TpsMin = 0;
    qint32 TpsMax = 0;
    QTableWidget* Grid = nullptr;

    // Stores the grid control, sizes its rows and columns to fit it (readable at the least; the
    // grid then scrolls), and sets up its drawing.
    void Attach(QTableWidget* grid);
    // Writes `value` into every data cell, the row labels (counting down from rowMax) into the
    // first column and the column labels (counting up to colMax) into the last row.
    void Fill(qint32 value, qint32 colMax, qint32 rowMax);
    // Writes `value` into every data cell; labels and corner stay.
    void FillAll(qint32 value);

    // The bounds and the cells as config.cfg stores them, and back (the corner keeps its text).
    O2GridBlock Block() const;
    void SetBlock(const O2GridBlock& block);

    static CellKind cellKind(int column, int row, int rowCount);
    // The font a cell of that kind is drawn in, from the grid's font.
    static QFont cellFont(QFont font, CellKind kind);
    // The least row height and column width at which every cell's number can be read.
    static int readableRowHeight(const QFont& font);
    static int readableColumnWidth(const QFont& font);
};
