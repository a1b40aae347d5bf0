#include "converter/widgets/tps_panel.h"

#include "converter/widgets/table.h"
#include "platform/dialogs.h"
#include "platform/widgets/label_box.h"
#include "platform/widgets/shape.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegion>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>
#include <qcustomplot.h>

namespace {

constexpr int kFirstInterval = 100;
constexpr int kFasterInterval = 50;
constexpr int kFastestInterval = 10;
constexpr int kFirstRepeatTick = 3;
constexpr int kFasterTick = 20;
constexpr int kFastestTick = 60;
constexpr int kExpertClicks = 20;
constexpr int kRevealClicks = 10;

QFrame* strip(const char* name, const char* fill, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setStyleSheet(TTpsPanel::StripFrameStyle(QLatin1String(name), QLatin1String(fill), QLatin1String(fill)));
    // The live display fills the strip in this colour or leaves it empty.
    frame->setProperty("fillColour", QColor(QLatin1String(fill)).rgba());
    return frame;
}

QWidget* box(const char* name, QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

int tagOf(QObject* sender)
{
    const QVariant tag = sender ? sender->property("tag") : QVariant();
    return tag.isValid() ? tag.toInt() : -1;
}

}  // namespace

namespace {

// The layer of the live angle line, redrawn into its own buffer alone.
class LiveLayer : public QCPLayer {
public:
    using QCPLayer::QCPLayer;

    // Clears the part of the layer's buffer that changed and draws the layer again; false while
    // the chart has not given the layer its buffer yet.
    bool redrawBuffer(const QRegion& changed)
    {
        const QSharedPointer<QCPAbstractPaintBuffer> buffer = mPaintBuffer.toStrongRef();
        if (!buffer)
            return false;
        if (QCPPainter* painter = buffer->startPainting()) {
            painter->setCompositionMode(QPainter::CompositionMode_Source);
            for (const QRect& part : changed)
                painter->fillRect(part, Qt::transparent);
            delete painter;
            buffer->donePainting();
        }
        drawToPaintBuffer();
        buffer->setInvalidated(false);
        return true;
    }
};

}  // namespace

// The live angle line moves up to ten times a second: on a buffered layer of its own, on top, it
// is redrawn alone, and only the strips it left and entered are painted again.
class TracksPlot : public QCustomPlot {
public:
    explicit TracksPlot(QWidget* parent) : QCustomPlot(parent), live_(new LiveLayer(this, QStringLiteral("liveAngle")))
    {
        mLayers.append(live_);
        updateLayerIndices();
        live_->setMode(QCPLayer::lmBuffered);
        setupPaintBuffers();
    }

    QCPLayer* liveLayer() const { return live_; }

    // Everything the layer drew lies in `changed`. A chart whose other layers wait for a replot
    // is replotted whole.
    void replotLiveLayer(const QRegion& changed)
    {
        if (hasInvalidatedPaintBuffers() || !live_->redrawBuffer(changed)) {
            replot();
            return;
        }
        update(changed);
    }

private:
    LiveLayer* live_;
};

TTpsPanel::TTpsPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TpsPanel"));
    ChooseButtons = new QButtonGroup(this);
    ChooseButtons->setObjectName(QStringLiteral("ChooseButtons"));
    ChooseButtons->setExclusive(true);

