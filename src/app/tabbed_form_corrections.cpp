// The dashboard's correction controls: the correction dial and its box, the dial modes, the
// autocorrection switch and setup, the log marker, the apply of the correction to the table and
// the MAF window sliders.
#include "app/form_widgets.h"
#include "app/tabbed_form.h"
#include "converter/widgets/table.h"
#include "converter/widgets/tps_panel.h"
#include "log/correction_rules.h"
#include "log/widgets/tovix_log.h"
#include "platform/number_format.h"
#include "platform/widgets/chart_base.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcustomplot.h>

namespace {

// Turns the dashboard's dial, buttons and sliders into corrections for the table. The dial, plus
// and minus, a mode switch and the apply all set Corr_numbox through SetCorrectionValue, and the
// box's change signal runs Corr_numboxChange, which shows the value and passes it to the settings,
// the log and the table. The checked radio button decides whether the number is an offset or a
// table value, and with it the box's range. The two MAF sliders give the window that a correction
// covers. The build methods must run before bindCorrections, which connects the widgets they
// create.
constexpr double kOffsetLimit = 12.5;
constexpr double kValueLimit = 255;
constexpr quint32 kSlidersShown = 0xFFF45151;
constexpr quint32 kSlidersHidden = 0xFFA7A7A7;

// Whether the middle of `over` lies on `under`, as they stand in `over`'s parent, shown or not.
bool liesOver(const QWidget* over, const QWidget* under)
{
    // The geometry of `over` is already in its parent's coordinates, while `under` may sit deeper
    // and is mapped there first. mapTo requires this parent to be an ancestor of `under`.
    const QWidget* parent = over->parentWidget();
    return under->isVisibleTo(parent)
           && QRect(under->mapTo(parent, QPoint(0, 0)), under->size()).contains(over->geometry().center());
}

// Translates the checked button into the mode that the correction rules work with. None is
// returned only when no button is checked, which the exclusive group does not let a user bring
// about.
correction::DialType dialType(const TTabbedForm& f)
{
    using correction::DialType;
    const std::pair<QRadioButton*, DialType> buttons[] = {{f.RadioButton1, DialType::Out},
                                                          {f.RadioButton2, DialType::Offset},
                                                          {f.RadioButton3, DialType::Min},
                                                          {f.RadioButton4, DialType::Max}};
    for (const auto& [button, type] : buttons)
        if (button->isChecked())
            return type;
    return DialType::None;
}

// The glyph is read as UTF-8 because callers pass signs outside Latin-1, such as the arrows; the
// object name is plain Latin-1.
platform::Shape* smallButton(QWidget* parent, const char* name, const char* glyph)
{
    auto* button = formui::pictureButton(parent, QString::fromLatin1(name), QString::fromUtf8(glyph));
    button->setMinimumSize(44, 44);
    return button;
}

}  // namespace

