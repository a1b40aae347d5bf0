#include "converter/tab_file.h"

QString tabFileName(const QString& name)
{
    return name.endsWith(QStringLiteral(".tab"), Qt::CaseSensitive) ? name : name + QStringLiteral(".tab");
}

QByteArray encodeTabFile(const TpsSet& set)
{
    return protocol::encodeParameters(set);
}

TabFileContents decodeTabFile(const QByteArray& head)
{
    const qsizetype n = head.size();
    TabFileContents contents;
    if (n == kTabFileSize) {
        contents.values = protocol::decodeParameters(head);
    } else {
        // One unsigned byte per value; values past the end of a short file are 0.
        for (int i = 0; i < kTpsCount && i < n; ++i)
            contents.values[i] = static_cast<quint8>(head.at(i));
        contents.clearCorrections = n < kTpsCount || n == 512;
    }
    contents.resetSettings = n < 257;
    return contents;
}
