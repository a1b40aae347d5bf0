/*
 * Compares the interface texts of both languages with literal copies, so a changed letter or
 * trailing space in a compared text fails a test. A language flag selects the table: 1 gives
 * English and the other values tried give Russian, except that the hot key help is empty for 2.
 * Captions come as lists of control name and text, which byName turns into maps. The combo boxes'
 * entries are kept apart from the captions, and the list of captioned controls has to cover both.
 */
#include "app/core/ui_texts.h"

#include <gtest/gtest.h>

#include <QMap>

namespace {

// A QMap keeps one text per name and sorts its keys. A name listed twice would therefore vanish
// silently here, which is why the tests count the lists themselves as well.
QMap<QString, QString> byName(const QList<uitexts::Caption>& captions)
{
    QMap<QString, QString> m;
    for (const auto& c : captions)
        m.insert(c.ObjectName, c.Text);
    return m;
}

TEST(UiTexts, EveryControlHasBothLanguagesVerbatim)
{
    QMap<QString, QString> russian = byName(uitexts::mainCaptions(0));
    // Merges the second table into the first; a control in both would keep the text from the
    // settings.
    russian.insert(byName(uitexts::settingsCaptions(0)));
    QMap<QString, QString> english = byName(uitexts::mainCaptions(1));
    english.insert(byName(uitexts::settingsCaptions(1)));
    EXPECT_EQ(uitexts::mainCaptions(0).size(), 9);
    // 37 controls: 35 captions and two combo boxes.
    EXPECT_EQ(uitexts::settingsCaptions(0).size() + uitexts::settingsComboItems(0).size(), 37);
    // keys() is sorted, so equal lists mean that both languages name the same controls, whatever
    // the order of their tables.
    EXPECT_EQ(russian.keys(), english.keys());
    // Each control once, every one of both tables and the two combo boxes.
    QStringList names;
    for (const auto& c : uitexts::captionedControls())
        names << c.ObjectName;
    EXPECT_EQ(names.size(), 9 + 37);
    // removeDuplicates returns how many entries it took out, so 0 means no name occurs twice.
    EXPECT_EQ(names.removeDuplicates(), 0);
    for (const QString& name : russian.keys())
        EXPECT_TRUE(names.contains(name)) << name.toStdString();

    struct Case {
        const char* control;
        const char* ru;
        const char* en;
    };
    const Case cases[] = {
        {"Bt_txt", "Bluetooth устройства", "Bluetooth devices"},
        {"Open_rb", "Дроссель полностью открыт", "Throttle fully open"},
        {"TpsSetup_lbl", "Насйтроки ДПДЗ", "TPS Setup"},
        {"OsType_lbl", "Тип ЛЗ ", "Type "},
        {"VafMode1_lbl", "При увеличении расхода воздуха", "Factory airflow meter VAF characteristics "},
        {"VFall_rb", "Уменьшаяется", "Falling(INVERT)"},
        {"ForcedIdle_lbl", "Определение принудительного ХХ", "Forced idle detector "},
        {"LabelTpsThreshold", "Переход на таб.№2", "Table 2 threshold"},
        {"ButtonStorageManagement", "Настройки доступа к хранилищу", "Storage Management"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        EXPECT_EQ(russian.value(QString::fromLatin1(c.control)).toStdString(), c.ru);
        EXPECT_EQ(english.value(QString::fromLatin1(c.control)).toStdString(), c.en);
    }
}

TEST(UiTexts, ComboItemsPerLanguage)
{
    const auto en = uitexts::settingsComboItems(1);
    ASSERT_EQ(en.size(), 2);
    EXPECT_EQ(en[0].ObjectName, QStringLiteral("ComboBoxTpsSetup"));
    EXPECT_EQ(en[0].Items, QStringList({"Counts N", "Volts V"}));
    EXPECT_EQ(en[1].ObjectName, QStringLiteral("ComboBoxO2Output"));
    EXPECT_EQ(en[1].Items, QStringList({"Counts N", "Volts V", "AFR"}));
    EXPECT_EQ(uitexts::settingsComboItems(0)[1].Items,
              QStringList({QStringLiteral("Отсчеты N"), QStringLiteral("Вольты V"), QStringLiteral("AFR")}));
}

TEST(UiTexts, HotKeyHelpHasEighteenLinesOrNone)
{
    const QStringList ru = uitexts::hotKeyLines(0);
    const QStringList en = uitexts::hotKeyLines(1);
    ASSERT_EQ(ru.size(), 18);
    ASSERT_EQ(en.size(), 18);
    EXPECT_EQ(en[0], QStringLiteral("Hot keys:"));
    EXPECT_EQ(ru[8].toStdString(), "'Enter'-Внести  коррекцию в таблицу");
    EXPECT_EQ(en[13], QStringLiteral("'Z'- MAF Smoothing autocorection"));
    EXPECT_EQ(ru[17].toStdString(), "'R'- Сброс конвертера");
    // The blank lines must sit at the same places in both languages.
    for (int blank : {1, 4, 5, 11, 16}) {
        EXPECT_TRUE(ru[blank].isEmpty());
        EXPECT_TRUE(en[blank].isEmpty());
    }
    EXPECT_TRUE(uitexts::hotKeyLines(2).isEmpty());
}

TEST(UiTexts, OtherFlagValuesReadAsRussian)
{
    EXPECT_EQ(uitexts::defaultsText(1), QStringLiteral("Defaults"));
    EXPECT_EQ(uitexts::defaultsText(7).toStdString(), "Значения по умолчанию");
    EXPECT_EQ(uitexts::linkLostText(1), QStringLiteral("Converter is not connected"));
    EXPECT_EQ(uitexts::linkLostText(3).toStdString(), "Конвертер не подключен");
    // A flag outside 0 and 1 has to give the same whole table as 0, not just one matching text.
    EXPECT_EQ(byName(uitexts::mainCaptions(7)), byName(uitexts::mainCaptions(0)));
    const auto en = uitexts::fileDialogTexts(1);
    EXPECT_EQ(en.Open, QStringLiteral("Open File:"));
    EXPECT_EQ(en.Save, QStringLiteral("Save File:"));
    EXPECT_EQ(en.Cancel, QStringLiteral("Cancel"));
    const auto ru = uitexts::fileDialogTexts(9);
    EXPECT_EQ(ru.Open.toStdString(), "Открыть файл:");
    EXPECT_EQ(ru.Save.toStdString(), "Сохранить файл:");
    EXPECT_EQ(ru.Cancel.toStdString(), "Отмена");
}

}  // namespace
