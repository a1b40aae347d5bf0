#include "converter/maf_table.h"

#include <algorithm>
#include <cmath>

namespace maf {

namespace {

constexpr qint16 kCellMax = 255;

// Marks and trained values are read and written only where their vector reaches.
qint32 entry(const std::vector<qint32>& v, qint64 i)
{
    return i >= 0 && i < static_cast<qint64>(v.size()) ? v[static_cast<size_t>(i)] : 0;
}

void setEntry(std::vector<qint32>& v, qint64 i, qint32 value)
{
    if (i >= 0 && i < static_cast<qint64>(v.size()))
        v[static_cast<size_t>(i)] = value;
}

qint16 clampToCell(qint64 v)
{
    return static_cast<qint16>(std::clamp<qint64>(v, 0, kCellMax));
}

// Correction blocks are not clamped to a range of their own, but never wrap either.
qint16 saturate(qint64 v)
{
    return static_cast<qint16>(std::clamp<qint64>(v, -32768, 32767));
}

// The slope of a segment is held in double precision, each value on it in extended precision.
qint64 lineValue(qint16 base, double slope, qint64 distance)
{
    return roundHalfEven(static_cast<long double>(base) + static_cast<long double>(slope) * distance);
}

double segmentSlope(const TableSnapshot& t, int from, int to)
{
    return static_cast<double>(t.Values[to] - t.Values[from]) / static_cast<double>(to - from);
}

std::vector<int> learnedCells(const TableSnapshot& t, int first, int last)
{
    std::vector<int> cells;
    for (int i = first; i <= last; ++i)
        if (entry(t.LearnedMask, i) > 0)
            cells.push_back(i);
    return cells;
}

// Each segment between two learned cells, from the last to the first, gets the line through its
// ends; the last one runs up to (not including) `lastEnd`. The values are read as they stand, so
// a value clamped by a later segment is what the earlier one starts from.
void fillSegments(TableSnapshot& t, const std::vector<int>& anchors, int lastEnd, bool clampToCells)
{
    for (size_t m = anchors.size() - 1; m >= 1; --m) {
        const int first = anchors[m - 1];
        const double slope = segmentSlope(t, first, anchors[m]);
        const int end = m == anchors.size() - 1 ? lastEnd : anchors[m];
        for (int j = first; j < end; ++j) {
            const qint64 v = lineValue(t.Values[first], slope, j - first);
            t.Values[j] = clampToCells ? clampToCell(v) : saturate(v);
        }
    }
}

void interpolateCells(TableSnapshot& t, qint32 mode, qint32 editedCell)
{
    const std::vector<int> anchors = learnedCells(t, 0, kCellCount - 1);
    if (anchors.size() >= 2) {
        const int last = anchors.back();
        const bool extendForward = last != kCellCount - 1 && mode != 0 && editedCell >= last;
        fillSegments(t, anchors, extendForward ? kCellCount : last, true);

        const int first = anchors.front();
        if (editedCell != 0 && editedCell <= first && mode != 0) {
            const double slope = segmentSlope(t, first, anchors[1]);
            for (int k = first, c = 0; k >= 0; --k, ++c)
                t.Values[k] = clampToCell(lineValue(t.Values[first], -slope, c));
        }
    } else if (anchors.size() == 1 && mode != 0 && anchors.front() != 0) {
        // The line through the origin and the one learned cell; cell 0 keeps its value. A learned
        // cell 0 gives no line (its slope would divide by zero) and leaves the cells as they are.
        // The cell is read once, within the cells' range: the first write below clamps it, and
        // the line must not start from the clamped value with the slope of the unclamped one.
        const int a = anchors.front();
        const qint16 anchor = clampToCell(t.Values[a]);
        const double slope = static_cast<double>(anchor) / a;
        for (int k = a, c = 0; k >= 1; --k, ++c)
            t.Values[k] = clampToCell(lineValue(anchor, -slope, c));
        for (int k = a, c = 0; k < kCellCount; ++k, ++c)
            t.Values[k] = clampToCell(lineValue(anchor, slope, c));
    }
}

void interpolateBlock(TableSnapshot& t, int first, int last)
{
    const std::vector<int> anchors = learnedCells(t, first, last);
    if (anchors.size() >= 2)
        fillSegments(t, anchors, anchors.back(), false);
}

// Between two cells with trained marks the trained curve follows the table where both ends are
// trained and is cleared where neither is; the ends are tested as they stand at each cell.
void fillTrained(TableSnapshot& t)
{
    std::vector<int> marked;
    for (int i = 0; i < kCellCount; ++i)
        if (entry(t.TrainedMask, i) > 0)
            marked.push_back(i);
    for (size_t m = marked.size() > 1 ? marked.size() - 1 : 0; m >= 1; --m) {
        const int from = marked[m - 1];
        const int to = marked[m];
        for (int j = from; j < to; ++j) {
            const qint32 a = entry(t.TrainedValues, from);
            const qint32 b = entry(t.TrainedValues, to);
            if (a > 0 && b > 0)
                setEntry(t.TrainedValues, j, t.Values[j]);
            else if (a == 0 && b == 0)
                setEntry(t.TrainedValues, j, 0);
        }
    }
}

// y × scale / 100 in extended precision, cut toward zero.
qint16 chartValue(float y, int scale)
{
    return static_cast<qint16>(std::trunc(static_cast<long double>(y) * scale / 100));
}

void stepCell(TableSnapshot& t, qint64 cell, qint32 step)
{
    t.Values[cell] = clampToCell(static_cast<qint64>(t.Values[cell]) + step);
}

}  // namespace

qint64 roundHalfEven(long double v)
{
    // nearbyintl follows the current rounding mode: to nearest, ties to even.
    constexpr long double kLimit = 9.0e18L;
    return static_cast<qint64>(std::nearbyintl(std::clamp(v, -kLimit, kLimit)));
}

qint32 middleCell(qint32 from, qint32 to)
{
    return static_cast<qint32>(roundHalfEven((static_cast<long double>(from) + to) / 2));
}

void interpolate(TableSnapshot& t, qint32 mode, qint32 editedCell)
{
    interpolateCells(t, mode, editedCell);
    for (int c = 0; c < kCellCount; ++c)
        if (entry(t.TrainedValues, c) > 0)
            setEntry(t.TrainedValues, c, t.Values[c]);
    interpolateBlock(t, kIatFirst, kIatLast);
    interpolateBlock(t, kEctFirst, kEctLast);
    fillTrained(t);
}

qint32 setPoint(TableSnapshot& t, EditSeries series, float x, float y)
{
    x = std::clamp(x, 0.0f, static_cast<float>(kCellCount - 1));
    const auto cell = static_cast<qint32>(x);
    switch (series) {
    case EditSeries::Table:
        t.Values[cell] = chartValue(std::clamp(y, 0.0f, 100.0f), 255);
        setEntry(t.LearnedMask, cell, kMarked);
        break;
    case EditSeries::Iat:
    case EditSeries::Ect: {
        const bool iat = series == EditSeries::Iat;
        const int k = (iat ? kIatFirst : kEctFirst) + cell / 4;
        // The ECT block takes 256 where the others take 255; the converter's tables were made so.
        t.Values[k] = chartValue(std::clamp(y, -kCorrectionChartLimit, kCorrectionChartLimit), iat ? 255 : 256);
        setEntry(t.LearnedMask, k, kMarked);
        break;
    }
    case EditSeries::Trained: {
        const long double v = static_cast<long double>(std::clamp(y, 0.0f, 100.0f)) * 255 / 100;
        setEntry(t.TrainedValues, cell, v < t.Values[cell] ? 0 : t.Values[cell]);
        setEntry(t.TrainedMask, cell, kMarked);
        break;
    }
    }
    return cell;
}

// Modes: 0 steps every cell of from..to and marks each learned and trained, its trained value
// following; 2 is 0 without the trained values; 1 steps the middle cell, its trained value
// following, and makes it the only learned cell of its neighbourhood; 3 is 1 and copies the middle
// cell into cell 0; 4 is 1 and copies it into cells 254 and 255. Cells outside 0..255 are skipped.
std::optional<qint32> applyCorrection(TableSnapshot& t, qint32 step, qint32 from, qint32 to, qint32 mode)
{
    switch (mode) {
    case 0:
    case 2:
        for (qint64 c = std::max(from, 0); c <= std::min(to, kCellCount - 1); ++c) {
            stepCell(t, c, step);
            if (mode == 0)
                setEntry(t.TrainedValues, c, t.Values[c]);
            setEntry(t.LearnedMask, c, kMarked);
            setEntry(t.TrainedMask, c, kMarked);
        }
        return to;
    case 1:
    case 3:
    case 4: {
        const qint32 m = middleCell(from, to);
        if (m < 0 || m >= kCellCount)
            return m;
        stepCell(t, m, step);
        setEntry(t.TrainedValues, m, t.Values[m]);
        if (m > 0 && m < kCellCount - 1) {
            setEntry(t.LearnedMask, m - 1, 0);
            setEntry(t.LearnedMask, m + 1, 0);
        }
        setEntry(t.LearnedMask, m, kMarked);
        const qint16 value = t.Values[m];
        const auto copyTo = [&t, value](int c) {
            setEntry(t.LearnedMask, c, kMarked);
            t.Values[c] = value;
            setEntry(t.TrainedValues, c, value);
        };
        if (mode == 3)
            copyTo(0);
        if (mode == 4) {
            copyTo(kCellCount - 2);
            copyTo(kCellCount - 1);
        }
        return m;
    }
    default:
        return std::nullopt;
    }
}

void stepIatEctCorrection(TableSnapshot& t, qint32 step, qint32 block, qint32 position)
{
    const int offset = position >> 2;  // rounds toward minus infinity
    if (offset < 0 || offset > kIatLast - kIatFirst)
        return;
    const int k = (block == 0 ? kIatFirst : kEctFirst) + offset;
    const qint64 v = static_cast<qint64>(step) + static_cast<qint8>(t.Values[k] & 0xFF);
    t.Values[k] = static_cast<quint8>(std::clamp<qint64>(v, -kCorrectionLimit, kCorrectionLimit));
}

void clearTrained(TableSnapshot& t, qint32 from, qint32 to)
{
    for (qint64 c = std::max(from, 0); c <= std::min(to, kCellCount - 1); ++c) {
        setEntry(t.TrainedValues, c, 0);
        setEntry(t.LearnedMask, c, 0);
        setEntry(t.TrainedMask, c, 0);
    }
}

void clearMarks(TableSnapshot& t)
{
    for (auto* marks : {&t.LearnedMask, &t.SecondMask, &t.TrainedMask})
        std::fill(marks->begin(), marks->end(), 0);
}

void oneToOne(TableSnapshot& t, qint32 cellCount)
{
    for (int i = 0; i < std::min(cellCount, kValueCount); ++i)
        t.Values[i] = static_cast<qint16>(i);
    std::fill(t.Values.begin() + kIatFirst, t.Values.end(), 0);
}

}  // namespace maf
