// The connection tab: the bottom bar's selectors, the link restart with its 60-second countdown,
// the connection timer that notices the link coming up or going down, and the connection log.
#include "app/form_widgets.h"
#include "app/sound_player.h"
#include "app/tabbed_form.h"
#include "converter/widgets/table.h"
#include "link/bt_method.h"
#include "link/rxtx.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

bool LinkWasUp = true;

namespace {

constexpr int kCountdownSeconds = 60;

// A sound that cannot be played is no reason to stop.
void playCue(const QString& fileName)
{
    try {
        SoundPlayer().Play(fileName);
    } catch (const platform::Exception&) {
    }
}

}  // namespace

void TTabbedForm::buildConnectionIndicator()
{
    auto* grid = qobject_cast<QGridLayout*>(centralWidget()->layout());

    // The countdown and the Bluetooth picture stand at the right end of the pages' top bars,
    // where no page has controls, so they cover neither the connection log nor a page's work.
    auto* badge = new QWidget(centralWidget());
    badge->setObjectName(QStringLiteral("ConnectionBadge"));
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(badge);
    row->setContentsMargins(0, 6, 10, 0);
    row->setSpacing(8);

    BtAniRect = new formui::BluetoothMark(badge, QStringLiteral("BtAniRect"));
    BtAniRect->setFill(platform::Shape::Fill::Solid, QColor::fromRgba(0x80303848));
    BtAniRect->setCornerRadius(12);
    BtAniRect->setFixedSize(52, 52);
    BtAniRect->setHitTest(false);
    BtAniRect->hide();
    row->addWidget(BtAniRect);

    BtAniIndicator = new platform::Shape(badge, QStringLiteral("BtAniIndicator"));
    BtAniIndicator->setFill(platform::Shape::Fill::Solid, QColor::fromRgba(0xC0182030));
    BtAniIndicator->setStroke(QColor(0xFF3D6FD6), 3);
    BtAniIndicator->setCornerRadius(26);
    BtAniIndicator->setFixedSize(72, 52);
    BtAniIndicator->setHitTest(false);
    BtAniIndicator->hide();
    auto* box = new QVBoxLayout(BtAniIndicator);
    box->setContentsMargins(2, 2, 2, 2);
    BtTime_lbl = new QLabel(QString::number(kCountdownSeconds), BtAniIndicator);
    BtTime_lbl->setObjectName(QStringLiteral("BtTime_lbl"));
    BtTime_lbl->setAlignment(Qt::AlignCenter);
    QFont font = BtTime_lbl->font();
    font.setPointSize(16);
    font.setBold(true);
    BtTime_lbl->setFont(font);
    box->addWidget(BtTime_lbl);
    row->addWidget(BtAniIndicator);
    grid->addWidget(badge, 0, 0, Qt::AlignRight | Qt::AlignTop);
    ToastLayout->raise();

    TimerBT = new QTimer(this);
    TimerBT->setObjectName(QStringLiteral("TimerBT"));
    TimerBT->setInterval(1000);
    connect(TimerBT, &QTimer::timeout, this, [this] { formui::guarded([this] { TimerBTTimer(); }); });
    connect(TextConnection, &QPlainTextEdit::textChanged, this,
            [this] { formui::guarded([this] { TextConnectionChange(); }); });
}

void TTabbedForm::BTTabSel_rectClick(QObject* Sender)
{
    const int tag = static_cast<platform::Shape*>(Sender)->tag();
    if (tag < 0 || tag > 4) {
        ToastMessage_Off(QStringLiteral("Error:BTTabSel_rectClick something wrong!"));
        return;
    }
    if (tag > 0) {
        platform::Animation* const anis[] = {TabTabSel_ani, LogTabSel_ani, DashTabSel_ani, MoreTabSel_ani};
        anis[tag - 1]->start();
        return;
    }
    // The link is not restarted under a running stream, unless the stream lost it.
    if (Start_img->isHidden() && !(BtMethod && BtMethod->RestartLiveAfterReconnect))
        return;
    if (MTabControl->currentIndex() != 0) {
        MTabControl->setCurrentIndex(0);
        return;
    }
    BeforeBtConnect();
    RestartLink();
}

void TTabbedForm::RestartLink()
{
    // After a failed start-up there is no link to restart; the start-up said why.
    if (!BtMethod || !RxTx)
        return;
    BTTabSel_ani->start();
    Countdown = kCountdownSeconds;
    BtTime_lbl->setText(QString::number(kCountdownSeconds));
    TimerBT->start();
    RxTx->ConverterConnected = false;
    if (BtMethod->Connected && BtMethod->Socket()) {
        BtMethod->CloseSocket();
        BtMethod->Connected = false;
    }
    // Marked up without a socket: the timer's next tick ends the countdown as for a new link.
    if (!BtMethod->Connected)
        BtMethod->StartConnect();
}

void TTabbedForm::BTTabSel_aniFinish(platform::Animation* Sender)
{
    Sender->setEnabled(false);
    if (Sender->tag() != 0)
        MTabControl->setCurrentIndex(Sender->tag());
    if (Sender->tag() == 3) {
        // The dashboard's setup buttons play once after it shows, opening nothing.
        for (const char* name : {"CorrSetup_ani", "Ox_ani", "Throttle_ani"}) {
            if (auto* ani = findChild<platform::Animation*>(QString::fromLatin1(name))) {
                ani->setDelayMs(300);
                ani->setTag(0);
                ani->start();
            }
        }
    }
}

void TTabbedForm::TimerBTTimer()
{
    if (!BtMethod || !RxTx) {
        TimerBT->stop();
        return;
    }
    if (BtMethod->Connected) {
        TimerBT->stop();
        BtAniIndicator->hide();
        BtAniRect->hide();
        LinkWasUp = true;
        RxTx->ConverterConnected = BtMethod->Connected.load();
        if (TableComp)
            TableComp->SetRxTx(RxTx.get());
        playCue(QStringLiteral("Sound/Good.mp3"));
        // The stream ran when the link was lost; the handshake has restarted it.
        if (Start_img->isHidden())
            MTabControl->setCurrentIndex(3);
        TextConnection->setPlainText(TextConnection->toPlainText() + '\n');
        return;
    }
    if (LinkWasUp) {
        try {
            ToastMessage_Off(LinkLostText);
            SoundPlayer().Play(QStringLiteral("Sound/Bad.mp3"));
            RxTx->ConverterConnected = BtMethod->Connected.load();
            LinkWasUp = false;
        } catch (const platform::Exception&) {
            // The next tick gives the notice again.
        }
    }
    BtAniIndicator->show();
    BtAniRect->show();
    --Countdown;
    if (Countdown <= 0) {
        BtTime_lbl->setText(QStringLiteral("0"));
        Countdown = kCountdownSeconds + 1;
    } else {
        BtTime_lbl->setText(QString::number(Countdown));
    }
}

void TTabbedForm::TextConnectionChange()
{
    TextConnection->moveCursor(QTextCursor::End);
    TextConnection->ensureCursorVisible();
}
