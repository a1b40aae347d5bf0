#pragma once
// The O2 reference grid: TPS bounds and the grid control whose cells config.cfg keeps.
#include <QtGlobal>

class QTableWidget;

struct TabGrid {
    qint32 TpsMin = 0;
    qint32 TpsMax = 0;
    QTableWidget* Grid = nullptr;

    // Stores the grid control and sets up its drawing.
    void Attach(QTableWidget* grid);
    // Writes `cellValue` into every data cell and the axis labels into the first column and
    // the last row.
    void Fill(int cellValue, int topRowLabel, int rightColumnLabel);
};
