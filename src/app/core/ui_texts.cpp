/*
 * Holds the window texts in Russian and English as constant tables keyed by control object name,
 * and turns them into Qt lists on request. A caller passes the language flag, which selects one
 * text column, and gets a fresh list in table order. Combo boxes need a list of items rather than
 * one text, so they have their own table and loop. The control list and the hidden lookup read the
 * same main, settings and combo tables without a language, so a control's text, kind and
 * visibility come from one row. There is no changeable state, so the functions can be called in
 * any order.
 */
#include "app/core/ui_texts.h"

namespace uitexts {
namespace {

using K = ControlKind;
// Stand in for bare true and false in the DesignHidden column, so that a table row states which of
// the two it means.
constexpr bool Hidden = true;
constexpr bool Shown = false;

// One row serves two readers: captions takes the name and one text, addControls takes the name,
// kind and hidden mark. Rows are filled by position, so swapping the two text fields would still
// compile and would exchange the languages.
struct CaptionText {
    const char* ObjectName;
    ControlKind Kind;
    bool DesignHidden;
    const char* Russian;
    const char* English;
};

// Has no kind field, because captionedControls gives these rows ControlKind::ComboBox itself.
struct ComboText {
    const char* ObjectName;
    bool DesignHidden;
    // The arrays behind these lists live as long as the table because the struct is a plain
    // aggregate. A constructor that took the lists as parameters would leave them pointing at dead
    // arrays.
    std::initializer_list<const char*> Russian;
    std::initializer_list<const char*> English;
};

// Shares the member names ObjectName, Russian and English with CaptionText, which is what lets the
// captions template read either type.
struct OwnText {
    const char* ObjectName;
    const char* Russian;
    const char* English;
};

// Has no object name: a line is known by its position, so hotKeyLines walks these rows itself
// instead of using captions.
struct HotKeyLine {
    const char* Russian;
    const char* English;
};

// Three buttons may carry the same text, as the extrapolation ones do, because the object name is
// the key. The row order becomes the order of the resulting lists.
const CaptionText kMainCaptions[] = {
    {"Bt_txt", K::Text, Shown, "Bluetooth устройства", "Bluetooth devices"},
    {"TabExtrap_btn", K::SpeedButton, Shown, "Экстраполяция", "Extrapolation"},
    {"LogExtrap_btn", K::SpeedButton, Shown, "Экстраполяция", "Extrapolation"},
    {"DashExtrap_btn", K::SpeedButton, Shown, "Экстраполяция", "Extrapolation"},
    {"TabInterp_btn", K::SpeedButton, Shown, "Интерполяция", "Interpolation"},
    {"LogInterp_btn", K::SpeedButton, Shown, "Интерполяция", "Interpolation"},
    {"DashInterp_btn", K::SpeedButton, Shown, "Интерполяция", "Interpolation"},
    {"Closed_rb", K::RadioButton, Shown, "Дроссель полностью закрыт", "Throttle fully closed"},
    {"Open_rb", K::RadioButton, Shown, "Дроссель полностью открыт", "Throttle fully open"},
};

// VafMode1_lbl and VafMode2_lbl form one sentence over two labels, and the languages break it at
// different points, so change the two rows together. Corr_lbl and Corr_btn share their text but
// differ in visibility.
const CaptionText kSettingsCaptions[] = {
    {"LabelSmooth", K::Label, Shown, "Сглаживание", "Smoothing"},
    {"LabelEnrichment", K::Label, Hidden, "Обогащение УН", "Enrichment"},
    {"LabelTpsThreshold", K::Label, Shown, "Переход на таб.№2", "Table 2 threshold"},
    {"LabelTpsThrhdValue", K::Label, Shown, "при значении TPS>", "TPS>"},
    {"LabelMafTime", K::Label, Hidden, "Выборка MAF 1/100сек *", "MAF sampling 1/100sec *"},
    {"LabelThreshold", K::Label, Hidden, "Порог срабатывания", "Threshold"},
    {"LabelEnrichmentFactor", K::Label, Hidden, "Обогащение +%", "Enrichment +%"},
    {"LabelEnleanmentFactor", K::Label, Hidden, "Спад обогащения -%", "Enleanment -%"},
    {"Sensor_lbl", K::Label, Shown, "Датчик:", "Sensor:"},
    {"Out_lbl", K::Label, Shown, "Выход:", "Out:"},
    {"TpsSetup_lbl", K::Label, Shown, "Насйтроки ДПДЗ", "TPS Setup"},
    {"Calibrate_btn", K::Button, Shown, "Калибровать", "Calibrate"},
    {"RadioButton1", K::RadioButton, Shown, "Выход", "Out"},
    {"RadioButton2", K::RadioButton, Shown, "Смещение°", "Offset°"},
    {"TpsUnits_lbl", K::Label, Hidden, "Выводить в", "Units"},
    {"OsSettings_lbl", K::Label, Shown, "Настройки лямбда зонда", "O2 Sensor Setup"},
    {"OsType_lbl", K::Label, Shown, "Тип ЛЗ ", "Type "},
    {"O2Units_lbl", K::Label, Shown, "Выводить в", "Units"},
    {"O2Offset_lbl", K::Label, Shown, "Смещение", "Offset"},
    {"OsRefValues_lbl", K::Label, Shown, "Опорные значения ЛЗ для автокоррекции", "Reference values of O2S for autocorrection"},
    {"OsTest_btn", K::Button, Shown, "Тест на исправность", "Test"},
    {"FillO2RefGrid_btn", K::Button, Shown, "Заполнить таблицу", "Fill in the table"},
    {"Corr_lbl", K::Label, Shown, "Коррекция", "Correction"},
    {"Corr_btn", K::Button, Hidden, "Коррекция", "Correction"},
    {"AutocorrSetup_lbl", K::Label, Shown, "Настройка автокоррекции", "Autocorrection setup"},
    {"VafMode1_lbl", K::Label, Shown, "При увеличении расхода воздуха", "Factory airflow meter VAF characteristics "},
    {"VafMode2_lbl", K::Label, Shown, "напряжение штатного расходомера:", "when airflow rising -output voltage is"},
    {"VRise_rb", K::RadioButton, Shown, "Увеличивается", "Rising"},
    {"VFall_rb", K::RadioButton, Shown, "Уменьшаяется", "Falling(INVERT)"},
    {"MafPulsations_lbl", K::Label, Shown, "Мах. пульсации MAF", "Max. pulsations of MAF"},
    {"AutocorrIntervals_lbl", K::Label, Shown, "Интервалы коррекции(* 0.1 сек)", "Autocorrection intervals(* 0.1 sec)"},
    {"Fast_lbl", K::Label, Shown, "Быстрая", "Fast"},
    {"Fine_lbl", K::Label, Shown, "Точная", "Fine"},
    {"ForcedIdle_lbl", K::Label, Shown, "Определение принудительного ХХ", "Forced idle detector "},
    {"ButtonStorageManagement", K::Button, Shown, "Настройки доступа к хранилищу", "Storage Management"},
};

// An item's position is its combo index, so the two language lists of a row need the same length
// and order: index 1 is volts in both languages.
const ComboText kSettingsCombos[] = {
    {"ComboBoxTpsSetup", Hidden, {"Отсчеты N", "Вольты V"}, {"Counts N", "Volts V"}},
    {"ComboBoxO2Output", Shown, {"Отсчеты N", "Вольты V", "AFR"}, {"Counts N", "Volts V", "AFR"}},
};

// Kept apart from the tables because both the ProgramName_lbl row and programName use the pair, so
// the page caption and the window title cannot drift apart.
constexpr const char* kProgramNameRussian = "Конфигуратор конвертера";
constexpr const char* kProgramNameEnglish = "Converter configurator";

// Where this program draws a caption under a button's picture or over a page, it speaks the
// window's language too.
const OwnText kOwnCaptions[] = {
    {"TableTitle_txt", "Таблица", "Table"},
    {"LogTitle_txt", "Лог", "Log"},
    {"DashTitle_txt", "Панель приборов", "Dashboard"},
    {"MoreTitle_txt", "Ещё", "More"},
    {"BTTabSel_rect", "Bluetooth", "Bluetooth"},
    {"TabTabSel_rect", "Таблица", "Table"},
    {"LogTabSel_rect", "Лог", "Log"},
    {"DashTabSel_rect", "Приборы", "Dashboard"},
    {"MoreTabSel_rect", "Ещё", "More"},
    {"TabOpen_rect", "Открыть", "Open"},
    {"TabSave_rect", "Сохранить", "Save"},
    {"LogOpen_rct", "Открыть", "Open"},
    {"LogSave_rct", "Сохранить", "Save"},
    {"ReadTab_rect", "Прочитать", "Read"},
    {"WriteTab_rect", "Записать", "Write"},
    {"DashReadTab_rect", "Прочитать", "Read"},
    {"DashWriteTab_rect", "Записать", "Write"},
    {"SaveAll_rect", "Всё", "All"},
    {"RoundRect5", "Всё", "All"},
    {"Defaults_rct", "По умолчанию", "Defaults"},
    {"TabReset_rect", "Сброс", "Reset"},
    {"ProgramName_lbl", kProgramNameRussian, kProgramNameEnglish},
    {"FwUpd_rect", "Прошивка", "Firmware"},
};

const OwnText kFileBrowserCaptions[] = {
    {"DeleteFile_btn", "Удалить", "Delete"},
};

// Each row gives one entry in either language, so entry n is the same help line in both.
const HotKeyLine kHotKeyLines[] = {
    {"Горячие клавиши:", "Hot keys:"},
    {"", ""},
    {"'S'- Старт и стоп панели приборов", "'S'- Start and stop the dashboard"},
    {"'Пробел'- Маркер лога", "'Space'- Log marker"},
    {"", ""},
    {"", ""},
    {"'Стрелки Верх/Вниз'-Ручная коррекция", "'Up/Down arrows'-Manual correction"},
    {"'Q'- Коррекция=0", "'Q'- Correction=0"},
    {"'Enter'-Внести  коррекцию в таблицу", "'Enter'- Apply correction to table"},
    {"'I'-Внести коррекцию в таблицу IAT", "'I'- Apply correction to IAT table"},
    {"'O'-Внести коррекцию в таблицу ECT", "'O'- Apply correction to ECT table"},
    {"", ""},
    {"'A'- Автокоррекция вкл-выкл", "'A'- Autocorrection on-off"},
    {"'Z'-Аавтокоррекция сглаживания маф", "'Z'- MAF Smoothing autocorection"},
    {"'W'-Сброс обученных точек в окне коррекции", "'W'- Clear trained points in corr.window"},
    {"'E'-Сброс всех обученных точек", "'E'- Clear all trained points"},
    {"", ""},
    {"'R'- Сброс конвертера", "'R'- Reset converter"},
};

// The one test for English behind the text choices here: flag 1 gives true, while 0, 2 and 255
// give false and so lead to Russian.
bool english(quint8 flag)
{
    return flag == 1;
}

// Decodes the chosen text as UTF-8, so this source must stay saved in UTF-8 or the Cyrillic texts
// would be garbled.
QString pick(quint8 flag, const char* ru, const char* en)
{
    return QString::fromUtf8(english(flag) ? en : ru);
}

// Takes the table as a reference to an array, so its length is deduced and a new row needs no
// count changed. Object names are decoded as Latin-1, unlike the texts.
template <class Row, size_t N>
QList<Caption> captions(const Row (&table)[N], quint8 flag)
{
    QList<Caption> result;
    for (const Row& c : table)
        result.append({QString::fromLatin1(c.ObjectName), pick(flag, c.Russian, c.English)});
    return result;
}

// Appends to the caller's list without clearing it, which lets captionedControls join several
// tables by calling it in turn.
template <size_t N>
void addControls(QList<CaptionedControl>& list, const CaptionText (&table)[N])
{
    for (const CaptionText& c : table)
        list.append({QString::fromLatin1(c.ObjectName), c.Kind, c.DesignHidden});
}

}  // namespace

QList<Caption> mainCaptions(quint8 flag)
{
    return captions(kMainCaptions, flag);
}

// Rows marked Hidden are returned as well, LabelEnrichment for one; visibility is a separate
// question, answered by designHidden.
QList<Caption> settingsCaptions(quint8 flag)
{
    return captions(kSettingsCaptions, flag);
}

QList<ComboItems> settingsComboItems(quint8 flag)
{
    QList<ComboItems> result;
    for (const ComboText& c : kSettingsCombos) {
        QStringList items;
        // Both branches are lists of the same const type inside the table, so the loop runs over
        // the row's own list. For ComboBoxO2Output, flag 1 gives "Counts N", "Volts V", "AFR".
        for (const char* item : english(flag) ? c.English : c.Russian)
            items << QString::fromUtf8(item);
        result.append({QString::fromLatin1(c.ObjectName), items});
    }
    return result;
}

// The nine main captions take indexes 0 to 8, LabelSmooth follows at 9, and the combo boxes come
// last. Captions from the OwnText tables are left out, since those rows have no kind.
QList<CaptionedControl> captionedControls()
{
    QList<CaptionedControl> list;
    addControls(list, kMainCaptions);
    addControls(list, kSettingsCaptions);
    for (const ComboText& c : kSettingsCombos)
        list.append({QString::fromLatin1(c.ObjectName), ControlKind::ComboBox, c.DesignHidden});
    return list;
}

// Builds the whole control list on each call and searches it from the front, so the first exact,
// case-sensitive match decides. Corr_btn gives true, Corr_lbl gives false.
bool designHidden(const QString& objectName)
{
    for (const CaptionedControl& c : captionedControls())
        if (c.ObjectName == objectName)
            return c.DesignHidden;
    // An unknown name counts as shown, so false does not prove that the control is in the tables.
    return false;
}

QList<Caption> ownCaptions(quint8 flag)
{
    return captions(kOwnCaptions, flag);
}

QList<Caption> fileBrowserCaptions(quint8 flag)
{
    return captions(kFileBrowserCaptions, flag);
}

QString programName(quint8 flag)
{
    return pick(flag, kProgramNameRussian, kProgramNameEnglish);
}

QStringList hotKeyLines(quint8 flag)
{
    QStringList lines;
    // Stands before the loop because pick would turn a flag such as 2 into Russian, while the help
    // has to come back empty for it.
    if (flag > 1)
        return lines;
    for (const HotKeyLine& line : kHotKeyLines)
        lines << pick(flag, line.Russian, line.English);
    return lines;
}

QString defaultsText(quint8 flag)
{
    return pick(flag, "Значения по умолчанию", "Defaults");
}

QString linkLostText(quint8 flag)
{
    return pick(flag, "Конвертер не подключен", "Converter is not connected");
}

FileDialogTexts fileDialogTexts(quint8 flag)
{
    // Filled by position in the order Open, Save, Cancel; the three fields have one type, so a
    // wrong order would compile unnoticed.
    return {pick(flag, "Открыть файл:", "Open File:"), pick(flag, "Сохранить файл:", "Save File:"),
            pick(flag, "Отмена", "Cancel")};
}

}  // namespace uitexts