    auto* layout = new QVBoxLayout(this);
    buildStrips();
    auto* strips = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(Out1Rect), LayoutOUT2, LayoutAT})
        strips->addWidget(w, 1, Qt::AlignTop);
    layout->addLayout(strips);

    auto* settingsRow = new QHBoxLayout;
    settingsRow->addWidget(addSelector(TpsControl::Settings_rb, QString(), this));
    SettingsCombo = new QComboBox(this);
    SettingsCombo->setObjectName(QStringLiteral("SettingsCombo"));
    for (int i = 0; i < kPresetCount; ++i)
        SettingsCombo->addItem(presetText(i));
    SettingsCombo->setCurrentIndex(-1);
    settingsRow->addWidget(SettingsCombo, 1);
    layout->addLayout(settingsRow);

    Layout10 = box("Layout10", this);
    auto* stepRow = new QHBoxLayout(Layout10);
    stepRow->addWidget(addSelector(TpsControl::RbAlpha, QString::fromUtf8("α°=-10.0"), Layout10), 1);
    MinusBtn = new QPushButton(QStringLiteral("-"), Layout10);
    MinusBtn->setObjectName(QStringLiteral("MinusBtn"));
    MinusBtn->setProperty("tag", 0);
    PlusBtn = new QPushButton(QStringLiteral("+"), Layout10);
    PlusBtn->setObjectName(QStringLiteral("PlusBtn"));
    PlusBtn->setProperty("tag", 1);
    stepRow->addWidget(MinusBtn);
    stepRow->addWidget(PlusBtn);
    // The rows below the strips take the window's colours, the light text on the dark page and
    // the grey of a locked control alike: a style sheet here would hold one colour for both.
    layout->addWidget(Layout10);

    InCounts_CheckBox = new QCheckBox(QStringLiteral("N"), this);
    InCounts_CheckBox->setObjectName(QStringLiteral("InCounts_CheckBox"));
    InCounts_CheckBox->hide();
    layout->addWidget(InCounts_CheckBox);

    buildChart();
    layout->addWidget(TracksChart, 1);

    CalibrationAniRect = box("CalibrationAniRect", this);
    auto* busyLayout = new QHBoxLayout(CalibrationAniRect);
    auto* spinner = new QProgressBar(CalibrationAniRect);
    spinner->setRange(0, 0);
    busyLayout->addWidget(spinner);
    CalibrationAniRect->hide();
    layout->addWidget(CalibrationAniRect);

    TimerPlusMinusButtons = new QTimer(this);
    TimerPlusMinusButtons->setObjectName(QStringLiteral("TimerPlusMinusButtons"));
    TimerPlusMinusButtons->setInterval(kFirstInterval);

    // Locked until a converter has answered.
    SettingsCombo->setEnabled(false);
    selector(TpsControl::Settings_rb)->setEnabled(false);
    Layout10->setEnabled(false);
    selector(TpsControl::RbAlpha)->setChecked(true);

    for (QPushButton* button : {PlusBtn, MinusBtn}) {
        // The mouse's press and release come from the button's own events (eventFilter): Qt also
        // signals a release when the pointer slides off a held button, and the hold goes on.
        // The signals serve the keyboard.
        connect(button, &QPushButton::pressed, this, [this, button] {
            if (!MouseHolding)
                MinusBtnMouseDown(button);
        });
        connect(button, &QPushButton::clicked, this, [this, button] { MinusBtnClick(button); });
        connect(button, &QPushButton::released, this, [this] {
            if (!MouseHolding)
                releaseStepButton();
        });
        button->installEventFilter(this);
    }
    connect(TimerPlusMinusButtons, &QTimer::timeout, this, [this] { TimerPlusMinusButtonsTimer(); });
    connect(SettingsCombo, &QComboBox::currentIndexChanged, this, [this] { SettingsComboChange(); });
    // Items put in anew (another language) keep what is offered.
    connect(SettingsCombo->model(), &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        for (int i = first; i <= last && i < kPresetCount; ++i)
            showPresetOffer(i);
    });
    connect(InCounts_CheckBox, &QCheckBox::toggled, this, [this] { InCounts_CheckBoxChange(); });
    Out1Rect->installEventFilter(this);
}

TTpsPanel::~TTpsPanel() = default;

QRadioButton* TTpsPanel::addSelector(TpsControl Control, const QString& Caption, QWidget* Parent)
{
    auto* rb = new QRadioButton(Caption, Parent);
    rb->setObjectName(tpsControlName(Control));
    ChooseButtons->addButton(rb, static_cast<int>(Control));
    Selectors[static_cast<int>(Control)] = rb;
    return rb;
}