// Only creates and arranges the widgets. Nothing is connected here, so setting starting values
// runs none of the handlers.
void TTabbedForm::buildCorrectionControls(QWidget* parent, QBoxLayout* column)
{
    Correction_rect = new platform::Shape(parent, QStringLiteral("Correction_rect"));
    auto* row = new QHBoxLayout(Correction_rect);
    row->setContentsMargins(4, 2, 4, 2);

    Corr_btn = formui::captioned<QPushButton>(Correction_rect, "Corr_btn");
    Corr_lbl = formui::captioned<QLabel>(Correction_rect, "Corr_lbl");
    CorrType_lbl = new QLabel(QStringLiteral("TAB"), Correction_rect);
    CorrType_lbl->setObjectName(QStringLiteral("CorrType_lbl"));
    CorrType_lbl->setStyleSheet(QStringLiteral("color: orange;"));
    auto* captions = new QVBoxLayout();
    captions->addWidget(Corr_lbl);
    captions->addWidget(CorrType_lbl);
    row->addWidget(Corr_btn);
    row->addLayout(captions);

    // The dial with its box in the middle; the box shows the value in the value modes only.
    ButtonMinus = new QPushButton(QStringLiteral("-"), Correction_rect);
    ButtonMinus->setObjectName(QStringLiteral("ButtonMinus"));
    ButtonPlus = new QPushButton(QStringLiteral("+"), Correction_rect);
    ButtonPlus->setObjectName(QStringLiteral("ButtonPlus"));
    auto* dialHolder = new QWidget(Correction_rect);
    auto* dialStack = new QGridLayout(dialHolder);
    dialStack->setContentsMargins(0, 0, 0, 0);
    Corr_dial = new formui::ArcDial(dialHolder, QStringLiteral("Corr_dial"));
    // The offset button is checked at start, so the box starts with the offset's range.
    Corr_numbox = formui::displayBox(dialHolder, QStringLiteral("Corr_numbox"), -kOffsetLimit, kOffsetLimit, 1);
    Corr_numbox->setMaximumWidth(56);
    Corr_numbox->hide();
    dialStack->addWidget(Corr_dial, 0, 0);
    dialStack->addWidget(Corr_numbox, 0, 0, Qt::AlignCenter);
    for (QPushButton* b : {ButtonMinus, ButtonPlus})
        b->setFocusPolicy(Qt::NoFocus);  // Space and Enter are hot keys
    row->addWidget(ButtonMinus);
    row->addWidget(dialHolder);
    row->addWidget(ButtonPlus);

    // A QButtonGroup is exclusive by default, so checking one mode unchecks the one before it.
    auto* modes = new QButtonGroup(Correction_rect);
    modes->setObjectName(QStringLiteral("DialType"));
    auto* modeGrid = new QGridLayout();
    RadioButton1 = formui::captioned<QRadioButton>(Correction_rect, "RadioButton1");
    RadioButton2 = formui::captioned<QRadioButton>(Correction_rect, "RadioButton2");
    RadioButton3 = new QRadioButton(QStringLiteral("Min"), Correction_rect);
    RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
    RadioButton4 = new QRadioButton(QStringLiteral("Max"), Correction_rect);
    RadioButton4->setObjectName(QStringLiteral("RadioButton4"));
    int place = 0;
    for (QRadioButton* b : {RadioButton1, RadioButton2, RadioButton3, RadioButton4}) {
        b->setFocusPolicy(Qt::NoFocus);
        modes->addButton(b);
        // Fills the grid column by column: places 0 and 1 go to rows 0 and 1 of the first column,
        // places 2 and 3 to the second, which puts Min above Max.
        modeGrid->addWidget(b, place % 2, place / 2);
        ++place;
    }
    // This choice must match the range and the hidden state given to Corr_numbox above, as
    // RadioButton1Change does not run for it.
    RadioButton2->setChecked(true);
    row->addLayout(modeGrid);

    // The autocorrection switch: which of its two pictures shows is its state.
    DashAutoRect = smallButton(Correction_rect, "DashAutoRect", "");
    auto* autoPictures = new QHBoxLayout(DashAutoRect);
    autoPictures->setContentsMargins(2, 2, 2, 2);
    DashAutoDisabled_img = new platform::Shape(DashAutoRect, QStringLiteral("DashAutoDisabled_img"));
    DashAutoDisabled_img->setPicture(QStringLiteral("A"));
    DashAutoEnabled_img = new platform::Shape(DashAutoRect, QStringLiteral("DashAutoEnabled_img"));
    DashAutoEnabled_img->setPicture(QStringLiteral("A"));
    DashAutoEnabled_img->setTextColour(QColor(0xFF4CAF50));
    DashAutoEnabled_img->hide();
    for (platform::Shape* picture : {DashAutoDisabled_img, DashAutoEnabled_img}) {
        // The click is bound to DashAutoRect as a whole, so the pictures take no hits of their
        // own.
        picture->setHitTest(false);
        autoPictures->addWidget(picture);
    }
    RoundRect10 = smallButton(Correction_rect, "RoundRect10", "A");
    // Stays out of the row; bindCorrections gives it the same click handler as DashAutoRect.
    RoundRect10->hide();
    row->addWidget(DashAutoRect);

    CorrSetup_rect = smallButton(Correction_rect, "CorrSetup_rect", "");
    auto* setupPicture = new QHBoxLayout(CorrSetup_rect);
    setupPicture->setContentsMargins(2, 2, 2, 2);
    CorrSetup_img = new platform::Shape(CorrSetup_rect, QStringLiteral("CorrSetup_img"));
    CorrSetup_img->setPicture(QStringLiteral("⚙"));
    CorrSetup_img->setHitTest(false);
    setupPicture->addWidget(CorrSetup_img);
    // The animation works on the picture inside the button, not on the button's frame.
    CorrSetup_ani = formui::pictureAnimation(CorrSetup_img, QStringLiteral("CorrSetup_ani"));
    row->addWidget(CorrSetup_rect);

    DashApplyToTable_rect = smallButton(Correction_rect, "DashApplyToTable_rect", "⤓");
    DashApplyToTable_ani = formui::pictureAnimation(DashApplyToTable_rect, QStringLiteral("DashApplyToTable_ani"));
    DashApplyToTable_ani->setDurationMs(400);
    RoundRect9 = smallButton(Correction_rect, "RoundRect9", "⤓");
    // Hidden and outside the row as well, yet it shares the click handler of
    // DashApplyToTable_rect.
    RoundRect9->hide();
    BitmapAnimation9 = formui::pictureAnimation(RoundRect9, QStringLiteral("BitmapAnimation9"));
    BitmapAnimation9->setDurationMs(400);
    row->addWidget(DashApplyToTable_rect);

    ShowBordersSliders_rect = smallButton(Correction_rect, "ShowBordersSliders_rect", "↔");
    ShowBordersSliders_rect->setFillColour(QColor::fromRgba(kSlidersHidden));
    row->addWidget(ShowBordersSliders_rect);
    row->addStretch(1);
    column->addWidget(Correction_rect);

    // The bar of the two clear buttons stays hidden; W and E reach them.
    Rectangle11 = formui::bar(parent, QStringLiteral("Rectangle11"));
    Rectangle11->hide();
    auto* clearRow = new QHBoxLayout(Rectangle11);
    ClearTrainedInWindow_sbtn = new QToolButton(Rectangle11);
    ClearTrainedInWindow_sbtn->setObjectName(QStringLiteral("ClearTrainedInWindow_sbtn"));
    ClearTrainedAll_sbtn = new QToolButton(Rectangle11);
    ClearTrainedAll_sbtn->setObjectName(QStringLiteral("ClearTrainedAll_sbtn"));
    clearRow->addWidget(ClearTrainedInWindow_sbtn);
    clearRow->addWidget(ClearTrainedAll_sbtn);
}

