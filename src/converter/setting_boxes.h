#pragma once
// The eight setting boxes of the MAF table (cells 256 to 263): the texts they show and the
// values their texts give back. The factor 1.28 scales percentages; the sums run in x86-64
// extended precision (long double), which keeps e.g. 37.4999... from becoming a tie.
#include <QString>
#include <QtGlobal>

constexpr int kFirstSettingCell = 256;
constexpr int kSettingCellCount = 8;

// Text shown for the value of setting cell `cell` (256..263).
QString settingText(int cell, qint16 value);
// Value taken back from the text of the box of `cell`. Cell 263 is always 255.
// A text of cell 261 that is no number raises platform::Exception.
qint16 settingValue(int cell, const QString& text);
