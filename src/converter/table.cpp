/*
 * Init moves the two text callbacks into the members, so the caller's arguments are used up and
 * the table owns them.
 */
#include "converter/table.h"

Table::Table() = default;
Table::~Table() = default;

void Table::Init(QCustomPlot*, const QString&, quint32, const std::array<QDoubleSpinBox*, 8>&,
                 TextCallback OnProgressText_, TextCallback OnDoneText_)
{
    OnProgressText = std::move(OnProgressText_);
    OnDoneText = std::move(OnDoneText_);
}

void Table::InitDashChart(QCustomPlot*) {}

void Table::SaveTabFile(const QString&, qint32) {}
