/*
 * Converts ProgramState to and from a headerless byte string and moves that string to and from
 * disk. Encoding and decoding walk the fields in the same fixed order, which StateField repeats,
 * so position alone identifies a field and FieldsRead tells which ones arrived. Decoding starts
 * from the defaults and stops at the first failed read; the file functions report failures as
 * message texts.
 */
#include "app/core/program_state_codec.h"

#include "platform/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Far above any valid file (3 KiB of grid, two capped texts); a larger file is not read whole.
constexpr qint64 kMaxStateFileBytes = 64 * 1024;

}  // namespace

O2GridBlock ProgramState::defaultGrid(int columns, int rows)
{
    O2GridBlock grid = O2GridBlock::filled(25, 6500, 100, columns, rows);
    grid.TpsMin = 0;
    grid.TpsMax = 255;
    return grid;
}

QByteArray encodeProgramState(const ProgramState& s, QStringList* notKept)
{
    StateWriter w;
    // A field added or moved here must change in decodeProgramState and StateField too, since
    // nothing in the bytes marks where a field begins.
    for (quint8 b : {s.LanguageFlag, s.O2SensorType, s.O2Output, s.AutoCorrType, s.TpsSetup, s.VFall})
        w.WriteStateByte(b);
    for (qint32 v : {s.MafPulsations, s.FastStep, s.FineStep, s.ForcedIdleRpm, s.ForcedIdleTps, s.O2Ref,
                     s.O2Offset, s.DashChartShown})
        w.WriteInt32LE(v);
    s.Grid.SaveToStream(w);
    const std::pair<const QString*, const char*> texts[] = {
        {&s.RememberedAddress, "запомненный адрес/remembered address"},
        {&s.WorkFolder, "рабочая папка/working folder"},
    };
    // The write stands first in the condition so that it happens even when notKept is null.
    for (const auto& [text, name] : texts)
        if (!w.WriteStateText(*text) && notKept)
            *notKept << QString::fromUtf8(name);
    for (quint8 b : {s.CellIndexA, s.CellIndexB, s.KickDownCell, s.MultimeterChannel})
        w.WriteStateByte(b);
    return w.bytes();
}

DecodedProgramState decodeProgramState(const QByteArray& bytes, int gridColumns, int gridRows)
{
    DecodedProgramState d;
    ProgramState& s = d.State;
    // The grid takes its geometry before the read, because that decides how long a block
    // LoadFromStream expects.
    s.Grid = ProgramState::defaultGrid(gridColumns, gridRows);
    StateReader r(bytes);
    // A field counts once it has been read whole.
    try {
        for (quint8* b : {&s.LanguageFlag, &s.O2SensorType, &s.O2Output, &s.AutoCorrType, &s.TpsSetup, &s.VFall}) {
            *b = r.ReadStateByte();
            ++d.FieldsRead;
        }
        // Ten bytes of input fill the six flags and MafPulsations: FieldsRead is 7, the next read
        // fails and FastStep keeps its default 2.
        for (qint32* v : {&s.MafPulsations, &s.FastStep, &s.FineStep, &s.ForcedIdleRpm, &s.ForcedIdleTps,
                          &s.O2Ref, &s.O2Offset, &s.DashChartShown}) {
            *v = r.ReadInt32LE();
            ++d.FieldsRead;
        }
        s.Grid.LoadFromStream(r);
        ++d.FieldsRead;
        for (QString* t : {&s.RememberedAddress, &s.WorkFolder}) {
            *t = r.ReadStateText();
            ++d.FieldsRead;
        }
        for (quint8* b : {&s.CellIndexA, &s.CellIndexB, &s.KickDownCell, &s.MultimeterChannel}) {
            *b = r.ReadStateByte();
            ++d.FieldsRead;
        }
    } catch (const platform::Exception& e) {
        d.Error = e.message();
    }
    return d;
}

DecodedProgramState readProgramStateFile(const QString& fileName, int gridColumns, int gridRows)
{
    QFile file(fileName);
    if (!file.exists()) {
        // Decoding no bytes yields the defaults with FieldsRead 0; the error it sets is replaced.
        DecodedProgramState missing = decodeProgramState({}, gridColumns, gridRows);
        missing.Error = QStringLiteral(
            "SaveLoadProgramState_SaveError_1:\nФайл конфигурации отсутствует\nConfig file does'n exist\n");
        return missing;
    }
    const QString loadError = QStringLiteral("SaveLoadProgramState_LoadError_2:\n");
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.read(kMaxStateFileBytes);
        // A failed read can also return an empty array, so error() is what separates it from an
        // empty file.
        if (file.error() == QFileDevice::NoError) {
            DecodedProgramState d = decodeProgramState(bytes, gridColumns, gridRows);
            if (!d.Error.isEmpty())
                d.Error.prepend(loadError);
            return d;
        }
    }
    // Reached when either opening or reading failed.
    DecodedProgramState unread = decodeProgramState({}, gridColumns, gridRows);
    unread.Error = loadError + file.errorString();
    return unread;
}

QString saveProgramStateFile(const QString& fileName, const ProgramState& state)
{
    const bool existed = QFileInfo::exists(fileName);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        // The old file cannot be replaced: it stays as it was.
        if (existed)
            return QStringLiteral("SaveLoadProgramState_Save_Error_1:\n Can't delete file before saving");
        return QStringLiteral("SaveLoadProgramState_Save_Error_2:\n") + file.errorString();
    }
    QStringList notKept;
    const QByteArray bytes = encodeProgramState(state, &notKept);
    // A short write skips commit, and QSaveFile then discards its temporary file, leaving the old
    // one in place.
    if (file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("SaveLoadProgramState_Save_Error_2:\n") + file.errorString();
    // The file is already committed here; the message only names the texts that were written
    // empty.
    if (!notKept.isEmpty())
        return QString::fromUtf8("Слишком длинно, не сохранено/Too long, not saved: ") + notKept.join(QStringLiteral(", "));
    return {};
}
