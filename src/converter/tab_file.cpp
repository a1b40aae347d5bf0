/*
 * Converts the parameter set to and from the bytes of a .tab file and completes its name. The
 * length of the data alone selects the form that decodeTabFile reads.
 */
#include "converter/tab_file.h"

QString tabFileName(const QString& name)
{
    return name.endsWith(QStringLiteral(".tab"), Qt::CaseSensitive) ? name : name + QStringLiteral(".tab");
}

QByteArray encodeTabFile(const TpsSet& set)
{
    QByteArray bytes(kTabFileSize, '\0');
    for (int i = 0; i < kTpsCount; ++i) {
        // Going through unsigned keeps the bit pattern: -2 is 0xFFFE, stored as 0xFE at i and 0xFF
        // at kTpsCount + i.
        const auto v = static_cast<quint16>(set[i]);
        bytes[i] = static_cast<char>(v & 0xFF);
        bytes[kTpsCount + i] = static_cast<char>(v >> 8);
    }
    return bytes;
}

TabFileContents decodeTabFile(const QByteArray& head)
{
    const qsizetype n = head.size();
    TabFileContents contents;
    if (n == kTabFileSize) {
        for (int i = 0; i < kTpsCount; ++i)
            contents.values[i] = static_cast<qint16>(static_cast<quint8>(head.at(i))
                                                     | static_cast<quint8>(head.at(kTpsCount + i)) << 8);
    } else {
        // One unsigned byte per value; values past the end of a short file are 0.
        for (int i = 0; i < kTpsCount && i < n; ++i)
            contents.values[i] = static_cast<quint8>(head.at(i));
        contents.clearCorrections = n < kTpsCount || n == 512;
    }
    // Applies to both forms, so a 34-byte file resets the settings too.
    contents.resetSettings = n < 257;
    return contents;
}
