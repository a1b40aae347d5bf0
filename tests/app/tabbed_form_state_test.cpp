/*
 * Drives the real window to check that its settings survive in the program state file and that its
 * captions follow the language. The state tests work around show() and close(): the start-up reads
 * whatever bytes the file holds by then, and closing writes the file again from the window's
 * present settings. The language tests begin with a shown window, switch it through
 * ApplyLanguage() or the language button, and compare the controls with the uitexts tables.
 * Expected bytes come from the program's own codec, so a round trip is compared byte for byte.
 */
#include "app/core/program_state_codec.h"
#include "app/core/ui_texts.h"
#include "link/bt_method.h"
#include "log/widgets/tab_grid.h"
#include "platform/widgets/chart_base.h"
#include "tabbed_form_fixture.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QToolButton>

namespace {

// Leaves the window unshown, unlike LanguageTest, so that a test can prepare the state file first.
// A file written after startForm() would miss the start-up's read.
class StateFileTest : public TabbedFormTest {
protected:
    // Shows the window keeping what the start-up reported.
    void startForm()
    {
        form->show();
        // Asked straight after show(), so the start-up has to finish inside that call. A failed
        // ASSERT here leaves this helper but not the test that called it.
        ASSERT_TRUE(form->InitDone());
    }
    void writeStateFile(const QByteArray& bytes)
    {
        // The form exists before it is shown and already knows its path. WriteOnly truncates an
        // older file, and QFile's destructor closes it, so the bytes are on disk when this
        // returns.
        QFile f(form->ProgramStateFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray stateFile()
    {
        QFile f(form->ProgramStateFile);
        // A file that cannot be opened gives an empty array, the same as an empty file, so a
        // comparison with encoded settings fails instead of stopping the test.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString cell(int column, int row)
    {
        // The helper takes the column first while QTableWidget takes the row first: cell(3, 4) is
        // column 3, row 4, the order setWord(3, 4, ...) uses. A cell without an item reads as
        // empty text.
        const QTableWidgetItem* item = form->StringGrid2->item(row, column);
        return item ? item->text() : QString();
    }
    // Every setting away from its default.
    static ProgramState handMade()
    {
        ProgramState s;
        s.LanguageFlag = 1;
        s.O2SensorType = 3;
        s.O2Output = 2;
        s.AutoCorrType = 1;
        s.TpsSetup = 1;
        s.VFall = 1;
        s.MafPulsations = 12;
        s.FastStep = 3;
        s.FineStep = 5;
        s.ForcedIdleRpm = 1700;
        s.ForcedIdleTps = 4;
        s.O2Ref = 147;
        // A negative value, so the sign has to survive the encoding, the number box and the save.
        s.O2Offset = -7;
        s.DashChartShown = 1;
        s.Grid = O2GridBlock::filled(147, 6500, 100);
        s.Grid.TpsMin = 17;
        s.Grid.TpsMax = 230;
        // The largest unsigned 16-bit word: read as a signed one it would show as -1 in the table
        // instead of 65535.
        s.Grid.setWord(3, 4, 65535);
        s.RememberedAddress = QStringLiteral("98:D3:31:F5:12:AB");
        s.WorkFolder = QStringLiteral("/srv/Логи");
        // The three cell numbers differ from each other, so a mix-up between these fields would be
        // noticed.
        s.CellIndexA = 5;
        s.CellIndexB = 6;
        s.KickDownCell = 7;
        s.MultimeterChannel = 4;
        return s;
    }
};

TEST_F(StateFileTest, MissingFileIsReportedOnceAndTheDefaultsTaken)
{
    startForm();
    // The whole list is compared, so a second report of the same missing file would fail here as
    // well.
    EXPECT_EQ(dialogs.messages(),
              QStringList({QStringLiteral("SaveLoadProgramState_SaveError_1:\nФайл конфигурации отсутствует\n"
                                          "Config file does'n exist\n")}));
    EXPECT_EQ(form->LanguageFlag, 0);
    EXPECT_EQ(form->WorkFolder, QDir::currentPath());
    EXPECT_EQ(form->MultimeterChannel, 1);
    EXPECT_EQ(form->RefGrid->TpsMin, 0);
    EXPECT_EQ(form->RefGrid->TpsMax, 255);
    EXPECT_EQ(cell(1, 0), QStringLiteral("25"));
    EXPECT_EQ(cell(0, 0), QStringLiteral("100"));
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("TpsMin_lbl"))->text(), QStringLiteral("Min=0"));

    // What the first close writes is the default file.
    form->close();
    // The work folder is the one default set by hand, because the current path is known only at
    // run time. Comparing the bytes also shows that untouched controls save the same values as a
    // default-constructed ProgramState.
    ProgramState defaults;
    defaults.WorkFolder = QDir::currentPath();
    EXPECT_EQ(stateFile(), encodeProgramState(defaults));
}

TEST_F(StateFileTest, HandMadeFileReachesTheControlsAndIsSavedBackUnchanged)
{
    const QByteArray bytes = encodeProgramState(handMade());
    writeStateFile(bytes);
    startForm();
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(form->LanguageFlag, 1);
    EXPECT_EQ(child<QComboBox>("ComboBoxO2")->currentIndex(), 3);
    EXPECT_EQ(child<QComboBox>("ComboBoxO2Output")->currentIndex(), 2);
    EXPECT_EQ(child<QComboBox>("ComboBoxO2Output")->currentText(), QStringLiteral("AFR"));
    EXPECT_EQ(child<QComboBox>("ComboBoxAutoCorrType")->currentIndex(), 1);
    // The English wording shows that the language from the file was applied too, and that filling
    // the box with English items kept index 1 selected.
    EXPECT_EQ(child<QComboBox>("ComboBoxTpsSetup")->currentText(), QStringLiteral("Volts V"));
    EXPECT_TRUE(child<QRadioButton>("VFall_rb")->isChecked());
    EXPECT_EQ(child<QDoubleSpinBox>("ForcedIdleRpm_nbox")->value(), 1700);
    EXPECT_EQ(child<QDoubleSpinBox>("O2Ref_numbox")->value(), 147);
    EXPECT_EQ(child<QDoubleSpinBox>("O2Offset_numbox")->value(), -7);
    // isHidden() reads the chart's own hide flag, so the answer does not depend on which page is
    // in front, as isVisible() would.
    EXPECT_FALSE(form->DashChart->isHidden());
    EXPECT_EQ(cell(3, 4), QStringLiteral("65535"));
    EXPECT_EQ(cell(1, 0), QStringLiteral("147"));
    EXPECT_EQ(child<QLabel>("TpsMin_lbl")->text(), QStringLiteral("Min=17"));
    EXPECT_EQ(child<QLabel>("TpsMax_lbl")->text(), QStringLiteral("Max=230"));
    EXPECT_EQ(form->BtMethod->RememberedAddress(), QStringLiteral("98:D3:31:F5:12:AB"));
    EXPECT_EQ(form->WorkFolder, QStringLiteral("/srv/Логи"));
    EXPECT_EQ(form->CellIndexA, 5);
    EXPECT_EQ(form->CellIndexB, 6);
    EXPECT_EQ(form->KickDownCell, 7);
    EXPECT_EQ(form->MultimeterChannel, 4);

    form->close();
    // Covers the fields not looked at above as well, such as FastStep, FineStep and ForcedIdleTps:
    // a value lost on the way to a control or back changes the bytes.
    EXPECT_EQ(stateFile(), bytes);
}

TEST_F(StateFileTest, FileCutInsideTheGridKeepsWhatWasReadAndDefaultsTheRest)
{
    // The settings expected from handMade() below are those read before the cut, such as the
    // sensor type 3 and the pulsations 12. The others return to their defaults, although the full
    // file had a different value for each of them.
    writeStateFile(encodeProgramState(handMade()).left(1000));
    startForm();
    EXPECT_EQ(dialogs.messages(), QStringList({QStringLiteral("SaveLoadProgramState_LoadError_2:\nStream read error")}));
    EXPECT_EQ(child<QComboBox>("ComboBoxO2")->currentIndex(), 3);
    EXPECT_EQ(child<QDoubleSpinBox>("MafPulsations_nbox")->value(), 12);
    EXPECT_FALSE(form->DashChart->isHidden());
    EXPECT_EQ(form->LanguageFlag, 0);
    EXPECT_EQ(form->WorkFolder, QDir::currentPath());
    EXPECT_EQ(form->MultimeterChannel, 1);
    EXPECT_EQ(form->RefGrid->TpsMax, 255);
    // The default 25 and not the file's 147: a grid that was read only in part does not reach the
    // table.
    EXPECT_EQ(cell(1, 0), QStringLiteral("25"));
    EXPECT_EQ(form->BtMethod->RememberedAddress(), QStringLiteral("UNKNOWN_ADDRESS"));
}

TEST_F(StateFileTest, NumberBoxesAreSavedCutTowardZero)
{
    startForm();
    auto* fast = child<QDoubleSpinBox>("Fast_nbox");
    auto* offset = child<QDoubleSpinBox>("O2Offset_numbox");
    // QDoubleSpinBox rounds a value to its number of decimals when it is set. With no decimals 2.9
    // would become 3 before the save had anything to cut.
    fast->setDecimals(1);
    offset->setDecimals(1);
    fast->setValue(2.9);
    offset->setValue(-2.9);
    // An empty selection is index -1, which comes back from the file as 255, its value in an
    // unsigned byte.
    child<QComboBox>("ComboBoxO2")->setCurrentIndex(-1);
    form->close();
    const DecodedProgramState d = decodeProgramState(stateFile());
    // Without a complete decode the fields below could be defaults instead of saved values.
    ASSERT_TRUE(d.complete());
    EXPECT_EQ(d.State.FastStep, 2);
    // Cutting toward zero gives -2, where rounding or flooring -2.9 would give -3.
    EXPECT_EQ(d.State.O2Offset, -2);
    EXPECT_EQ(d.State.O2SensorType, 255);  // no selection
}

class LanguageTest : public TabbedFormTest {
protected:
    void SetUp() override { showForm(); }
    // Reads a caption whatever class carries it. QAbstractButton covers push, tool and radio
    // buttons alike, and a missing control or one of another class gives "?", which shows up as a
    // plain mismatch because qobject_cast accepts null.
    QString textOf(const QString& name)
    {
        QWidget* w = form->findChild<QWidget*>(name);
        if (auto* label = qobject_cast<QLabel*>(w))
            return label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            return button->text();
        if (auto* shape = qobject_cast<platform::Shape*>(w))
            return shape->text();
        return QStringLiteral("?");
    }
    // Compares the whole window with the tables for one flag: single captions, the items of the
    // combo boxes, the hot key help and the global DefaultsText. The ASSERT inside ends this
    // helper only, so the calling test continues after it.
    void expectLanguage(quint8 flag)
    {
        for (const auto& c : uitexts::mainCaptions(flag) + uitexts::settingsCaptions(flag) + uitexts::ownCaptions(flag))
            EXPECT_EQ(textOf(c.ObjectName), c.Text) << c.ObjectName.toStdString();
        for (const auto& c : uitexts::settingsComboItems(flag)) {
            auto* box = form->findChild<QComboBox*>(c.ObjectName);
            ASSERT_NE(box, nullptr) << c.ObjectName.toStdString();
            QStringList items;
            for (int i = 0; i < box->count(); ++i)
                items << box->itemText(i);
            EXPECT_EQ(items, c.Items);
        }
        EXPECT_EQ(form->Memo1->toPlainText().split(QLatin1Char('\n')), uitexts::hotKeyLines(flag));
        EXPECT_EQ(DefaultsText, uitexts::defaultsText(flag));
    }
};

// Every control the caption tables name is one of the window's own, of its kind, and hidden
// exactly where the window keeps it hidden.
TEST_F(LanguageTest, EveryCaptionedControlExists)
{
    using K = uitexts::ControlKind;
    for (const uitexts::CaptionedControl& c : uitexts::captionedControls()) {
        SCOPED_TRACE(c.ObjectName.toStdString());
        // All matches are collected because findChild() would quietly return one of several
        // controls sharing a name, and a caption could then go to the wrong one.
        const QList<QWidget*> found = form->findChildren<QWidget*>(c.ObjectName);
        ASSERT_EQ(found.size(), 1);
        QWidget* w = found.first();
        // The class is checked per kind because textOf() would read a tool button and a push
        // button equally well and so could not tell them apart.
        switch (c.Kind) {
        case K::Text:
            EXPECT_NE(qobject_cast<platform::Shape*>(w), nullptr);
            break;
        case K::SpeedButton:
            EXPECT_NE(qobject_cast<QToolButton*>(w), nullptr);
            break;
        case K::RadioButton:
            EXPECT_NE(qobject_cast<QRadioButton*>(w), nullptr);
            break;
        case K::Label:
            EXPECT_NE(qobject_cast<QLabel*>(w), nullptr);
            break;
        case K::Button:
            EXPECT_NE(qobject_cast<QPushButton*>(w), nullptr);
            break;
        case K::ComboBox:
            EXPECT_NE(qobject_cast<QComboBox*>(w), nullptr);
            break;
        }
        // The start-up also hides the storage button.
        const bool hidden = c.DesignHidden || c.ObjectName == QLatin1String("ButtonStorageManagement");
        // The flag is the control's own, so controls on pages that are not in front still count as
        // not hidden.
        EXPECT_EQ(w->isHidden(), hidden);
    }
}

TEST_F(LanguageTest, SwitchingThereAndBackRestoresEveryCaption)
{
    auto* tpsSetup = child<QComboBox>("ComboBoxTpsSetup");
    // Moves the box off index 0 first: replacing the items of a combo box can lose its selection,
    // and index 0 would not reveal that.
    tpsSetup->setCurrentIndex(1);
    form->ApplyLanguage(1);
    expectLanguage(1);
    form->ApplyLanguage(0);
    expectLanguage(0);
    form->ApplyLanguage(1);
    expectLanguage(1);
    EXPECT_EQ(tpsSetup->currentIndex(), 1);
    EXPECT_EQ(tpsSetup->currentText(), QStringLiteral("Volts V"));
    EXPECT_EQ(textOf(QStringLiteral("OsType_lbl")), QStringLiteral("Type "));
}

// The language button switches every caption, whichever page is shown; the connection page's
// title is the design's Bt_txt.
TEST_F(LanguageTest, TheLanguageButtonSwitchesEveryCaption)
{
    auto* title = form->findChild<QWidget*>(QStringLiteral("BtTop_rect"))->findChild<platform::Shape*>(QStringLiteral("Bt_txt"));
    ASSERT_NE(title, nullptr);
    form->MTabControl->setCurrentIndex(2);
    click("RoundRect1");
    // The click may take effect only after events have been handled, so the test waits for the
    // flag before it compares the captions.
    ASSERT_TRUE(settle([&] { return form->LanguageFlag == 1; }));
    expectLanguage(1);
    EXPECT_EQ(title->text(), QStringLiteral("Bluetooth devices"));
    form->MTabControl->setCurrentIndex(4);
    click("RoundRect1");
    ASSERT_TRUE(settle([&] { return form->LanguageFlag == 0; }));
    expectLanguage(0);
    EXPECT_EQ(title->text().toStdString(), "Bluetooth устройства");
}

// The captions the program adds beyond the language tables follow the switch too: each one
// leaves its English text for a Russian one and comes back.
TEST_F(LanguageTest, OwnCaptionsChangeWithTheLanguageAndComeBack)
{
    const struct {
        const char* control;
        const char* english;
    } rows[] = {
        {"ProgramName_lbl", "Converter configurator"},
        {"FwUpd_rect", "Firmware"},
        {"TabReset_rect", "Reset"},
        {"Defaults_rct", "Defaults"},
        {"TableTitle_txt", "Table"},
        {"LogTitle_txt", "Log"},
        {"DashTitle_txt", "Dashboard"},
        {"MoreTitle_txt", "More"},
        {"TabTabSel_rect", "Table"},
        {"LogTabSel_rect", "Log"},
        {"DashTabSel_rect", "Dashboard"},
        {"MoreTabSel_rect", "More"},
        {"TabOpen_rect", "Open"},
        {"TabSave_rect", "Save"},
        {"LogOpen_rct", "Open"},
        {"LogSave_rct", "Save"},
        {"ReadTab_rect", "Read"},
        {"WriteTab_rect", "Write"},
        {"DashReadTab_rect", "Read"},
        {"DashWriteTab_rect", "Write"},
        {"RoundRect5", "All"},
    };
    // One Cyrillic letter is enough, so a caption that mixes Russian with Latin names still counts
    // as Russian.
    const auto russian = [](const QString& text) {
        return std::any_of(text.begin(), text.end(), [](QChar c) { return c.script() == QChar::Script_Cyrillic; });
    };
    // Goes through English first, so the Russian text checked below is the result of a switch and
    // not what the start-up left.
    form->ApplyLanguage(1);
    form->ApplyLanguage(0);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.control);
        EXPECT_TRUE(russian(textOf(QString::fromLatin1(row.control)))) << textOf(QString::fromLatin1(row.control)).toStdString();
    }
    EXPECT_TRUE(russian(form->windowTitle())) << form->windowTitle().toStdString();
    form->ApplyLanguage(1);
    for (const auto& row : rows)
        EXPECT_EQ(textOf(QString::fromLatin1(row.control)), QString::fromLatin1(row.english)) << row.control;
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Converter configurator"));
}

