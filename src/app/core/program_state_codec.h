#pragma once
// config.cfg, the program state file: the fields below back to back, no header. Integers
// little-endian (the grid words big-endian), texts UTF-8 ended by one NUL.
#include "log/o2_grid_block.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Field values as written; the defaults are the program's own when no file is there.
// WorkFolder has no fixed default: the caller puts the current directory there.
struct ProgramState {
    quint8 LanguageFlag = 0;   // 1 English, any other value Russian
    quint8 O2SensorType = 0;   // item indexes, 255 for none
    quint8 O2Output = 0;
    quint8 AutoCorrType = 0;
    quint8 TpsSetup = 0;
    quint8 VFall = 0;          // 1 checked
    qint32 MafPulsations = 10;
    qint32 FastStep = 2;
    qint32 FineStep = 4;
    qint32 ForcedIdleRpm = 1500;
    qint32 ForcedIdleTps = 2;
    qint32 O2Ref = 25;
    qint32 O2Offset = 0;
    qint32 DashChartShown = 0;  // loading shows the chart for any value but 0
    O2GridBlock Grid = defaultGrid();
    QString RememberedAddress = QStringLiteral("UNKNOWN_ADDRESS");
    QString WorkFolder;
    quint8 CellIndexA = 0;
    quint8 CellIndexB = 255;
    quint8 KickDownCell = 255;
    quint8 MultimeterChannel = 1;

    // The grid of a start without config.cfg: 25 in every data cell, bounds 0 and 255.
    static O2GridBlock defaultGrid(int columns = O2GridBlock::kColumns, int rows = O2GridBlock::kRows);

    bool operator==(const ProgramState&) const = default;
};

// The fields in file order; a load that fails keeps the ones read before the failure.
enum class StateField {
    LanguageFlag, O2SensorType, O2Output, AutoCorrType, TpsSetup, VFall,
    MafPulsations, FastStep, FineStep, ForcedIdleRpm, ForcedIdleTps, O2Ref, O2Offset,
    DashChartShown, Grid, RememberedAddress, WorkFolder,
    CellIndexA, CellIndexB, KickDownCell, MultimeterChannel,
    Count
};

// `notKept`, when given, gets the names of the texts that could not be kept (written empty).
QByteArray encodeProgramState(const ProgramState& state, QStringList* notKept = nullptr);

struct DecodedProgramState {
    ProgramState State;    // fields not read keep their defaults
    int FieldsRead = 0;    // leading fields read whole
    QString Error;         // why reading stopped; empty when the file was read whole

    bool has(StateField field) const { return static_cast<int>(field) < FieldsRead; }
    bool complete() const { return FieldsRead == static_cast<int>(StateField::Count); }
};

// The grid geometry decides the block's length (the window's grid control).
DecodedProgramState decodeProgramState(const QByteArray& bytes, int gridColumns = O2GridBlock::kColumns,
                                       int gridRows = O2GridBlock::kRows);

// Reads the file. Its Error is the message box text, empty when the file was read whole:
// the missing-file text, or the load error with the reason.
DecodedProgramState readProgramStateFile(const QString& fileName, int gridColumns = O2GridBlock::kColumns,
                                         int gridRows = O2GridBlock::kRows);

// Writes the file through QSaveFile, so a failed save keeps the previous file whole.
// Returns the message box text of a failure, or of a text that could not be kept; empty when
// everything was saved.
QString saveProgramStateFile(const QString& fileName, const ProgramState& state);
