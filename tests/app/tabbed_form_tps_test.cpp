/*
 * Exercises the TPS panel through a shown window with no converter connected. Values enter
 * TableComp->TpsParams from the start-up preset, a loaded TAB file or the test itself, and are
 * checked again as the captions of the panel's radio buttons. The read and write buttons are
 * expected to report the missing connection, and repeated clicks on the background of the More
 * page to open the expert mode.
 */
#include "converter/tab_file.h"
#include "converter/widgets/table.h"
#include "converter/widgets/tps_panel.h"
#include "link/rxtx.h"
#include "tabbed_form_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QRadioButton>

TEST_F(TabbedFormTest, TpsPanelStandsOnTheDashboardWithItsButtons)
{
    showForm();
    for (const char* name : {"TpsPanel", "SettingsCombo", "PlusBtn", "MinusBtn", "TracksChart", "RbAlpha", "ReadTab_rect",
                             "WriteTab_rect", "DashReadTab_rect", "DashWriteTab_rect", "DashEngineTemp_rect"})
        EXPECT_NE(form->findChild<QObject*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(form->TpsPanel, form->TpsControls);
    EXPECT_TRUE(form->Layout44->isHidden());
    EXPECT_TRUE(form->DashEngineTemp_rect->isHidden());
}

TEST_F(TabbedFormTest, TheDashboardShowsTheSetFromStartUpAndRightAfterATabFileLoads)
{
    showForm();
    EXPECT_EQ(child<QRadioButton>("RB_OUT1")->text(), "hyst=4.883V") << "the standard preset of the start-up";

    TpsSet inFile = *presetValues(static_cast<int>(Preset::FiatStilo));
    // Far outside what is accepted for this entry. It is expected to arrive as 125, shown as
    // 12.5°, so the entry counts tenths of a degree.
    inFile[16] = 30000;
    QFile file(scratch.filePath(QStringLiteral("fiat.tab")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(encodeTabFile(inFile));
    file.close();
    TFileChosenMessage chosen;
    chosen.Extension = QStringLiteral("tab");
    chosen.FileName = file.fileName();
    // Announces the file as a chosen one. The file was closed before this, so its bytes are on
    // disk when the message is handled.
    form->Broadcaster->Broadcast(chosen);

    inFile[16] = 125;
    EXPECT_EQ(form->TableComp->TpsParams, inFile) << "what Write would send";
    EXPECT_EQ(child<QRadioButton>("RB_OUT1")->text(), "hyst=0.498V");
    EXPECT_EQ(child<QRadioButton>("RbAlpha")->text(), QString::fromUtf8("α=12.5°"));
    EXPECT_EQ(dialogs.messages().size(), 1) << "the changed offset is told";
}

TEST_F(TabbedFormTest, ReadButtonWithoutConverterStillTakesTheShownValuesAsMine)
{
    showForm();
    // Set behind the panel's back, so the caption α=-12.5° at the end proves that the panel was
    // refreshed from the table's set.
    form->TableComp->TpsParams[16] = -125;
    form->MTabControl->setCurrentIndex(1);
    click("ReadTab_rect");
    ASSERT_TRUE(settle([this] { return !dialogs.messages().isEmpty(); }));
    EXPECT_EQ(dialogs.messages(), QStringList{"Converter is not connected"});
    // The refusal comes first, then entry 0 is selected and the shown set is copied to
    // SavedTpsParams, even though nothing was read.
    ASSERT_TRUE(settle([this] { return child<QComboBox>("SettingsCombo")->currentIndex() == 0; }));
    EXPECT_EQ(form->TableComp->SavedTpsParams[16], -125);
    EXPECT_EQ(child<QRadioButton>("RbAlpha")->text(), QString::fromUtf8("α=-12.5°"));
}

TEST_F(TabbedFormTest, WriteButtonWithoutConverterSaysSo)
{
    showForm();
    form->MTabControl->setCurrentIndex(3);
    click("DashWriteTab_rect");
    ASSERT_TRUE(settle([this] { return !dialogs.messages().isEmpty(); }));
    EXPECT_EQ(dialogs.messages(), QStringList{"Converter is not connected"});
    EXPECT_FALSE(form->TableComp->WriteRunning());
}

TEST_F(TabbedFormTest, TwentyOneClicksOnTheMorePageOpenTheExpertMode)
{
    showForm();
    form->MTabControl->setCurrentIndex(4);
    auto* background = child<platform::Shape>("Rectangle16");
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(form->TpsControls->Rectangle16, background);
    auto* counts = child<QCheckBox>("InCounts_CheckBox");
    // Clicks 4 pixels in from the lower left corner, because QTest would otherwise aim at the
    // centre, where another control may lie on top.
    const auto clickBackground = [&] {
        QTest::mouseClick(background, Qt::LeftButton, {}, QPoint(4, background->height() - 4));
    };
    // Hides the other presets first, so that their return on the 21st click can be seen.
    form->TpsControls->OfferOnlyMine();
    for (int i = 0; i < 20; ++i)
        clickBackground();
    EXPECT_TRUE(counts->isHidden());
    EXPECT_EQ(background->fill(), platform::Shape::Fill::None);
    EXPECT_FALSE(form->TpsControls->PresetItemVisible(1));

    clickBackground();
    EXPECT_FALSE(counts->isHidden());
    EXPECT_EQ(background->fillColour(), QColor(0xFF808080));
    for (int i = 0; i < kPresetCount; ++i)
        EXPECT_TRUE(form->TpsControls->PresetItemVisible(i)) << i;
}

TEST_F(TabbedFormTest, BusyIndicatorIsTheConnectionSpinner)
{
    showForm();
    form->SetBusyIndicator(true);
    EXPECT_FALSE(form->BtAniIndicator->isHidden());
    form->SetBusyIndicator(false);
    EXPECT_TRUE(form->BtAniIndicator->isHidden());
}