// Creates the two sliders with their boxes in a panel that starts hidden. The sliders still count
// while hidden: their values are the window for every correction sent or applied.
void TTabbedForm::buildMafWindow(QWidget* parent, QBoxLayout* column)
{
    Borders_rect = new platform::Shape(parent, QStringLiteral("Borders_rect"));
    Borders_rect->hide();
    auto* grid = new QGridLayout(Borders_rect);
    struct SliderRow {
        QSlider** slider;
        QDoubleSpinBox** box;
        const char* sliderName;
        const char* boxName;
        int designValue;
    };
    // Each row holds the addresses of the form's own pointers, so one loop can create both pairs
    // and store them in the members.
    const SliderRow rows[] = {
        {&TrackBarMafNach, &MafBeg_nbox, "TrackBarMafNach", "MafBeg_nbox", 1},
        {&TrackBarMafKon, &MafEnd_nbox, "TrackBarMafKon", "MafEnd_nbox", 254},
    };
    int r = 0;
    for (const SliderRow& s : rows) {
        *s.slider = new QSlider(Qt::Horizontal, Borders_rect);
        (*s.slider)->setObjectName(QString::fromLatin1(s.sliderName));
        (*s.slider)->setRange(0, 255);
        (*s.slider)->setValue(s.designValue);
        (*s.slider)->setFocusPolicy(Qt::NoFocus);  // the arrow keys are hot keys
        *s.box = formui::displayBox(Borders_rect, QString::fromLatin1(s.boxName), 0, 255, 0);
        (*s.box)->setMaximumWidth(56);
        grid->addWidget(*s.slider, r, 0);
        grid->addWidget(*s.box, r, 1);
        ++r;
    }
    Pulsations_lbl = new QLabel(QStringLiteral("Пульсации"), Borders_rect);
    Pulsations_lbl->setObjectName(QStringLiteral("Pulsations_lbl"));
    // After the loop r is 2, so the label takes the third row and spans the slider and box
    // columns.
    grid->addWidget(Pulsations_lbl, r, 0, 1, 2);
    column->addWidget(Borders_rect);
}

