#include "app/core/ui_texts.h"

namespace uitexts {
namespace {

struct CaptionText {
    const char* ObjectName;
    const char* Russian;
    const char* English;
};

struct HotKeyLine {
    const char* Russian;
    const char* English;
};

const CaptionText kMainCaptions[] = {
    {"Bt_txt", "Bluetooth устройства", "Bluetooth devices"},
    {"TabExtrap_btn", "Экстраполяция", "Extrapolation"},
    {"LogExtrap_btn", "Экстраполяция", "Extrapolation"},
    {"DashExtrap_btn", "Экстраполяция", "Extrapolation"},
    {"TabInterp_btn", "Интерполяция", "Interpolation"},
    {"LogInterp_btn", "Интерполяция", "Interpolation"},
    {"DashInterp_btn", "Интерполяция", "Interpolation"},
    {"Closed_rb", "Дроссель полностью закрыт", "Throttle fully closed"},
    {"Open_rb", "Дроссель полностью открыт", "Throttle fully open"},
};

const CaptionText kSettingsCaptions[] = {
    {"LabelSmooth", "Сглаживание", "Smoothing"},
    {"LabelEnrichment", "Обогащение УН", "Enrichment"},
    {"LabelTpsThreshold", "Переход на таб.№2", "Table 2 threshold"},
    {"LabelTpsThrhdValue", "при значении TPS>", "TPS>"},
    {"LabelMafTime", "Выборка MAF 1/100сек *", "MAF sampling 1/100sec *"},
    {"LabelThreshold", "Порог срабатывания", "Threshold"},
    {"LabelEnrichmentFactor", "Обогащение +%", "Enrichment +%"},
    {"LabelEnleanmentFactor", "Спад обогащения -%", "Enleanment -%"},
    {"Sensor_lbl", "Датчик:", "Sensor:"},
    {"Out_lbl", "Выход:", "Out:"},
    {"TpsSetup_lbl", "Насйтроки ДПДЗ", "TPS Setup"},
    {"Calibrate_btn", "Калибровать", "Calibrate"},
    {"RadioButton1", "Выход", "Out"},
    {"RadioButton2", "Смещение°", "Offset°"},
    {"TpsUnits_lbl", "Выводить в", "Units"},
    {"OsSettings_lbl", "Настройки лямбда зонда", "O2 Sensor Setup"},
    {"OsType_lbl", "Тип ЛЗ ", "Type "},
    {"O2Units_lbl", "Выводить в", "Units"},
    {"O2Offset_lbl", "Смещение", "Offset"},
    {"OsRefValues_lbl", "Опорные значения ЛЗ для автокоррекции", "Reference values of O2S for autocorrection"},
    {"OsTest_btn", "Тест на исправность", "Test"},
    {"FillO2RefGrid_btn", "Заполнить таблицу", "Fill in the table"},
    {"Corr_lbl", "Коррекция", "Correction"},
    {"Corr_btn", "Коррекция", "Correction"},
    {"AutocorrSetup_lbl", "Настройка автокоррекции", "Autocorrection setup"},
    {"VafMode1_lbl", "При увеличении расхода воздуха", "Factory airflow meter VAF characteristics "},
    {"VafMode2_lbl", "напряжение штатного расходомера:", "when airflow rising -output voltage is"},
    {"VRise_rb", "Увеличивается", "Rising"},
    {"VFall_rb", "Уменьшаяется", "Falling(INVERT)"},
    {"MafPulsations_lbl", "Мах. пульсации MAF", "Max. pulsations of MAF"},
    {"AutocorrIntervals_lbl", "Интервалы коррекции(* 0.1 сек)", "Autocorrection intervals(* 0.1 sec)"},
    {"Fast_lbl", "Быстрая", "Fast"},
    {"Fine_lbl", "Точная", "Fine"},
    {"ForcedIdle_lbl", "Определение принудительного ХХ", "Forced idle detector "},
    {"ButtonStorageManagement", "Настройки доступа к хранилищу", "Storage Management"},
};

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

bool english(quint8 flag)
{
    return flag == 1;
}

QString pick(quint8 flag, const char* ru, const char* en)
{
    return QString::fromUtf8(english(flag) ? en : ru);
}

template <size_t N>
QList<Caption> captions(const CaptionText (&table)[N], quint8 flag)
{
    QList<Caption> result;
    for (const CaptionText& c : table)
        result.append({QString::fromLatin1(c.ObjectName), pick(flag, c.Russian, c.English)});
    return result;
}

}  // namespace

QList<Caption> mainCaptions(quint8 flag)
{
    return captions(kMainCaptions, flag);
}

QList<Caption> settingsCaptions(quint8 flag)
{
    return captions(kSettingsCaptions, flag);
}

QList<ComboItems> settingsComboItems(quint8 flag)
{
    if (english(flag))
        return {{QStringLiteral("ComboBoxTpsSetup"), {QStringLiteral("Counts N"), QStringLiteral("Volts V")}},
                {QStringLiteral("ComboBoxO2Output"),
                 {QStringLiteral("Counts N"), QStringLiteral("Volts V"), QStringLiteral("AFR")}}};
    return {{QStringLiteral("ComboBoxTpsSetup"), {QStringLiteral("Отсчеты N"), QStringLiteral("Вольты V")}},
            {QStringLiteral("ComboBoxO2Output"),
             {QStringLiteral("Отсчеты N"), QStringLiteral("Вольты V"), QStringLiteral("AFR")}}};
}

QStringList hotKeyLines(quint8 flag)
{
    QStringList lines;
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

FileDialogTexts fileDialogTexts(quint8 flag)
{
    return {pick(flag, "Открыть файл:", "Open File:"), pick(flag, "Сохранить файл:", "Save File:"),
            pick(flag, "Отмена", "Cancel")};
}

}  // namespace uitexts