void TTpsPanel::addSelectors(QWidget* Parent, QBoxLayout* Layout, std::initializer_list<SelectorSpec> Specs)
{
    for (const SelectorSpec& spec : Specs)
        Layout->addWidget(addSelector(spec.control, QString::fromUtf8(spec.caption), Parent));
}

// A strip: its live voltage on top, then the selectors of its output. The voltage changes at
// every tick of a stream, so its label stands in a box of its own.
QVBoxLayout* TTpsPanel::stripColumn(QFrame* Strip, QLabel*& Label, const char* LabelName)
{
    auto* column = new QVBoxLayout(Strip);
    Label = new QLabel(QStringLiteral("0V"), Strip);
    Label->setObjectName(QLatin1String(LabelName));
    column->addWidget(new platform::LabelBox(Label, Strip));
    return column;
}

// The OUT2 and AT strips sit in layouts of their own, which the presets disable.
QFrame* TTpsPanel::wrappedStrip(QWidget*& Wrapper, const char* WrapperName, const char* Name, const char* Fill)
{
    Wrapper = box(WrapperName, this);
    auto* outer = new QVBoxLayout(Wrapper);
    outer->setContentsMargins(0, 0, 0, 0);
    QFrame* frame = strip(Name, Fill, Wrapper);
    outer->addWidget(frame);
    return frame;
}

QList<QWidget*> TTpsPanel::revealedSelectors() const
{
    using C = TpsControl;
    return {Layout44, Layout45, selector(C::RB_AT), selector(C::RB_AT_AlphaMax), selector(C::RB_AT_AlphaMin),
            selector(C::RB_AT_MIN)};
}

void TTpsPanel::buildStrips()
{
    using C = TpsControl;
    Out1Rect = strip("Out1Rect", "#BCCEE4", this);
    QVBoxLayout* out1 = stripColumn(Out1Rect, Out1_lbl, "Out1_lbl");
    Layout44 = box("Layout44", Out1Rect);
    addSelectors(Layout44, new QVBoxLayout(Layout44),
                 {{C::RB_OUT1_MIN, "min=0.00V"}, {C::RB_OUT1, "hyst=0.00V"}, {C::Rb_Out1_AlphaMin, "αmin=0°"},
                  {C::RbHyst2, "αhyst=24,5°"}, {C::Track1MaxRB, "lim=0.00V"}});
    out1->addWidget(Layout44);

    Out2Rect = wrappedStrip(LayoutOUT2, "LayoutOUT2", "Out2Rect", "#B3D6A4");
    QVBoxLayout* out2 = stripColumn(Out2Rect, Out2_lbl, "Out2_lbl");
    Layout45 = box("Layout45", Out2Rect);
    addSelectors(Layout45, new QVBoxLayout(Layout45),
                 {{C::Track2MinRB, "min=0.00V"}, {C::RB_OUT_WOT_K, "wot=0.00V"}, {C::Alpha2RB, "αmin=15.0°"},
                  {C::RB_AlphaWot, "αwot=15.0°"}, {C::RB_OUT2_MaxAlpha, "αmax=90.0°"}, {C::Track2MaxRB, "lim=0.00V"}});
    out2->addWidget(Layout45);

    RectangleAT = wrappedStrip(LayoutAT, "LayoutAT", "RectangleAT", "#E2E1E1");
    addSelectors(RectangleAT, stripColumn(RectangleAT, At_lbl, "At_lbl"),
                 {{C::RB_AT_MIN, "min=0.00V"}, {C::RB_AT, "max=0.00V"}, {C::RB_AT_AlphaMin, "αmin=15.0°"},
                  {C::RB_AT_AlphaMax, "αmax=15.0°"}});

    // Only the angle offset and the preset list can be chosen until the selectors are revealed.
    for (QWidget* w : revealedSelectors())
        w->hide();
}