// TextConnection must have been created by now. Adding it to this layout makes Marker_rect its
// parent, so it lives and is hidden with the frame.
void TTabbedForm::buildMarkerArea(QWidget* page, QBoxLayout* body)
{
    Marker_rect = new platform::Shape(page, QStringLiteral("Marker_rect"));
    Marker_rect->setCornerRadius(8);
    auto* inside = new QVBoxLayout(Marker_rect);
    inside->setContentsMargins(10, 10, 10, 10);
    inside->addWidget(TextConnection);
    body->addWidget(Marker_rect, 1);
    RoundRect12 = new platform::Shape(page, QStringLiteral("RoundRect12"));
    RoundRect12->hide();
    // The form itself is the filter, so events of both areas reach its eventFilter first.
    for (platform::Shape* area : {Marker_rect, RoundRect12})
        area->installEventFilter(this);
}

// Uses widgets from the build methods above as well as ComboBoxAutoCorrType and Corr_txt, so all
// of them must exist first. Call it once: a second call would connect the handlers twice, and plus
// would then step by 2.
void TTabbedForm::bindCorrections()
{
    auto bindButton = [this](QAbstractButton* button, void (TTabbedForm::*handler)(QObject*)) {
        connect(button, &QAbstractButton::clicked, this,
                [=, this] { formui::guarded([&] { (this->*handler)(button); }); });
    };
    bindButton(ButtonPlus, &TTabbedForm::ButtonPlusClick);
    bindButton(ButtonMinus, &TTabbedForm::ButtonMinusClick);
    // Opens the same setup as the button with the gear.
    bindButton(Corr_btn, &TTabbedForm::CorrSetup_rectClick);
    bindButton(ClearTrainedInWindow_sbtn, &TTabbedForm::ClearTrainedInWindow_sbtnClick);
    bindButton(ClearTrainedAll_sbtn, &TTabbedForm::ClearTrainedAll_sbtnClick);
    for (platform::Shape* s : {DashAutoRect, RoundRect10})
        formui::bindClick(s, this, &TTabbedForm::DashAutoRectClick);
    formui::bindClick(CorrSetup_rect, this, &TTabbedForm::CorrSetup_rectClick);
    formui::bindFinish(CorrSetup_ani, this, &TTabbedForm::CorrSetup_aniFinish);
    for (platform::Shape* s : {DashApplyToTable_rect, RoundRect9})
        formui::bindClick(s, this, &TTabbedForm::DashApplyToTable_rectClick);
    for (platform::Animation* a : {DashApplyToTable_ani, BitmapAnimation9})
        formui::bindFinish(a, this, &TTabbedForm::DashApplyToTable_aniFinish);
    formui::bindClick(ShowBordersSliders_rect, this, &TTabbedForm::ShowBordersSliders_rectClick);

    connect(Corr_dial, &QDial::valueChanged, this, [this] { formui::guarded([this] { Corr_dialChange(Corr_dial); }); });
    connect(Corr_numbox, &QDoubleSpinBox::valueChanged, this,
            [this] { formui::guarded([this] { Corr_numboxChange(Corr_numbox); }); });
    // The mode follows the group: each switch unchecks one button and checks another.
    auto* modes = RadioButton1->group();
    connect(modes, &QButtonGroup::buttonToggled, this, [this](QAbstractButton* button, bool checked) {
        if (checked)
            formui::guarded([&] { RadioButton1Change(button); });
    });
    connect(ComboBoxAutoCorrType, &QComboBox::currentIndexChanged, this,
            [this] { formui::guarded([this] { ComboBoxAutoCorrTypeChange(ComboBoxAutoCorrType); }); });
    for (QSlider* slider : {TrackBarMafNach, TrackBarMafKon})
        connect(slider, &QSlider::valueChanged, this,
                [this, slider] { formui::guarded([&] { TrackBarMafNachChange(slider); }); });

    // The text stands at opacity 0.5 for one second and then fades to 0 during the next.
    CorrTxt_ani = formui::fadeAnimation(Corr_txt, QStringLiteral("CorrTxt_ani"), 0.5, 0, 1000);
    CorrTxt_ani->setDelayMs(1000);
}

