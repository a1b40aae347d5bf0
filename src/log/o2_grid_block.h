#pragma once
// The O2 reference grid as config.cfg stores it: the two TPS bounds, then one big-endian
// word per cell, row by row from the top and left to right, leaving out the bottom-left
// corner. The first column holds the row labels, the last row the column labels.
#include "platform/state_stream.h"

#include <QString>
#include <QtGlobal>
#include <vector>

struct O2GridBlock {
    static constexpr int kColumns = 15;
    static constexpr int kRows = 100;

    O2GridBlock(int columns = kColumns, int rows = kRows);

    // The start-up grid: every data cell `value`, row labels counting down from rowMax,
    // column labels counting up to colMax, both in whole steps.
    static O2GridBlock filled(qint32 value, qint32 colMax, qint32 rowMax, int columns = kColumns,
                              int rows = kRows);

    // Position of cell (column, row) in Words; -1 for the corner, which is not stored.
    qsizetype wordIndex(int column, int row) const;
    quint16 word(int column, int row) const { return Words[wordIndex(column, row)]; }
    void setWord(int column, int row, quint16 value) { Words[wordIndex(column, row)] = value; }
    bool operator==(const O2GridBlock&) const = default;

    void SaveToStream(StateWriter& stream) const;
    // Reads Columns × Rows − 1 words; on a short stream nothing of this block changes.
    void LoadFromStream(StateReader& stream);

    qint32 TpsMin = 0;
    qint32 TpsMax = 0;
    int Columns;
    int Rows;
    std::vector<quint16> Words;
};

// The word a cell's text is stored as: the text up to a blank among its first four
// characters ("12 5" → 12), empty as 0, then its leading integer (TextToInt), low 16 bits.
quint16 gridCellWord(const QString& text);
// The text a stored word comes back as: unsigned decimal.
QString gridCellText(quint16 word);
// Labels written by the fill: row r of `rows`, column c of `columns` (integer steps).
qint32 gridRowLabel(int row, qint32 rowMax, int rows);
qint32 gridColumnLabel(int column, qint32 colMax, int columns);
