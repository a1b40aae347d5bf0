/*
 * Holds the O2 reference grid as a flat run of words and converts between cell text and stored
 * words. Cells are reached through wordIndex, which closes the gap left by the missing corner, so
 * the order of Words is also their order in the stream.
 */
#include "log/o2_grid_block.h"

#include "platform/number_format.h"

O2GridBlock::O2GridBlock(int columns, int rows)
    : Columns(columns), Rows(rows), Words(static_cast<size_t>(columns * rows - 1), 0)
{
}

O2GridBlock O2GridBlock::filled(qint32 value, qint32 colMax, qint32 rowMax, int columns, int rows)
{
    O2GridBlock block(columns, rows);
    for (int r = 0; r < rows - 1; ++r) {
        block.setWord(0, r, static_cast<quint16>(gridRowLabel(r, rowMax, rows)));
        for (int c = 1; c < columns; ++c)
            block.setWord(c, r, static_cast<quint16>(value));
    }
    for (int c = 1; c < columns; ++c)
        block.setWord(c, rows - 1, static_cast<quint16>(gridColumnLabel(c, colMax, columns)));
    return block;
}

qsizetype O2GridBlock::wordIndex(int column, int row) const
{
    if (row < Rows - 1)
        return qsizetype(row) * Columns + column;
    // The missing corner moves the bottom row up by one word: in a 15 by 100 grid, cell (1, 99) is
    // word 1485 and (14, 99) is the last, 1498.
    return column == 0 ? -1 : qsizetype(row) * Columns + column - 1;
}

void O2GridBlock::SaveToStream(StateWriter& stream) const
{
    stream.WriteInt32LE(TpsMin);
    stream.WriteInt32LE(TpsMax);
    for (quint16 w : Words)
        stream.WriteUInt16BE(w);
}

void O2GridBlock::LoadFromStream(StateReader& stream)
{
    // Read into a second block and moved over at the end, so a read that throws leaves this one
    // whole.
    O2GridBlock read(Columns, Rows);
    read.TpsMin = stream.ReadInt32LE();
    read.TpsMax = stream.ReadInt32LE();
    for (quint16& w : read.Words)
        w = stream.ReadUInt16BE();
    *this = std::move(read);
}

quint16 gridCellWord(const QString& text)
{
    QString copy = text;
    const qsizetype blank = copy.indexOf(QLatin1Char(' '));
    if (blank >= 0 && blank < 4)
        copy.truncate(blank);
    if (copy.isEmpty())
        copy = QStringLiteral("0");
    // Numbers outside 16 bits wrap: -1 is stored as 65535 and 70000 as 4464.
    return static_cast<quint16>(static_cast<quint32>(platform::TextToInt(copy)) & 0xFFFF);
}

QString gridCellText(quint16 word)
{
    return QString::number(word);
}

qint32 gridRowLabel(int row, qint32 rowMax, int rows)
{
    // The step is divided out first, so labels need not reach 0: with rowMax 255 and 100 rows it
    // is 2, and row 98 reads 59. rows must be above 1.
    return rowMax - (rowMax / (rows - 1)) * row;
}

qint32 gridColumnLabel(int column, qint32 colMax, int columns)
{
    return (colMax / (columns - 1)) * column;
}