// ---- The correction --------------------------------------------------------------------------

void TTabbedForm::SetCorrectionValue(double Value)
{
    // The spin box clamps the number to its current range and signals only a real change. Setting
    // the value it already holds therefore shows nothing and sends nothing.
    Corr_numbox->setValue(platform::roundTo(Value, Corr_numbox->decimals()));
}

void TTabbedForm::Corr_dialChange(QObject*)
{
    const double angle = static_cast<formui::ArcDial*>(Corr_dial)->angle();
    if (angle == CorrDialLast)
        return;
    // The step comes from the new and the previous angle, and its size depends on whether the
    // offset mode is on. A step of 0 leaves the box alone.
    if (const int step = correction::dialStep(angle, CorrDialLast))
        SetCorrectionValue(Corr_numbox->value() + step * correction::correctionStep(RadioButton2->isChecked()));
    // Stored last, since the step above needs the old angle. It is stored after a step of 0 too,
    // so the next movement is measured from here.
    CorrDialLast = static_cast<float>(angle);
}

void TTabbedForm::ButtonPlusClick(QObject*)
{
    // Adds 1 in every mode, unlike the dial, whose step depends on the mode. The box's limit
    // holds: in offset mode 12 becomes 12.5, not 13, and a further click changes nothing.
    SetCorrectionValue(Corr_numbox->value() + 1);
}

void TTabbedForm::ButtonMinusClick(QObject*)
{
    SetCorrectionValue(Corr_numbox->value() - 1);
}

// Prepares the box for the newly checked mode. Out, Min and Max share the range of -255 to 255
// without decimals; only the offset mode differs.
void TTabbedForm::RadioButton1Change(QObject*)
{
    const bool offset = RadioButton2->isChecked();
    const double before = Corr_numbox->value();
    {
        // The new range and decimals must not reach the change handler with a value between; the
        // handler runs once below with the final value, also when Qt's own rounding or clamping
        // to the new setup already gave that value silently.
        const QSignalBlocker quiet(Corr_numbox);
        Corr_numbox->setVisible(!offset);
        Corr_numbox->setDecimals(offset ? 1 : 0);
        Corr_numbox->setRange(offset ? -kOffsetLimit : -kValueLimit, offset ? kOffsetLimit : kValueLimit);
        // The offset mode takes up the stored setting again, while a value mode starts from 0,
        // also when it follows another value mode.
        SetCorrectionValue(offset ? SettingBoxes[1]->value() : 0);
    }
    // With signals blocked the handler has to be called by hand. Going from an offset of 3.5 to
    // Out gives 0 and runs it once; going from Out at 0 to Min changes nothing and skips it.
    if (Corr_numbox->value() != before)
        Corr_numboxChange(Corr_numbox);
}

// The one place where a changed correction takes effect. The text is updated first, so it shows
// the value even when there is no table or the link fails.
void TTabbedForm::Corr_numboxChange(QObject*)
{
    // A fade may still be running from the previous value; stopping it and restoring the opacity
    // gives the new text its full time on screen.
    CorrTxt_ani->stop();
    platform::setOpacity(Corr_txt, 0.5);
    const double x = Corr_numbox->value();
    const bool offset = RadioButton2->isChecked();
    Corr_txt->setText(correction::correctionText(x, offset));
    QDoubleSpinBox* smoothTps = SettingBoxes[1];
    // Keeps the setting in step with the dial; RadioButton1Change reads it back when the offset
    // mode returns.
    if (offset)
        smoothTps->setValue(x);
    // Black over the dashboard chart, by the chart's own flag (the page holding both may be hidden
    // now), cornsilk over the dark page; and black wherever the text lies over the white
    // output-characteristics chart.
    const bool overChart = !DashChart->isHidden() || liesOver(Corr_txt, TpsControls->TracksChart);
    const QColor colour = QColor::fromRgba(overChart ? 0xFF000000 : 0xFFFFF8DC);
    Corr_txt->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    CorrTxt_ani->start();
    if (!TableComp)
        return;
    try {
        // The rule weighs the dial mode against the autocorrection switch, whose state is read
        // from the picture that shows.
        if (correction::correctionGoesToTable(dialType(*this), !DashAutoEnabled_img->isHidden())) {
            const qint32 c = platform::cutToInt(x);
            // The log receives the same whole number as the table, and only when the table gets
            // it.
            if (Log)
                Log->Correction = c;
            TableComp->SetCorrection(c, TrackBarMafNach->value(), TrackBarMafKon->value(), 1);
        }
        // Reads the setting box instead of x, so the byte matches the value that box holds after
        // its own range and rounding.
        if (offset)
            TableComp->SendByteCommand(correction::offsetByte(smoothTps->value()));
    } catch (const std::exception&) {
        // A failing link is dropped here: the text already shows the value.
    }
}

