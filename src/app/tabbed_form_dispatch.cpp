// The main window's handling of the bus messages: the live gauges, the parameter controls
// locked while the stream runs, the firmware version test when a converter answers, the file
// commands of the file browser and the link restart.
#include "app/control_text.h"
#include "app/core/dispatch_rules.h"
#include "app/tabbed_form.h"
#include "converter/widgets/table.h"
#include "converter/widgets/tps_panel.h"
#include "link/bt_method.h"
#include "link/rxtx.h"
#include "log/widgets/tovix_log.h"
#include "platform/widgets/animation.h"
#include "platform/widgets/shape.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTimer>

namespace dr = dispatchrules;

namespace {

constexpr int kDashboardPage = 3;

// Controls of pages that other parts of the window build; a control not built is passed over.
template <class T = QWidget>
T* control(TTabbedForm& form, const char* name)
{
    return form.findChild<T*>(QString::fromLatin1(name));
}

void setEnabled(TTabbedForm& form, std::initializer_list<const char*> names, bool on)
{
    for (const char* name : names)
        if (QWidget* w = control(form, name))
            w->setEnabled(on);
}

void lockParameterControls(TTabbedForm& form, bool locked)
{
    for (QWidget* w : {form.DashWriteTab_rect, form.DashReadTab_rect, form.WriteTab_rect, form.ReadTab_rect})
        w->setEnabled(!locked);
    setEnabled(form, {"ComboBoxO2"}, !locked);
}

// An output strip: solid in its colour with dark text, or without fill, outlined in its colour
// with light text, so its texts stay readable on the dark page; both in the strip's frame style,
// which keeps its size. The colour is kept for the next fill; the strip is restyled only when its
// fill or colour changes, not at every tick.
void setStripFill(QFrame* strip, bool solid, std::optional<quint32> colour)
{
    const quint32 argb = colour ? *colour : strip->property("fillColour").toUInt();
    const QVariant shown = (qulonglong(solid) << 32) | argb;
    if (strip->property("fillShown") == shown)
        return;
    strip->setProperty("fillShown", shown);
    strip->setProperty("fillColour", argb);
    strip->setProperty("fillSolid", solid);
    const QColor c = QColor::fromRgba(argb);
    const QString rgba = QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
    const QString name = strip->objectName();
    strip->setStyleSheet(TTpsPanel::StripFrameStyle(name, solid ? rgba : QStringLiteral("transparent"), rgba)
                         + QStringLiteral(" #%1 QLabel, #%1 QRadioButton { color: %2; }")
                               .arg(name, solid ? QStringLiteral("black") : QStringLiteral("#E6E6E6")));
}

void showLiveData(TTabbedForm& form, const TLiveDataMessage& m)
{
    const qint32 angle = m.LiveValues[1];
    const qint32 out1 = m.LiveValues[3];
    const qint32 out2 = m.LiveValues[4];
    const qint32 at = m.LiveValues[5];
    TTpsPanel* panel = form.TpsControls;
    form.TPSAngle_numbox->setValue(dr::throttleDegrees(angle));
    panel->ShowLiveAngle(form.TPSAngle_numbox->value());
    const int throttleHeight = form.Throttle_rect->height();
    const int height = qMax(0, static_cast<int>(angle * throttleHeight / 900.0));
    form.ThrottleMeter_rect->setGeometry(form.ThrottleMeter_rect->x(), throttleHeight - height,
                                         form.ThrottleMeter_rect->width(), height);
    panel->Out1_lbl->setText(dr::outVoltsText(out1));
    panel->Out2_lbl->setText(dr::outVoltsText(out2));
    if (form.TableComp) {
        const dr::Indicators shown =
            dr::outputIndicators(panel->SettingsCombo->currentIndex(), angle, out2, form.TableComp->TpsParams);
        setStripFill(panel->Out1Rect, shown.Out1Solid, std::nullopt);
        setStripFill(panel->Out2Rect, shown.Out2Solid, shown.Out2Colour);
    }
    panel->At_lbl->setText(dr::atVoltsText(at));
    form.OxMeter_rect->resize(static_cast<int>(dr::clampO2Bar(m.O2Bar) * form.OxBase_rect->width() / 255.0),
                              form.OxMeter_rect->height());
    form.OxMeter_rect->setFillColour(QColor::fromRgba(m.O2Colour));
    setControlText(form.OxValue_lbl, m.O2Text);
}

void converterConnected(TTabbedForm& form)
{
    if (!form.RxTx || !form.BtMethod || !form.TableComp)
        return;  // a start-up that failed built no link to answer
    form.RxTx->ConverterConnected = true;
    form.TableComp->SetRxTx(form.RxTx.get());
    form.TpsControls->OfferOnlyMine();
    const TBtTestDeviceIDAndConnectionStruct& test = form.BtMethod->DeviceTest;
    if (!dr::versionAccepted(test.VersionReplyReceived, test.VersionReplyExpected, test.VersionReply)) {
        // Refused: said in the connection log, the dashboard's commands stay locked.
        form.TextConnection->setPlainText(
            form.TextConnection->toPlainText()
            + dr::versionRefusal(test.VersionReplyReceived, test.VersionReplyExpected, test.VersionReply));
        setEnabled(form, {"Menu_lay", "Layout1"}, false);
        return;
    }
    setEnabled(form, {"Layout1", "Menu_lay"}, true);
    form.TpsControls->OfferPresets(form.BtMethod->DeviceVariant());
    if (!form.Start_img->isHidden()) {
        form.MTabControl->setCurrentIndex(kDashboardPage);
        form.ReadTab_rectClick(form.ReadTab_rect);
    }
}

// After a failed start-up a component may be missing; its files are then left alone.
void fileChosen(TTabbedForm& form, const TFileChosenMessage& m)
{
    Table* table = form.TableComp.get();
    TTovixLog* log = form.Log.get();
    switch (dr::fileAction(m.Save, m.Extension)) {
    case dr::FileAction::SaveTab:
        if (table)
            table->SaveTabFile(m.FileName, 1);
        break;
    case dr::FileAction::LoadTab:
        if (table)
            table->LoadTabFile(m.FileName, 1);
        break;
    case dr::FileAction::SaveLog:
        if (log)
            log->SaveLog(m.FileName);
        break;
    case dr::FileAction::LoadLog:
        if (log)
            log->LoadLog(m.FileName);
        break;
    case dr::FileAction::UpdateFirmware:
        form.StartFirmwareUpdate(m.FileName);
        break;
    case dr::FileAction::None:
        break;
    }
}

}  // namespace

void TTabbedForm::Dispatch(TBroadcastMessage& Message)
{
    switch (Message.Msg) {
    case MSG_LOG_START:
        lockParameterControls(*this, true);
        break;
    case MSG_LOG_STOP:
        lockParameterControls(*this, false);
        Start_img->show();
        Stop_img->hide();
        break;
    case MSG_LIVE_DATA:
        showLiveData(*this, static_cast<TLiveDataMessage&>(Message));
        break;
    case MSG_BT_CONNECTED:
        converterConnected(*this);
        break;
    case MSG_FILE_CHOSEN:
        fileChosen(*this, static_cast<TFileChosenMessage&>(Message));
        break;
    case MSG_LINK_LOST:
        RestartLink();
        break;
    case MSG_CONNECTION_LOG:
        TextConnection->setPlainText(static_cast<TTextMessage&>(Message).Text);
        break;
    default:
        break;
    }
}
