#pragma once
// The .tab parameter file. Written as 34 bytes: the low bytes of the 17 signed 16-bit values,
// then their high bytes, in value order. The first 17 bytes are thus the one-byte-per-value form
// of older files, which older programs read as their own, and this program reads the whole
// values. A file of any other length is read in the older form (each byte one value, 0 to 255),
// with the extra effects its length implies.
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
