// The eight setting boxes of the window and the setting cells they show.
#include "converter/setting_boxes.h"
#include "converter/widgets/table.h"

#include <QDoubleSpinBox>
#include <QLocale>

namespace {

// The cell each setting box of Init shows, in the order Init gets the boxes.
constexpr std::array<int, 8> kBoxCells = {260, 261, 262, 256, 257, 258, 259, 263};
// The reverse: the box of cells 256..263.
constexpr std::array<int, 8> kBoxOfCell = {3, 4, 5, 6, 0, 1, 2, 7};

}  // namespace

void Table::ParametersToControls(qint32)
{
    for (int i = 0; i < kSettingCellCount; ++i) {
        if (QDoubleSpinBox* box = SettingBoxes[i]) {
            const QString text = settingText(kBoxCells[i], static_cast<qint16>(GetCell(kBoxCells[i])));
            box->setValue(QLocale().toDouble(text));
        }
    }
}

void Table::ControlsToParameters(qint32)
{
    // In cell order, so a bad smoothing text leaves 256..260 taken and 261..263 as they were.
    for (int i = 0; i < kSettingCellCount; ++i) {
        const int cell = kFirstSettingCell + i;
        if (QDoubleSpinBox* box = SettingBoxes[kBoxOfCell[i]])
            PutCell(cell, settingValue(cell, box->cleanText()));
    }
}
