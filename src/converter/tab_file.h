#pragma once
// The .tab parameter file. Written as 34 bytes: the 17 values signed 16-bit, high byte first,
// as on the wire. Older files hold one byte per value (the low 8 bits) and are still read:
// any length other than 34 is read that way, with the extra effects its length implies.
#include "converter/tps_params.h"

#include <QByteArray>
#include <QString>

constexpr int kTabFileReadLimit = 600;
constexpr int kTabFileSize = protocol::kParameterBytes;

// "a" and "a.TAB" gain ".tab"; "a.tab" stays (the test is case-sensitive).
QString tabFileName(const QString& name);

QByteArray encodeTabFile(const TpsSet& set);

struct TabFileContents {
    TpsSet values{};
    bool clearCorrections = false;  // the IAT and ECT blocks go to 0
    bool resetSettings = false;     // the eight setting cells get their defaults
};
// `head` is what was read from the start of the file, at most kTabFileReadLimit bytes.
TabFileContents decodeTabFile(const QByteArray& head);