void TTabbedForm::ComboBoxAutoCorrTypeChange(QObject*)
{
    // Index -1 means that nothing is selected, as while the list is being emptied; the old caption
    // then stays.
    if (ComboBoxAutoCorrType->currentIndex() >= 0)
        CorrType_lbl->setText(ComboBoxAutoCorrType->currentText());
}

void TTabbedForm::DashAutoRectClick(QObject*)
{
    if (!correction::autoCorrectionSwitchable(ComboBoxAutoCorrType->currentIndex()))
        return;
    // `on` is the new state: if the disabled picture shows now, the click switches autocorrection
    // on. isHidden reads the picture's own flag, so a hidden page does not change the answer.
    const bool on = !DashAutoDisabled_img->isHidden();
    DashAutoDisabled_img->setVisible(!on);
    DashAutoEnabled_img->setVisible(on);
    // The log takes the correction type chosen at this moment, along with the switch.
    if (Log) {
        Log->AutoCorrectionOn = on;
        Log->AutoCorrType = ComboBoxAutoCorrType->currentIndex();
    }
}

// Colours the frame and tells the log, if there is one, so the picture and the recorded flag
// change together. The two colours are used only when switching off.
void TTabbedForm::SetMarker(bool On, quint32 OffFrom, quint32 OffTo)
{
    if (On)
        Marker_rect->setFill(platform::Shape::Fill::LinearGradient, QColor::fromRgba(0xFFFFFFFF), QColor::fromRgba(0xFFFF0000));
    else
        Marker_rect->setFill(platform::Shape::Fill::LinearGradient, QColor::fromRgba(OffFrom), QColor::fromRgba(OffTo));
    if (Log)
        Log->MarkerOn = On;
}

// The marker lasts from press to release; Marker_rectMouseUp ends it.
void TTabbedForm::Marker_rectMouseDown(QObject*)
{
    SetMarker(true);
}

void TTabbedForm::Marker_rectMouseUp(QObject*)
{
    SetMarker(false);
}

void TTabbedForm::CorrSetup_rectClick(QObject*)
{
    // Showing the dashboard plays this same animation with a 300 ms delay and tag 0. A click must
    // put both back, or it would start late and open nothing.
    CorrSetup_ani->setDelayMs(0);
    CorrSetup_ani->setTag(1);
    CorrSetup_ani->start();
}

void TTabbedForm::CorrSetup_aniFinish(platform::Animation* Sender)
{
    Sender->setEnabled(false);
    if (Sender->tag() != 1)
        return;
    // Transparent before it is shown, so the panel does not flash at full strength before its own
    // animation begins.
    platform::setOpacity(Corr_Setup_layout, 0);
    Corr_Setup_layout->show();
    Corr_Setup_layout->raise();
    Corr_Setup_ani->setEnabled(true);
}

// ---- Apply to the table ----------------------------------------------------------------------

void TTabbedForm::DashApplyToTable_rectClick(QObject*)
{
    DashApplyToTable_ani->setEnabled(true);  // a request while it runs is absorbed
}

