#pragma once
// The MAF table's edits, without widgets: the piecewise-linear interpolation between learned
// cells, the points set from the chart, the corrections of the dashboard, clearing trained
// cells and the one-to-one rebuild. Each works on a TableSnapshot, the table with its marks,
// which is also what one undo step keeps.
//
// Indices are MAF table indices: cells 0..255, the eight setting cells 256..263, the IAT
// correction block 264..327 and the ECT block 328..391. Cells 0..16 are the TPS parameters.
#include <QtGlobal>
#include <array>
#include <optional>
#include <vector>

namespace maf {

inline constexpr int kCellCount = 256;
inline constexpr int kValueCount = 392;
inline constexpr int kIatFirst = 264;
inline constexpr int kIatLast = 327;
inline constexpr int kEctFirst = 328;
inline constexpr int kEctLast = 391;
inline constexpr qint32 kMarked = 255;
// The largest correction, in table units, and its height on the chart (30 × 100 / 255 in single
// precision).
inline constexpr int kCorrectionLimit = 30;
inline constexpr float kCorrectionChartLimit = 11.764706f;

struct TableSnapshot {
    std::array<qint16, kValueCount> Values{};
    std::vector<qint32> Table2;
    std::vector<qint32> LearnedMask;    // by MAF index; > 0 learned (an anchor of the interpolation)
    std::vector<qint32> SecondMask;
    std::vector<qint32> TrainedMask;    // cells 0..255; > 0 an edit set the trained value
    std::vector<qint32> TrainedValues;  // cells 0..255; > 0 the cell counts as trained
    bool operator==(const TableSnapshot&) const = default;
};

// The series of the table chart that chart edits act on, in chart order.
enum class EditSeries { Table = 0, Iat = 1, Ect = 2, Trained = 3 };

// Nearest integer of an extended-precision value, exact halves to the even neighbour.
qint64 roundHalfEven(long double v);
// The middle cell of a range: (from + to) / 2, halves to even.
qint32 middleCell(qint32 from, qint32 to);

// Fills the cells between learned cells of the MAF cells and of both correction blocks. Mode
// nonzero extends the MAF line beyond the first and last learned cell, as `editedCell` decides.
// MAF cells stay within 0..255; the correction blocks are not clamped.
void interpolate(TableSnapshot& t, qint32 mode, qint32 editedCell);

// A point set on the chart: `x` the index of a table point (0..255), `y` the height in percent of
// 255. Returns the MAF cell the point stands on.
qint32 setPoint(TableSnapshot& t, EditSeries series, float x, float y);

// Adds `step` to the cells from..to (modes 0 and 2) or to their middle cell (modes 1, 3, 4); see
// the modes in the source. Returns the edited cell that the interpolation after it needs, or
// nothing for an unknown mode (which changes nothing).
std::optional<qint32> applyCorrection(TableSnapshot& t, qint32 step, qint32 from, qint32 to, qint32 mode);

// Adds `step` to the correction at the live position (0..255) of the IAT block (block 0) or of the
// ECT block (any other block), within ±30, stored as its low byte.
void stepIatEctCorrection(TableSnapshot& t, qint32 step, qint32 block, qint32 position);

// Clears the trained values and the learned and trained marks of cells from..to.
void clearTrained(TableSnapshot& t, qint32 from, qint32 to);

// Clears every learned, second and trained mark.
void clearMarks(TableSnapshot& t);

// Cells 0..cellCount-1 take their own index; both correction blocks become 0.
void oneToOne(TableSnapshot& t, qint32 cellCount);

}  // namespace maf
