/*
 * Builds date-based names for new files and joins names to folders; an empty folder adds no slash,
 * so the name stays relative.
 */
#include "app/core/file_names.h"

QString DateTimeFileName(const QDateTime& when)
{
    return when.toString(QStringLiteral("'D'ddMMyyyy'T'hh_mm_ss"));
}

QString DateTimeFileName()
{
    return DateTimeFileName(QDateTime::currentDateTime());
}

QString FileInFolder(const QString& folder, const QString& name)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}
