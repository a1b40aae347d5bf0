#pragma once
// Names proposed for new files.
#include <QDateTime>
#include <QString>

// "D" + ddMMyyyy + "T" + hh_mm_ss, e.g. D16122026T17_05_03. A fixed pattern: a locale's short
// date may hold "/" and would turn the name into a path.
QString DateTimeFileName(const QDateTime& when);
QString DateTimeFileName();  // now, local time

// The folder with a trailing "/" added when it lacks one, then the name.
QString FileInFolder(const QString& folder, const QString& name);