// A language box is as wide as its longest item in either language, whichever language the
// window showed it in first.
TEST_F(LanguageTest, TheUnitsBoxShowsItsItemsWhole)
{
    auto* units = child<QComboBox>("ComboBoxO2Output");
    const auto fits = [units] {
        // Applies the pending layout at once; otherwise the box could still have the width it had
        // before its items changed.
        units->parentWidget()->layout()->activate();
        // The style is asked for the text field alone, since the arrow and the frame take part of
        // the box's width. An item wider than that field would be cut off.
        QStyleOptionComboBox option;
        option.initFrom(units);
        const int field =
            units->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, units).width();
        for (int i = 0; i < units->count(); ++i)
            if (units->fontMetrics().horizontalAdvance(units->itemText(i)) > field)
                return ::testing::AssertionFailure() << units->itemText(i).toStdString() << " in " << field << " px";
        return ::testing::AssertionSuccess();
    };
    // English is set before the box is first visible, because a QComboBox by default takes its
    // size from the items it holds at its first showing. The loop below then brings in the Russian
    // items.
    form->ApplyLanguage(1);
    form->MTabControl->setCurrentIndex(3);
    form->Oxygen_Sensor_layout->show();
    ASSERT_TRUE(settle([&] { return units->isVisible(); }));
    EXPECT_TRUE(fits());
    for (quint8 flag : {0, 1, 0}) {
        SCOPED_TRACE(flag);
        form->ApplyLanguage(flag);
        EXPECT_TRUE(fits());
    }
}

TEST_F(LanguageTest, AnyOtherFlagIsRussianWithoutHotKeyHelp)
{
    // Flag 2 has no captions of its own: it gets the Russian ones, but an empty hot key memo, so
    // the memo does not share that fallback.
    form->ApplyLanguage(2);
    EXPECT_EQ(textOf(QStringLiteral("Bt_txt")).toStdString(), "Bluetooth устройства");
    EXPECT_EQ(DefaultsText.toStdString(), "Значения по умолчанию");
    EXPECT_TRUE(form->Memo1->toPlainText().isEmpty());
}

}  // namespace