void TTpsPanel::buildChart()
{
    Tracks = new TracksPlot(this);
    TracksChart = Tracks;
    TracksChart->setObjectName(QStringLiteral("TracksChart"));
    TracksChart->setMinimumHeight(160);
    TracksChart->xAxis->setRange(0, 90);
    TracksChart->yAxis->setRange(0, 5.5);
    TracksChart->xAxis->ticker()->setTickCount(9);
    TracksChart->yAxis->ticker()->setTickCount(5);
    const struct {
        QCPCurve** series;
        const char* name;
        QRgb colour;
        int width;
    } series[] = {
        {&Track1Series, "Track1Series", 0xFF71A0DA, 2}, {&Track2Series, "Track2Series", 0xFFEC859D, 2},
        {&WotSeries, "WotSeries", 0xFFF90101, 3},       {&AtSeries, "AtSeries", 0xFF696969, 1},
        {&AngleSeries, "AngleSeries", 0xFF960BC2, 2},
    };
    for (const auto& s : series) {
        auto* curve = new QCPCurve(TracksChart->xAxis, TracksChart->yAxis);
        curve->setName(QLatin1String(s.name));
        curve->setPen(QPen(QColor::fromRgba(s.colour), s.width));
        *s.series = curve;
    }
    AngleSeries->setLayer(Tracks->liveLayer());
}

QString TTpsPanel::StripFrameStyle(const QString& Name, const QString& Background, const QString& Border)
{
    return QStringLiteral("QFrame#%1 { background-color: %2; border: 2px solid %3; }").arg(Name, Background, Border);
}

// The strip of the chart a live angle line at this angle covers, its pen and smoothing included.
QRect TTpsPanel::liveAngleStrip(double Degrees) const
{
    constexpr int kHalfWidth = 4;
    const int x = qRound(TracksChart->xAxis->coordToPixel(Degrees));
    return QRect(x - kHalfWidth, 0, 2 * kHalfWidth + 1, TracksChart->height());
}

void TTpsPanel::ShowLiveAngle(double Degrees)
{
    const QCPCurveDataContainer& data = *AngleSeries->data();
    const bool shown = data.size() == 2;
    if (shown && data.at(0)->key == Degrees)
        return;
    const QRect left = shown ? liveAngleStrip(data.at(0)->key) : TracksChart->rect();
    // The line keeps the series' own pen: it has to stand out on the white chart.
    AngleSeries->setData(QVector<double>{Degrees, Degrees}, QVector<double>{0, 5.5});
    Tracks->replotLiveLayer(QRegion(left) + liveAngleStrip(Degrees));
}

void TTpsPanel::SetTable(Table* Table_)
{
    TableComp = Table_;
    if (!TableComp)
        return;
    // Whatever changes the set, the panel shows it at once; a table outliving the panel calls
    // nothing.
    TableComp->OnTpsParamsChanged = [panel = QPointer<TTpsPanel>(this)] {
        if (panel)
            panel->ShowTpsParams();
    };
    ShowTpsParams();
}

void TTpsPanel::ShowTpsParams()
{
    if (!TableComp)
        return;
    const bool counts = ExpertClicks >= kExpertClicks && InCounts_CheckBox->isChecked();
    for (const TpsCaption& c : tpsCaptions(TableComp->TpsParams, counts))
        selector(c.control)->setText(c.text);
    const TpsCurves curves = tpsCurves(TableComp->TpsParams);
    const auto draw = [](QCPCurve* curve, const QVector<QPointF>& points) {
        QVector<double> x, y;
        for (const QPointF& p : points) {
            x.append(p.x());
            y.append(p.y());
        }
        curve->setData(x, y);
    };
    draw(Track1Series, curves.track1);
    draw(Track2Series, curves.track2);
    draw(WotSeries, curves.wot);
    draw(AtSeries, curves.at);
    TracksChart->replot(QCustomPlot::rpQueuedReplot);
}

