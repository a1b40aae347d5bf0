/*
 * Checks how the main window answers the messages that the link, the log and the file browser put
 * on its bus. Each test shows the window through the fixture, triggers a message and reads the
 * controls back. Messages go out through form->Broadcaster, which reaches the subscribers, or
 * through form->Dispatch, which reaches the window alone. Version replies are written into the
 * link's DeviceTest first, because MSG_BT_CONNECTED carries no data of its own. No converter is
 * attached here, so an attempted read shows up as a dialog.
 */
#include "app/file_frm.h"
#include "converter/widgets/table.h"
#include "converter/widgets/tps_panel.h"
#include "link/bt_method.h"
#include "link/rxtx.h"
#include "platform/clock.h"
#include "tabbed_form_fixture.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTimer>
#include <qcustomplot.h>

namespace {

// Each test gets its own fixture object, so the window and the virtual clock start afresh. panel
// is only a shortcut to form->TpsControls and goes stale if a test replaces form.
class MessageHandlerTest : public TabbedFormTest {
protected:
    void SetUp() override
    {
        showForm();
        panel = form->TpsControls;
    }
    void send(qint32 id)
    {
        TBroadcastMessage m{id};
        form->Broadcaster->Broadcast(m);
    }
    // Plays a device answer: the bytes go into the reply buffer, the count beside them, and only
    // then is the connection announced, since the handler judges what it finds there. The reply
    // must fit VersionReply, as std::copy does not check the length.
    void connectWith(std::initializer_list<quint8> reply)
    {
        auto& test = form->BtMethod->DeviceTest;
        // Clears what a former case left, so a reply of one byte is followed by zeros and not by
        // old bytes.
        test.VersionReply.fill(0);
        std::copy(reply.begin(), reply.end(), test.VersionReply.begin());
        test.VersionReplyReceived = static_cast<qint32>(reply.size());
        send(MSG_BT_CONNECTED);
    }
    // Collects the indices in rising order, so the result can be compared directly with a sorted
    // list.
    QList<int> offeredPresets() const
    {
        QList<int> items;
        for (int i = 0; i < kPresetCount; ++i)
            if (panel->PresetItemVisible(i))
                items << i;
        return items;
    }
    TTpsPanel* panel = nullptr;
    // Must stay above scopedClock, which is built from it; members are built in this order and
    // destroyed in reverse.
    platform::VirtualClock clock;
    platform::ScopedClock scopedClock{clock};
};

TEST_F(MessageHandlerTest, StreamStartLocksTheParameterControlsAndStopUnlocks)
{
    const QStringList names{"DashWriteTab_rect", "DashReadTab_rect", "WriteTab_rect", "ReadTab_rect", "ComboBoxO2"};
    // Straight to the window: the log component behind it on the bus would need a link.
    TLogStartMessage start;
    form->Dispatch(start);
    for (const QString& name : names)
        EXPECT_FALSE(form->findChild<QWidget*>(name)->isEnabled()) << name.toStdString();
    // Sets the pictures to the running state by hand, so the last two checks prove that the stop
    // message swapped them back.
    form->Start_img->hide();
    form->Stop_img->show();
    TBroadcastMessage stop{MSG_LOG_STOP};
    form->Dispatch(stop);
    for (const QString& name : names)
        EXPECT_TRUE(form->findChild<QWidget*>(name)->isEnabled()) << name.toStdString();
    EXPECT_FALSE(form->Start_img->isHidden());
    EXPECT_TRUE(form->Stop_img->isHidden());
}

// One message feeds the number box, the strips, the chart line and both gauges. The angle is sent
// in tenths of a degree, so 245 stands for 24.5.
TEST_F(MessageHandlerTest, LiveValuesReachTheGauges)
{
    const QLocale saved;
    // The expected texts carry a decimal point, so the default locale is fixed before the first
    // message is formatted.
    QLocale::setDefault(QLocale::c());
    auto& p = form->TableComp->TpsParams;
    p[3] = 245;
    p[5] = 100;
    p[8] = 600;
    panel->SettingsCombo->setCurrentIndex(1);
    auto* bar = child<platform::Shape>("OxMeter_rect");
    auto* o2Text = child<QLabel>("OxValue_lbl");
    ASSERT_TRUE(bar && o2Text);
    EXPECT_EQ(bar->parentWidget(), form->OxBase_rect);
    form->MTabControl->setCurrentIndex(3);
    form->OxBase_rect->show();
    // The layout sizes the gauge only once its page is visible; a width read earlier would make
    // the bar checks below meaningless.
    ASSERT_TRUE(settle([&] { return form->OxBase_rect->isVisible() && form->OxBase_rect->width() > 100; }));
    const int gaugeWidth = form->OxBase_rect->width();

    TLiveDataMessage m;
    m.LiveValues[1] = 245;
    // 127 and 385 are expected as 0.62V and 1.88V, which fits 5 volts over about 1024 steps: 385 *
    // 5 / 1024 = 1.88. The 255 of the next value gives the full 5V, so its scale ends at 255.
    m.LiveValues[3] = 127;
    m.LiveValues[4] = 385;
    m.LiveValues[5] = 255;
    m.O2Bar = 300;
    m.O2Colour = 0xFF00FF00;
    m.O2Text = QStringLiteral("0.62V");
    form->Broadcaster->Broadcast(m);

    EXPECT_DOUBLE_EQ(form->TPSAngle_numbox->value(), 24.5);
    EXPECT_EQ(panel->Out1_lbl->text(), QStringLiteral("0.62V"));
    EXPECT_EQ(panel->Out2_lbl->text(), QStringLiteral("1.88V"));
    EXPECT_EQ(panel->At_lbl->text(), QStringLiteral("5V"));
    // The live angle is drawn as an upright line: two points, the first at 24.5 on the angle axis
    // and the second reaching up to 5.5.
    ASSERT_EQ(panel->AngleSeries->data()->size(), 2);
    EXPECT_DOUBLE_EQ(panel->AngleSeries->data()->at(0)->key, 24.5);
    EXPECT_DOUBLE_EQ(panel->AngleSeries->data()->at(1)->value, 5.5);
    EXPECT_TRUE(panel->Out1Rect->property("fillSolid").toBool());  // 245 <= 245 + 5
    EXPECT_TRUE(panel->Out2Rect->property("fillSolid").toBool());
    EXPECT_EQ(panel->Out2Rect->property("fillColour").toUInt(), 0xFFDF9BABu);  // rising: below the wide-open angle
    auto* throttle = child<QWidget>("ThrottleMeter_rect");
    ASSERT_NE(throttle, nullptr);
    EXPECT_EQ(throttle->parentWidget(), form->Throttle_rect);
    const int throttleHeight = form->Throttle_rect->height();
    // The cast drops the fraction, as the gauge does: a height of 180 gives 245 * 180 / 900 = 49
    // pixels.
    EXPECT_EQ(throttle->height(), static_cast<int>(245 * throttleHeight / 900.0));  // 24.5 of 90 degrees
    EXPECT_EQ(throttle->y() + throttle->height(), throttleHeight);                  // grows from the bottom
    EXPECT_GT(throttle->height(), 0);
    EXPECT_EQ(bar->width(), gaugeWidth);  // 300 counts as 255: full
    EXPECT_EQ(bar->height(), form->OxBase_rect->height());
    EXPECT_EQ(bar->fillColour(), QColor::fromRgba(0xFF00FF00));
    EXPECT_EQ(o2Text->text(), QStringLiteral("0.62V"));

    // 51 is a fifth of 255, so the bar takes a fifth of the gauge, rounded down.
    m.O2Bar = 51;
    form->Broadcaster->Broadcast(m);
    EXPECT_EQ(bar->width(), static_cast<int>(51 * gaugeWidth / 255.0));
    // No message follows the resize: the bar has to follow the height of its base by itself.
    form->OxBase_rect->resize(gaugeWidth, form->OxBase_rect->height() + 10);
    EXPECT_EQ(bar->height(), form->OxBase_rect->height());

    // A negative value is held at zero, just as 300 was held at 255 above.
    m.O2Bar = -5;
    // The voltage is formatted with the default locale in force when the message arrives, so the
    // same 127 now reads with a comma.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    form->Broadcaster->Broadcast(m);
    EXPECT_EQ(bar->width(), 0);
    EXPECT_EQ(panel->Out1_lbl->text(), QStringLiteral("0,62V"));
    // The default locale belongs to the whole process; left Russian, it would reach the tests that
    // run afterwards.
    QLocale::setDefault(saved);
}

// While the stream runs the OUT1 strip goes from filled to empty and back with the angle; its
// voltage stays readable either way, and neither the strip nor the chart below it moves.
TEST_F(MessageHandlerTest, Out1StripTextStaysReadableWhileStreaming)
{
    form->TableComp->TpsParams[3] = 245;
    panel->SettingsCombo->setCurrentIndex(1);
    form->MTabControl->setCurrentIndex(3);
    ASSERT_TRUE(settle([&] { return panel->Out1_lbl->isVisible(); }));
    TLiveDataMessage m;
    m.LiveValues[3] = 512;
    QRect strip, chart;
    // With the parameter at 245 the strip is filled up to 245 + 5 = 250: 100 fills it, 600 empties
    // it, and the second 100 fills it again.
    for (qint32 angle : {100, 600, 100}) {
        SCOPED_TRACE(angle);
        m.LiveValues[1] = angle;
        form->Broadcaster->Broadcast(m);
        EXPECT_EQ(panel->Out1Rect->property("fillSolid").toBool(), angle <= 250);
        QCoreApplication::processEvents();
        // The contrast is measured on the whole window, so the label's rectangle is mapped into
        // window coordinates.
        const QRect label(panel->Out1_lbl->mapTo(form.get(), QPoint(0, 0)), panel->Out1_lbl->size());
        EXPECT_GE(testsupport::textContrast(form.get(), label), 4.5);
        // The null rectangle marks the first pass, which records both geometries; the two later
        // passes are the ones that can show a shift.
        if (strip.isNull()) {
            strip = panel->Out1Rect->geometry();
            chart = panel->TracksChart->geometry();
        }
        EXPECT_EQ(panel->Out1Rect->geometry(), strip);
        EXPECT_EQ(panel->TracksChart->geometry(), chart);
    }
}

// LiveValues[4] is the value behind the OUT2 voltage. Under preset 4 even a high 800 must leave
// the OUT2 strip empty, while OUT1 still fills.
TEST_F(MessageHandlerTest, Bmw3PinNeverFillsOut2)
{
    panel->SettingsCombo->setCurrentIndex(4);
    TLiveDataMessage m;
    m.LiveValues[4] = 800;
    form->Broadcaster->Broadcast(m);
    EXPECT_TRUE(panel->Out1Rect->property("fillSolid").toBool());
    EXPECT_FALSE(panel->Out2Rect->property("fillSolid").toBool());
}

// The first byte of the reply is the device code and selects the presets; the last one, 0x12, is a
// version the window accepts.
TEST_F(MessageHandlerTest, AcceptedVersionOffersThePresetsOfTheDevice)
{
    struct Case {
        const char* name;
        std::initializer_list<quint8> reply;
        QList<int> offered;
        bool atShown;
    };
    const Case cases[] = {
        {"code 4", {4, 0, 0x12}, {0, 5}, true},
        {"code 3", {3, 0, 0x12}, {0, 1, 2}, true},
        {"code 0", {0, 0, 0x12}, {0, 1, 3, 4}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Shown before each pass, so code 0 has to hide it and the other codes have to leave it or
        // show it.
        panel->RectangleAT->show();
        form->Start_img->hide();  // dashboard running: nothing is read
        for (const char* name : {"Menu_lay", "Layout1"})
            child<QWidget>(name)->setEnabled(false);  // as an earlier refusal left them
        connectWith(c.reply);
        EXPECT_TRUE(form->RxTx->ConverterConnected);
        EXPECT_EQ(offeredPresets(), c.offered);
        EXPECT_EQ(!panel->RectangleAT->isHidden(), c.atShown);
        EXPECT_TRUE(panel->SettingsCombo->isEnabled());
        for (const char* name : {"Menu_lay", "Layout1"})
            EXPECT_TRUE(child<QWidget>(name)->isEnabled()) << name;
        // With no converter attached a read would end in a dialog, so an empty list proves that
        // none was tried.
        EXPECT_TRUE(dialogs.messages().isEmpty());
    }
}

TEST_F(MessageHandlerTest, AcceptedVersionWithTheDashboardStoppedReadsTheParameters)
{
    // Starts away from page 3, so the change of page below can only come from the message.
    form->MTabControl->setCurrentIndex(0);
    connectWith({4, 0, 0x12});
    EXPECT_EQ(form->MTabControl->currentIndex(), 3);
    // No converter behind the link: the read was tried and reported its failure.
    EXPECT_TRUE(settle([&] { return !dialogs.messages().isEmpty(); }));
}

TEST_F(MessageHandlerTest, RefusedVersionWritesTheDiagnostics)
{
    // Compared character for character, so the spelling and line breaks must stay exactly as the
    // window writes them.
    const QString warning = QStringLiteral("\n\nВНИМАНИЕ!!!\nВАМ НЕОБХОДИМО ОБНОВИТь ПРОШИВКУ!!! \n\n"
                                           "ATTENTION!!!\nYOU NEEED TO UPDATE THE FIRMWARE!!\n"
                                           "\n\nДиагностика/Diagnostics:");
    struct Case {
        const char* name;
        std::initializer_list<quint8> reply;
        QString diagnostics;
    };
    // BNTR shows 3 in both cases, BR follows the number of bytes that came, and RD lists those
    // bytes in decimal: 0x11 becomes 17. A lone 0x12 is refused too, for it stands first and not
    // third.
    const Case cases[] = {
        {"version 0x11", {4, 0, 0x11}, QStringLiteral("\nBNTR: 3\nBR: 3\n\nRD: \n4\n0\n17")},
        {"one byte 0x12", {0x12}, QStringLiteral("\nBNTR: 3\nBR: 1\n\nRD: \n18")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The earlier text must survive in front of the warning; setting it on each pass also
        // drops the warning of the pass before.
        form->TextConnection->setPlainText(QStringLiteral("log"));
        connectWith(c.reply);
        EXPECT_EQ(form->TextConnection->toPlainText(), QStringLiteral("log") + warning + c.diagnostics);
        EXPECT_EQ(offeredPresets(), QList<int>({0}));
        EXPECT_FALSE(panel->SettingsCombo->isEnabled());
        // The dashboard's commands and body are locked; the way to the firmware update is not.
        for (const char* name : {"Menu_lay", "Layout1"})
            EXPECT_FALSE(child<QWidget>(name)->isEnabled()) << name;
        EXPECT_FALSE(form->StartStop_rect->isEnabled());
        EXPECT_FALSE(panel->isEnabled());
        EXPECT_TRUE(form->DashMore_rect->isEnabled());
        EXPECT_TRUE(dialogs.messages().isEmpty());  // nothing was read
    }
}

TEST_F(MessageHandlerTest, ChosenFilesGoByTheirExactExtension)
{
    struct Case {
        bool save;
        const char* extension;
        const char* file;
        bool written;
    };
    // The Extension field decides, not the file name: TAB with b.tab writes nothing, because the
    // comparison respects case. Loading a missing file must not create it.
    const Case cases[] = {
        {true, "tab", "a.tab", true},
        {true, "TAB", "b.tab", false},
        {true, "enc", "c.enc", false},
        {false, "tab", "missing.tab", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TFileChosenMessage m;
        m.Save = c.save;
        m.Extension = QString::fromLatin1(c.extension);
        m.FileName = scratch.filePath(QString::fromLatin1(c.file));
        form->Broadcaster->Broadcast(m);
        EXPECT_EQ(QFile::exists(m.FileName), c.written);
    }
}

TEST_F(MessageHandlerTest, FileBrowserOkSavesTheTable)
{
    // The global pointer is set only while the browser lives: the inner scope destroys the browser
    // before the pointer is cleared.
    TabbedForm = form.get();
    form->WorkFolder = scratch.path();
    {
        TFile_frm browser(form.get());
        // Given without an extension; the file expected at the end carries the one passed to
        // ShowSaveDialog.
        browser.ChosenFileName = QStringLiteral("D16122026T17_05_03");
        browser.ShowSaveDialog(QStringLiteral("tab"));
        EXPECT_EQ(browser.Broadcaster, form->Broadcaster.get());
        browser.Ok_btnClick();
    }
    TabbedForm = nullptr;
    EXPECT_TRUE(QFile::exists(scratch.filePath(QStringLiteral("D16122026T17_05_03.tab"))));
}

TEST_F(MessageHandlerTest, LinkLostRestartsTheCountdown)
{
    form->RxTx->ConverterConnected = true;
    form->BtMethod->Connected = true;  // marked up, but without a socket: no new connection
    // Any value other than 60 will do: it shows that the message started the count again.
    form->Countdown = 3;
    send(MSG_LINK_LOST);
    EXPECT_FALSE(form->RxTx->ConverterConnected);
    EXPECT_EQ(form->Countdown, 60);
    EXPECT_EQ(form->BtTime_lbl->text(), QStringLiteral("60"));
    EXPECT_TRUE(form->TimerBT->isActive());
    EXPECT_TRUE(form->BtMethod->Connected);
    // Ends the countdown the message started, so no tick follows the checks.
    form->TimerBT->stop();
}

// The log text takes the place of the old memo, whereas the refused version above is appended to
// it.
TEST_F(MessageHandlerTest, ConnectionLogReplacesTheMemo)
{
    form->TextConnection->setPlainText(QStringLiteral("old"));
    TTextMessage m;
    m.Msg = MSG_CONNECTION_LOG;
    m.Text = QStringLiteral("step 1\nstep 2");
    form->Broadcaster->Broadcast(m);
    EXPECT_EQ(form->TextConnection->toPlainText(), m.Text);
    send(5);  // an id nobody handles changes nothing
    EXPECT_EQ(form->TextConnection->toPlainText(), m.Text);
}

}  // namespace
