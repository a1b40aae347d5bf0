// The one-shot converter commands of the TPS setup panel and the tables page: calibration of the
// closed or open throttle with its 10-second countdown, the angle offset shown on the throttle
// picture, the reference-input switch that ends the link, and the reset of the converter.
#include "app/form_widgets.h"
#include "app/tabbed_form.h"
#include "converter/widgets/table.h"
#include "link/bt_method.h"
#include "link/protocol.h"
#include "link/rxtx.h"
#include "platform/clock.h"
#include "platform/ui_dispatch.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

namespace {

// Counted in ticks of TimerCalibration, whose interval is 1000 ms, so changing that interval
// changes the length of the wait.
constexpr int kCalibrationSeconds = 10;
constexpr qint64 kResetPauseMs = 200;

QString notConnectedText()
{
    return QStringLiteral("Converter is not connected");
}

QString calibratingText()
{
    return QString::fromUtf8("Идет калибровка, подождите/The throttle is being calibrated, please wait");
}

QString switchingText()
{
    return QString::fromUtf8("Идет переключение опорного входа, подождите/The reference input is being switched, please wait");
}

QString resettingText()
{
    return QString::fromUtf8("Идет сброс конвертера, подождите/The converter is being reset, please wait");
}

}  // namespace

// Panel must already hold the named controls: findChild returns null for a missing name, and
// Calibrate_btn goes straight into connect. The click and the timer tick both run inside
// formui::guarded, which is where an exception rethrown by Calibrate_btnClick arrives.
void TTabbedForm::bindCalibrationControls(QWidget* Panel)
{
    Closed_rb = Panel->findChild<QRadioButton*>(QStringLiteral("Closed_rb"));
    Open_rb = Panel->findChild<QRadioButton*>(QStringLiteral("Open_rb"));
    TpsOpenClose = Panel->findChild<QButtonGroup*>(QStringLiteral("TpsOpenClose"));
    Calibrate_btn = Panel->findChild<QPushButton*>(QStringLiteral("Calibrate_btn"));
    connect(Calibrate_btn, &QPushButton::clicked, this,
            [this] { formui::guarded([this] { Calibrate_btnClick(Calibrate_btn); }); });

    TimerCalibration = new QTimer(this);
    TimerCalibration->setObjectName(QStringLiteral("TimerCalibration"));
    TimerCalibration->setInterval(1000);
    connect(TimerCalibration, &QTimer::timeout, this, [this] { formui::guarded([this] { TimerCalibrationTimer(); }); });
}

// The text from ConverterWorkText takes precedence. The running countdown counts as work too,
// because the lease of Calibrate_btnClick ends long before the ten seconds do. An empty result
// means that a new command may start.
QString TTabbedForm::LongCommandText() const
{
    const QString work = ConverterWorkText();
    if (work.isEmpty() && TimerCalibration && TimerCalibration->isActive())
        return calibratingText();
    return work;
}

// Returns true when the caller must give up; the user has then already been told why.
bool TTabbedForm::RefuseWhileLongCommand()
{
    const QString busy = LongCommandText();
    if (busy.isEmpty())
        return false;
    platform::dialogs().showMessage(busy);
    return true;
}

// The common entry of the one-shot commands. An empty lease means refused, with the message
// already shown, so callers just return. The link is held for as long as the caller keeps the
// lease, which makes the scope of that local variable part of the command's logic.
TLinkLease TTabbedForm::TakeLinkForCommand(const QString& BusyText)
{
    if (!RxTx || !RxTx->ConverterConnected) {
        platform::dialogs().showMessage(notConnectedText());
        return {};
    }
    if (RefuseWhileLongCommand())
        return {};
    // Comes after both refusals, so a command turned down there leaves a running stream alone, and
    // before TryAcquire, which asks for the link.
    StopStreamBeforeCommand();
    TLinkLease lease = RxTx->TryAcquire(BusyText);
    if (!lease)
        platform::dialogs().showMessage(RxTx->BusyText());
    return lease;
}

// Sends the calibration command and returns with the countdown running; TimerCalibrationTimer ends
// the operation. The lease covers the sending, and from then on the active timer makes
// RefuseWhileLongCommand turn other commands away.
void TTabbedForm::Calibrate_btnClick(QObject*)
{
    const TLinkLease lease = TakeLinkForCommand(calibratingText());
    if (!lease)
        return;
    SetBusyIndicator(true);
    Menu_rect->setEnabled(false);
    CalibrationCountdown = kCalibrationSeconds;
    BtTime_lbl->setText(QString::number(CalibrationCountdown));
    TimerCalibration->start();
    Calibrate_btn->setEnabled(false);
    // Any state other than a checked Closed_rb selects the open-throttle command.
    const QByteArray command(Closed_rb->isChecked() ? protocol::kCalibrateClosed : protocol::kCalibrateOpen);
    try {
        platform::runServed([&] {
            RxTx->Purge();
            RxTx->Write(command);
        });
    } catch (...) {
        // Nothing to wait for: back to idle, then the error is shown.
        TimerCalibration->stop();
        Calibrate_btn->setEnabled(true);
        Menu_rect->setEnabled(true);
        SetBusyIndicator(false);
        throw;
    }
}