void TTabbedForm::DashApplyToTable_aniFinish(platform::Animation*)
{
    // Comes before the mode check, so the early return also leaves the animation ready for the
    // next click.
    DashApplyToTable_ani->setEnabled(false);
    if (RadioButton2->isChecked())
        return;  // the offset is not a table value
    using correction::ApplyTarget;
    // A missing log counts as a stopped one.
    const ApplyTarget target = correction::applyTarget(dialType(*this), ComboBoxAutoCorrType->currentIndex(),
                                                       !Log || Log->Stopped);
    // Read before the switch because the box is set back to 0 further down.
    const qint32 c = platform::cutToInt(Corr_numbox->value());
    const qint32 begin = TrackBarMafNach->value();
    const qint32 end = TrackBarMafKon->value();
    switch (target) {
    case ApplyTarget::WindowMiddle:
        TableComp->ApplyCorrection(c, begin, end, 1);
        break;
    case ApplyTarget::WholeWindow:
        TableComp->ApplyCorrection(c, begin, end, 0);
        break;
    case ApplyTarget::Ect:
        TableComp->StepIatEctCorrection(c, 1);
        break;
    case ApplyTarget::Iat:
        TableComp->StepIatEctCorrection(c, 0);
        break;
    case ApplyTarget::LowEdge:
        // The same index as beginning and end limits the correction to a single position, whatever
        // window the sliders show. HighEdge does the same with CellIndexB.
        TableComp->ApplyCorrection(c, CellIndexA, CellIndexA, 3);
        break;
    case ApplyTarget::HighEdge:
        TableComp->ApplyCorrection(c, CellIndexB, CellIndexB, 4);
        break;
    case ApplyTarget::Nothing:
        break;
    }
    // The value is now part of the table, so leaving it in the box would let it count a second
    // time. If it was not 0 already, this also runs Corr_numboxChange.
    SetCorrectionValue(0);
    // Set here directly, since Corr_numboxChange updates the log only in the cases where the
    // correction goes to the table, and not at all if the box was already 0.
    if (Log)
        Log->Correction = platform::cutToInt(Corr_numbox->value());
    // Sent last, after the apply and the reset. The Nothing case gets here too.
    TableComp->SendLiveTable();
}

void TTabbedForm::ClearTrainedInWindow_sbtnClick(QObject*)
{
    // Limited to the window between the current slider positions.
    TableComp->ClearTrained(TrackBarMafNach->value(), TrackBarMafKon->value());
}

void TTabbedForm::ClearTrainedAll_sbtnClick(QObject*)
{
    // Takes the sliders' limits instead of their positions, so it covers 0 to 255 whatever window
    // is set.
    TableComp->ClearTrained(TrackBarMafNach->minimum(), TrackBarMafKon->maximum());
}

// ---- The MAF window --------------------------------------------------------------------------

void TTabbedForm::TrackBarMafNachChange(QObject* Sender)
{
    // Setting the other slider runs this again for it, nested, before this run goes on.
    if (Sender && Sender->objectName() == QLatin1String("TrackBarMafNach")) {
        // The end follows the start to the same value: with a window of 1 to 254, moving the start
        // to 40 gives 40 to 40. The nested run fills MafEnd_nbox.
        TrackBarMafKon->setValue(TrackBarMafNach->value());
        MafBeg_nbox->setValue(TrackBarMafNach->value());
    } else {
        // Keeps the start from lying above the end. With the start at 40, pulling the end to 30
        // moves the start to 30 too, and the nested run updates MafBeg_nbox.
        if (TrackBarMafNach->value() > TrackBarMafKon->value())
            TrackBarMafNach->setValue(TrackBarMafKon->value());
        MafEnd_nbox->setValue(TrackBarMafKon->value());
    }
    // Both sliders have settled by now, so the text and the table get a window whose start is not
    // above its end.
    Pulsations_lbl->setText(correction::pulsationsText(TrackBarMafNach->value(), TrackBarMafKon->value()));
    if (TableComp)
        TableComp->SetCorrection(platform::cutToInt(Corr_numbox->value()), TrackBarMafNach->value(),
                                 TrackBarMafKon->value(), 2);
}

void TTabbedForm::ShowBordersSliders_rectClick(QObject*)
{
    // The panel's own flag is the state, and the button's colour is changed along with it so that
    // the two agree.
    if (!Borders_rect->isHidden()) {
        Borders_rect->hide();
        ShowBordersSliders_rect->setFillColour(QColor::fromRgba(kSlidersHidden));
    } else {
        ShowBordersSliders_rect->setFillColour(QColor::fromRgba(kSlidersShown));
        Borders_rect->show();
    }
}