void TTpsPanel::SetBusyIndicator(bool On)
{
    CalibrationAniRect->setVisible(On);
    if (BtAniIndicator)
        BtAniIndicator->setVisible(On);
}

void TTpsPanel::MinusBtnClick(QObject* Sender)
{
    // The write sends a snapshot and verifies it: a step now would not reach the converter.
    if (!TableComp || TableComp->WriteRunning())
        return;
    const int tag = tagOf(Sender);
    const auto checked = ChooseButtons->checkedId();
    if (tag == 0 || tag == 1) {
        const bool up = tag == 1;
        if (checked == static_cast<int>(TpsControl::Settings_rb)) {
            const int item = stepPresetItem(SettingsCombo->currentIndex(), PresetVisible, up);
            SettingsCombo->setCurrentIndex(item);  // loads and sends the preset
        } else if (checked >= 0) {
            stepTpsParam(TableComp->TpsParams, static_cast<TpsControl>(checked), up);
        }
    }
    applyPresetCouplings(TableComp->TpsParams, SettingsCombo->currentIndex() >= 0 ? SettingsCombo->currentText() : QString());
    TableComp->TpsParamsChanged();
}

void TTpsPanel::MinusBtnMouseDown(QObject* Sender)
{
    if (TableComp && TableComp->WriteRunning()) {
        platform::showMessage(Table::WriteBusyText());
        return;
    }
    PlusMinusTicks = 0;
    PlusMinusDirection = tagOf(Sender);
    TimerPlusMinusButtons->setInterval(kFirstInterval);
    TimerPlusMinusButtons->start();
}

void TTpsPanel::TimerPlusMinusButtonsTimer()
{
    ++PlusMinusTicks;
    if (PlusMinusTicks < kFirstRepeatTick)
        return;
    if (PlusMinusTicks == kFasterTick)
        TimerPlusMinusButtons->setInterval(kFasterInterval);
    if (PlusMinusTicks == kFastestTick)
        TimerPlusMinusButtons->setInterval(kFastestInterval);
    if (PlusMinusDirection == 0)
        MinusBtnClick(MinusBtn);
    else if (PlusMinusDirection == 1)
        MinusBtnClick(PlusBtn);
}

void TTpsPanel::releaseStepButton()
{
    // Qt delivers the click after the release; the send waits for the click's own step.
    TimerPlusMinusButtons->stop();
    QMetaObject::invokeMethod(this, [this] {
        MouseHolding = false;
        MinusBtnMouseUp();
    }, Qt::QueuedConnection);
}

void TTpsPanel::MinusBtnMouseUp()
{
    TimerPlusMinusButtons->stop();
    sendSet();
}

void TTpsPanel::sendSet()
{
    if (!TableComp || HoldSend)
        return;
    if (SettingsCombo->currentIndex() == static_cast<int>(Preset::Mine))
        TableComp->CopyTpsParamsToSaved();
    TableComp->SendTpsParamsUpdate();
}

void TTpsPanel::SettingsComboChange()
{
    const int item = SettingsCombo->currentIndex();
    // Whatever selected a preset that is not offered, it is not chosen: the box goes back.
    if (item >= 0 && item < kPresetCount && !PresetVisible[item]) {
        const QSignalBlocker quiet(SettingsCombo);
        SettingsCombo->setCurrentIndex(ChosenPreset);
        return;
    }
    ChosenPreset = item;
    if (!TableComp)
        return;
    // Loading shows the set.
    if (item == static_cast<int>(Preset::Mine))
        TableComp->RestoreTpsParamsFromSaved();
    else if (item > 0)
        TableComp->LoadPreset(static_cast<Preset>(item));

    const bool tiedOutputs = item == static_cast<int>(Preset::FiatStilo) || item == static_cast<int>(Preset::Bmw3Pin);
    const bool noAt = tiedOutputs || item == static_cast<int>(Preset::Bmw4PinOld);
    LayoutAT->setEnabled(!noAt);
    LayoutOUT2->setEnabled(!tiedOutputs);
    selector(TpsControl::Track1MaxRB)->setEnabled(!tiedOutputs);
    sendSet();
}

