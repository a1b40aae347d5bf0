// The O2 sensor setup panel: the sensor type and unit, the offset dial, the reference grid's
// fill; and the O2 gauge's picture, whose click opens the panel.
#include "app/form_widgets.h"
#include "app/tabbed_form.h"
#include "log/correction_rules.h"
#include "log/widgets/tab_grid.h"
#include "platform/number_format.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>

namespace {

// The grid's reference value for each sensor type: a 0.49 V reading for the narrow-band
// signals, an air-fuel ratio of 14.7 for the wide-band ones.
constexpr qint32 kTypeReference[] = {25, 147, 25, 147};

}  // namespace

QWidget* TTabbedForm::buildO2OffsetDial(QWidget* panel)
{
    auto* holder = new QWidget(panel);
    auto* stack = new QGridLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    OffsetO2_dial = new formui::ArcDial(holder, QStringLiteral("OffsetO2_dial"));
    O2Offset_numbox = formui::displayBox(holder, QStringLiteral("O2Offset_numbox"), -255, 255, 0);
    O2Offset_numbox->setMaximumWidth(56);
    stack->addWidget(OffsetO2_dial, 0, 0);
    stack->addWidget(O2Offset_numbox, 0, 0, Qt::AlignCenter);
    return holder;
}

void TTabbedForm::buildO2GaugePicture()
{
    Ox_img = new platform::Shape(OxBase_rect, QStringLiteral("Ox_img"));
    Ox_img->setPicture(QStringLiteral("◎"));
    Ox_img->setHitTest(false);
    Ox_img->setMinimumSize(28, 28);
    if (auto* gauge = qobject_cast<QBoxLayout*>(OxBase_rect->layout()))
        gauge->insertWidget(0, Ox_img);
    Ox_ani = formui::pictureAnimation(Ox_img, QStringLiteral("Ox_ani"));
    formui::bindClick(OxBase_rect, this, &TTabbedForm::OxBase_rectClick);
    formui::bindFinish(Ox_ani, this, &TTabbedForm::Ox_aniFinish);
}

void TTabbedForm::bindO2Setup()
{
    connect(FillO2RefGrid_btn, &QPushButton::clicked, this,
            [this] { formui::guarded([this] { FillO2RefGrid_btnClick(FillO2RefGrid_btn); }); });
    connect(ComboBoxO2, &QComboBox::currentIndexChanged, this,
            [this] { formui::guarded([this] { ComboBoxO2Change(ComboBoxO2); }); });
    connect(OffsetO2_dial, &QDial::valueChanged, this,
            [this] { formui::guarded([this] { OffsetO2_dialChange(OffsetO2_dial); }); });
}

// A click on the gauge plays its picture and then opens the panel, as the throttle gauge does
// for the TPS setup.
void TTabbedForm::OxBase_rectClick(QObject*)
{
    Ox_ani->setTag(1);
    Ox_ani->setDelayMs(0);
    Ox_ani->setEnabled(true);
}

void TTabbedForm::Ox_aniFinish(platform::Animation* Sender)
{
    Sender->setEnabled(false);
    if (Sender->tag() != 1)
        return;
    platform::setOpacity(Oxygen_Sensor_layout, 0);
    Oxygen_Sensor_layout->show();
    Oxygen_Sensor_layout->raise();
    OS_Setup_ani->setEnabled(true);
    StringGrid2->setFocus();
}

void TTabbedForm::FillO2RefGrid_btnClick(QObject*)
{
    RefGrid->FillAll(platform::cutToInt(O2Ref_numbox->value()));
}

void TTabbedForm::ComboBoxO2Change(QObject*)
{
    const int type = ComboBoxO2->currentIndex();
    if (RefGrid && type >= 0 && type < static_cast<int>(std::size(kTypeReference)))
        RefGrid->FillAll(kTypeReference[type]);
}

void TTabbedForm::OffsetO2_dialChange(QObject*)
{
    auto* dial = static_cast<formui::ArcDial*>(OffsetO2_dial);
    const double angle = dial->angle();
    if (angle == OffsetO2DialLast)
        return;
    if (const int step = correction::dialStep(angle, OffsetO2DialLast))
        O2Offset_numbox->setValue(O2Offset_numbox->value() + step);  // the box keeps its limits
    OffsetO2DialLast = platform::cutToInt(dial->angle());
}