void TTabbedForm::TimerCalibrationTimer()
{
    // Starting from 10, the first nine ticks show 9 down to 1 and return; the tenth shows 0 and
    // goes on to the end of the calibration.
    --CalibrationCountdown;
    BtTime_lbl->setText(QString::number(CalibrationCountdown));
    if (CalibrationCountdown > 0)
        return;
    Menu_rect->setEnabled(true);
    Calibrate_btn->setEnabled(true);
    // Must stop before the read below: when the button's animation finishes, ReadTab_aniFinish
    // asks RefuseWhileLongCommand, which would refuse the read while this timer is active.
    TimerCalibration->stop();
    BtnOkClosesViewClick(Button4);
    // The converter has measured the new position: read what it keeps now.
    ReadTab_rectClick(DashReadTab_rect);
}

void TTabbedForm::SmoothTps_nbChange(QObject* Sender)
{
    // The cast is unchecked, so this slot may be bound to a QDoubleSpinBox and nothing else. An
    // offset of 10 turns the picture to 20 and shows 5 in the number box.
    const double offset = static_cast<QDoubleSpinBox*>(Sender)->value();
    Throttle_img->setRotationAngle(2 * offset);
    TPSAngle_numbox->setValue(offset / 2);  // until the next live values
}

void TTabbedForm::RefSwitchClick(QObject*)
{
    // The click has already changed the box, so signal is the wanted mode and !signal is the one
    // to return to when the command is refused or fails.
    const bool signal = RefSwitch->isChecked();
    try {
        // A running stream stops first: its reader would meet the closed socket in mid-frame.
        const TLinkLease lease = TakeLinkForCommand(switchingText());
        if (!lease) {
            RefSwitch->setChecked(!signal);  // nothing was switched
            return;
        }
        // Shown ahead of the write, which is why the catch block has to put back the mode as well
        // as the check box.
        ShowRefInputMode(signal);
        platform::runServed([&] {
            RxTx->Purge();
            RxTx->Write(QByteArray(protocol::kReferenceSwitch));
        });
    } catch (...) {
        RefSwitch->setChecked(!signal);
        ShowRefInputMode(!signal);
        throw;
    }
    platform::dialogs().showMessage(
        QString::fromUtf8("Подождите 5 ce\u043A. затем нажмите OK \n Wait 5 sec.  and then press OK"));
    TextConnection->setPlainText(
        signal ? QString::fromUtf8("ВНИМАНИЕ!!!\nВыключите зажигание и подключите к  входу Ref\nпровод ЛЗ или IAT\n"
                                   "ATTENTION!\nTurn off the ignition\nand connect O2 or IAT signal\nto the Ref input")
               : QString::fromUtf8("ВНИМАНИЕ!!!\nВыключите зажигание и подключите к  входу Ref\nпровод опорного напряжения\n"
                                   "ATTENTION!\nTurn off the ignition\nand connect reference voltage\nto the Ref input"));
    // The converter restarts on its new input: the link stays down until the user connects again.
    if (BtMethod->Socket()) {
        BtMethod->ReleaseSocket();
        BtMethod->Connected = false;
        // From here TakeLinkForCommand answers that the converter is not connected, until this
        // flag is set again.
        RxTx->ConverterConnected = false;
    }
}

// Starts the button's animation; the reset itself is sent from TabReset_aniFinish.
void TTabbedForm::TabReset_rectClick(QObject*)
{
    TabReset_ani->setEnabled(true);
}

void TTabbedForm::TabReset_aniFinish(platform::Animation*)
{
    TabReset_ani->setEnabled(false);
    {
        const TLinkLease lease = TakeLinkForCommand(resettingText());
        if (!lease)
            return;
        platform::runServed([&] {
            // The pauses keep 200 ms of quiet on each side of the reset command while the lease is
            // still held, so the read below starts no sooner than 200 ms after the write.
            platform::clock().sleepMs(kResetPauseMs);
            RxTx->Write(QByteArray(protocol::kReset));
            platform::clock().sleepMs(kResetPauseMs);
        });
    }  // the read takes the link itself
    if (TableComp->ReadFromConverter())
        ShowTpsParams();
    // Runs whether or not the read succeeded, unlike ShowTpsParams. The range goes from the lowest
    // position of one track bar to the highest of the other, not between their current positions.
    TableComp->ClearTrained(TrackBarMafNach->minimum(), TrackBarMafKon->maximum());
}