void TTpsPanel::Rectangle16Click()
{
    ++ExpertClicks;
    if (ExpertClicks <= kExpertClicks)
        return;
    if (Rectangle16)
        Rectangle16->setFillColour(QColor(0xFF808080));
    InCounts_CheckBox->show();
    for (int i = 0; i < kPresetCount; ++i)
        setPresetVisible(i, true);
}

void TTpsPanel::InCounts_CheckBoxChange()
{
    ShowTpsParams();
}

void TTpsPanel::Out1RectClick()
{
    if (Out1Clicks > kRevealClicks)
        return;
    ++Out1Clicks;
    if (Out1Clicks != kRevealClicks + 1)
        return;
    for (QWidget* w : revealedSelectors())
        w->show();
}

void TTpsPanel::setPresetVisible(int Item, bool Visible)
{
    PresetVisible[Item] = Visible;
    showPresetOffer(Item);
}

// A hidden item is also disabled: the arrow keys, the wheel and the typed search of the box
// pass over disabled items, as the list passes over hidden rows.
void TTpsPanel::showPresetOffer(int Item)
{
    if (auto* view = qobject_cast<QListView*>(SettingsCombo->view()))
        view->setRowHidden(Item, !PresetVisible[Item]);
    if (auto* model = qobject_cast<QStandardItemModel*>(SettingsCombo->model()))
        if (QStandardItem* entry = model->item(Item))
            entry->setEnabled(PresetVisible[Item]);
}

void TTpsPanel::OfferOnlyMine()
{
    for (int i = 1; i < kPresetCount; ++i)
        setPresetVisible(i, false);
}

void TTpsPanel::OfferPresets(int DeviceCode)
{
    SettingsCombo->setEnabled(true);
    selector(TpsControl::Settings_rb)->setEnabled(true);
    Layout10->setEnabled(true);
    const auto shown = presetItemsForDeviceCode(DeviceCode);
    for (int i = 0; i < kPresetCount; ++i)
        setPresetVisible(i, shown[i]);
    if (DeviceCode == 0)
        RectangleAT->hide();
}

void TTpsPanel::ReadTabAction(int Tag)
{
    if (!TableComp || Tag < 0 || Tag > 3)
        return;
    const bool read = Tag == 0 || Tag == 2;
    // A read shows what it took.
    bool taken = true;
    if (read)
        taken = TableComp->ReadFromConverter();
    else
        TableComp->WriteToConverter();
    // Whatever the outcome, the values now shown are the user's own. After a read that took
    // nothing they may never have come from this converter (the read after connecting meets a
    // stream started at once): choosing them must not send them over the converter's own.
    TableComp->CopyTpsParamsToSaved();
    HoldSend = !taken;
    SettingsCombo->setCurrentIndex(static_cast<int>(Preset::Mine));
    HoldSend = false;
    if (Tag == 2)
        SetBusyIndicator(false);
}

bool TTpsPanel::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == Out1Rect && Event->type() == QEvent::MouseButtonRelease)
        Out1RectClick();
    const QEvent::Type type = Event->type();
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    if ((Watched == PlusBtn || Watched == MinusBtn) && (press || type == QEvent::MouseButtonRelease)
        && static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
        if (press && !MouseHolding && static_cast<QWidget*>(Watched)->isEnabled()) {
            MouseHolding = true;
            MinusBtnMouseDown(Watched);
        } else if (!press && MouseHolding) {
            releaseStepButton();
        }
    }
    return QWidget::eventFilter(Watched, Event);
}
