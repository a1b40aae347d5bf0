// The toast: a short notice over the window, posted from any thread.
#include "app/form_widgets.h"
#include "app/tabbed_form.h"
#include "platform/ui_dispatch.h"

#include <QHBoxLayout>

void TTabbedForm::buildToast()
{
    ToastLayout = new QWidget(centralWidget());
    ToastLayout->setObjectName(QStringLiteral("ToastLayout"));
    ToastLayout->setFixedSize(433, 87);
    // Faded out it stays visible at opacity 0; it must not take the clicks of what lies under.
    ToastLayout->setAttribute(Qt::WA_TransparentForMouseEvents);
    ToastLayout->hide();
    auto* box = new QHBoxLayout(ToastLayout);
    box->setContentsMargins(20, 0, 20, 0);

    MessageRect = new platform::Shape(ToastLayout, QStringLiteral("MessageRect"));
    MessageRect->setFill(platform::Shape::Fill::RadialGradient, QColor(0xFF0D0D0D), QColor(0xFF393939));
    MessageRect->setStroke(QColor(0xFF00FF00), 3);
    MessageRect->setCornerRadius(12);
    MessageRect->setHitTest(false);
    box->addWidget(MessageRect);
    auto* inner = new QHBoxLayout(MessageRect);
    inner->setContentsMargins(20, 0, 20, 0);

    MsgText = new platform::Shape(MessageRect, QStringLiteral("MsgText"));
    QFont font(QStringLiteral("Roboto"));
    font.setPointSize(14);
    MsgText->setTextFont(font);
    MsgText->setTextColour(QColor(0xFFFF0000));
    MsgText->setHitTest(false);
    inner->addWidget(MsgText);

    ToastAnimation = formui::fadeAnimation(ToastLayout, QStringLiteral("ToastAnimation"), 1.0, 0.0);
    ToastAnimation->setDelayMs(500);
    formui::bindFinish(ToastAnimation, this, &TTabbedForm::ToastAnimationFinish);
}

void TTabbedForm::ToastMessage_On(const QString& Text)
{
    platform::post(this, [this, Text] {
        ToastLayout->show();
        ToastLayout->setFixedWidth(centralWidget()->width());
        // Placed now, centred, not at the next layout pass: the repaint below shows it.
        centralWidget()->layout()->activate();
        ToastAnimation->stop();
        platform::setOpacity(ToastLayout, 1);
        MsgText->setText(Text);
        // Painted now, so the notice is seen before a long step on the UI thread goes on.
        ToastLayout->repaint();
    });
}

void TTabbedForm::ToastMessage_Off(const QString& Text)
{
    platform::post(this, [this, Text] {
        ToastLayout->show();
        platform::setOpacity(ToastLayout, 1);
        ToastAnimation->start();
        MsgText->setText(Text);
    });
}

void TTabbedForm::ToastAnimationFinish(platform::Animation*) {}
