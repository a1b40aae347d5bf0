// Page 1: the tables page with the table chart, its settings panel and the zoom/move toggle.
#include "app/form_widgets.h"
#include "app/tabbed_form.h"
#include "converter/widgets/table.h"
#include "platform/widgets/chart_base.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Builds the tables page and runs its settings panel and chart gestures. buildTablesPage lays out
// the bars, the chart and the panel over it, with buildSettingRows filling the panel from the two
// tables below. The panel opens and closes in stages: a click starts the picture animation, its
// end picks the direction and starts a fade, and the end of the fade hides the panel if it was
// closing. The panel's hidden flag and the fade's stop value are the only record of that state.
const QColor kMoreRestTop{0xFF041C51};
const QColor kMoreRestBottom{0xFF484F6E};

// The table's eight setting boxes, in the order the table takes them, with what they hold:
// whole numbers, but the smoothing box of cell 261 holds the angle offset in tenths of a degree.
struct SettingBoxSpec {
    // Becomes the box's object name, which is also how kSettingRows refers to the box.
    const char* name;
    double minimum;
    double maximum;
    int decimals;
};
// The order matters: buildTablesPage takes entry 1 as the angle offset by its index. The panel
// rows go by name, so they can be rearranged without touching this table.
constexpr SettingBoxSpec kSettingBoxes[8] = {
    {"SmoothMaf_nb", -100000, 100000, 0},       {"SmoothTps_nb", -12.5, 12.5, 1},
    {"SmoothRpm_nb", -100000, 100000, 0},       {"MafTime_nb", -100000, 100000, 0},
    {"Treshold_nb", -100000, 100000, 0},        {"EnrichmentFactor_nb", -100000, 100000, 0},
    {"EnleanmentFactor_nb", -100000, 100000, 0}, {"TpsThreshold_nb", -100000, 100000, 0},
};

// The panel's rows: a caption and the boxes beside it. A row whose caption the design hides is
// hidden with its boxes; the angle offset's box is hidden and has no row.
struct SettingRow {
    const char* label;
    // Left empty for a row that is only a caption; such a caption spans all three columns.
    std::initializer_list<const char*> boxes;
};
const SettingRow kSettingRows[] = {
    {"LabelSmooth", {"SmoothMaf_nb", "SmoothRpm_nb"}},
    {"LabelEnrichment", {}},
    {"LabelMafTime", {"MafTime_nb"}},
    {"LabelThreshold", {"Treshold_nb"}},
    {"LabelEnrichmentFactor", {"EnrichmentFactor_nb"}},
    {"LabelEnleanmentFactor", {"EnleanmentFactor_nb"}},
    {"LabelTpsThreshold", {}},
    {"LabelTpsThrhdValue", {"TpsThreshold_nb"}},
};
}  // namespace

// Makes all the boxes first, then lays out the rows that name them. The grid is returned so that
// the caller can add its buttons below the last row.
QGridLayout* TTabbedForm::buildSettingRows(QWidget* panel)
{
    for (int i = 0; i < 8; ++i) {
        const SettingBoxSpec& b = kSettingBoxes[i];
        SettingBoxes[i] = new formui::NumberBox(panel, QString::fromLatin1(b.name), b.minimum, b.maximum, b.decimals);
    }
    // Gives null for an unknown name, and the callers use the result at once. A name in
    // kSettingRows must therefore be spelled exactly as in kSettingBoxes.
    auto boxNamed = [this](const char* name) {
        for (QDoubleSpinBox* box : SettingBoxes)
            if (box->objectName() == QLatin1String(name))
                return box;
        return static_cast<QDoubleSpinBox*>(nullptr);
    };
    // Stays out of the grid but remains a child of the panel and entry 1 of SettingBoxes, so its
    // value can still be set and its change signal still arrives.
    boxNamed("SmoothTps_nb")->hide();
    boxNamed("SmoothMaf_nb")->setToolTip(QStringLiteral("MAF"));
    boxNamed("SmoothRpm_nb")->setToolTip(QStringLiteral("RPM"));

    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(14, 14, 14, 14);
    grid->setHorizontalSpacing(10);
    int row = 0;
    for (const SettingRow& r : kSettingRows) {
        auto* label = formui::captioned<QLabel>(panel, r.label);
        // Three columns are enough because the widest row has a caption and two boxes: for
        // LabelSmooth, the MAF box goes to column 1 and the RPM box to column 2.
        grid->addWidget(label, row, 0, 1, r.boxes.size() == 0 ? 3 : 1);
        int column = 1;
        for (const char* name : r.boxes) {
            QDoubleSpinBox* box = boxNamed(name);
            // isHidden reports a caption hidden on purpose. isVisible would be false for all of
            // them while the panel is off screen, and every box would be hidden.
            if (label->isHidden())
                box->hide();
            grid->addWidget(box, row, column++);
        }
        ++row;
    }
    return grid;
}

// Has to run before buildTableEditControls, which inserts its selectors into TableToolBarLayout
// and looks up the two buttons made here by name.
QWidget* TTabbedForm::buildTablesPage()
{
    formui::PageFrame f = formui::pageFrame(QStringLiteral("TabItem2"), QStringLiteral("TabTopRectangle"),
                                            QStringLiteral("TableTitle_txt"));
    TabTopRectangle = f.top;
    TabTopBarLayout = f.topRow;

    TabMore_rect = formui::pictureButton(f.top, QStringLiteral("TabMore_rect"), QString());
    TabMore_rect->setFill(platform::Shape::Fill::LinearGradient, kMoreRestTop, kMoreRestBottom);
    auto* moreBox = new QHBoxLayout(TabMore_rect);
    moreBox->setContentsMargins(2, 2, 2, 2);
    TabMore_img = new platform::Shape(TabMore_rect, QStringLiteral("TabMore_img"));
    TabMore_img->setPicture(QStringLiteral("☰"));
    TabMore_img->setHitTest(false);
    moreBox->addWidget(TabMore_img);
    TabMoreImg_ani = formui::pictureAnimation(TabMore_img, QStringLiteral("TabMoreImg_ani"));
    TabMoreRect_ani = formui::colourAnimation(TabMore_rect, QStringLiteral("TabMoreRect_ani"), Qt::white,
                                              QColor(0xFFFA2E2E),
                                              [this](const QColor& c) { TabMore_rect->setFillColour(c); }, 500);
    // Reversing and looping together make the button pulse without end, so it has to be stopped
    // explicitly; TabMoreLayout_aniFinish does that when the panel has closed.
    TabMoreRect_ani->setAutoReverse(true);
    TabMoreRect_ani->setLoop(true);
    formui::bindClick(TabMore_rect, this, &TTabbedForm::TabMore_rectClick);
    formui::bindFinish(TabMoreImg_ani, this, &TTabbedForm::TabMoreImg_aniFinish);
    formui::addToBar(f.topRow, TabMore_rect);

    TabOpen_rect = addFileCommand(f.top, f.topRow, QStringLiteral("TabOpen_rect"), QStringLiteral("TabOpen_ani"), 0);
    TabSave_rect = addFileCommand(f.top, f.topRow, QStringLiteral("TabSave_rect"), QStringLiteral("TabSave_ani"), 1);

    Table_tabcontrol = new QTabWidget(f.page);
    Table_tabcontrol->setObjectName(QStringLiteral("Table_tabcontrol"));
    // Made without a parent; addTab at the end hands it over to the tab control.
    auto* chartTab = new QWidget();
    auto* chartColumn = new QVBoxLayout(chartTab);
    chartColumn->setContentsMargins(0, 0, 0, 0);
    Rectangle8 = formui::toolBar(chartTab, QStringLiteral("Rectangle8"), TableToolBarLayout);
    for (const char* name : {"TabExtrap_btn", "TabInterp_btn"})
        formui::addToBar(TableToolBarLayout, formui::speedButton(Rectangle8, name));
    chartColumn->addWidget(Rectangle8);

    auto* stack = new QGridLayout();
    TableChart = new platform::ChartBase(chartTab, QStringLiteral("TableChart"));
    stack->addWidget(TableChart, 0, 0);
    ZoomMoveTable_sbtn = formui::zoomMoveButton(chartTab, QStringLiteral("ZoomMoveTable_sbtn"));
    connect(ZoomMoveTable_sbtn, &QToolButton::clicked, this, [this] { ZoomMoveTable_sbtnClick(ZoomMoveTable_sbtn); });
    stack->addWidget(ZoomMoveTable_sbtn, 0, 0, Qt::AlignRight | Qt::AlignTop);
    // Both chart signals go to one handler with a gesture number, so what a gesture does is
    // decided in TableChartGesture.
    connect(TableChart, &platform::ChartBase::longTap, this,
            [this] { TableChartGesture(TableChart, platform::kGestureLongTap); });
    connect(TableChart, &platform::ChartBase::doubleTap, this,
            [this] { TableChartGesture(TableChart, platform::kGestureDoubleTap); });

    // Made after the chart and the zoom toggle because it shares their grid cell and has to lie
    // above the chart.
    auto* panel = formui::overlayPanel(chartTab, QStringLiteral("TabMore_layt"));
    TabMore_layt = panel;
    auto* form = buildSettingRows(panel);
    // The angle offset, in degrees: the throttle picture turns with it.
    QDoubleSpinBox* smoothTps = SettingBoxes[1];
    connect(smoothTps, &QDoubleSpinBox::valueChanged, this,
            [this, smoothTps] { formui::guarded([&] { SmoothTps_nbChange(smoothTps); }); });
    Defaults_rct = formui::pictureButton(panel, QStringLiteral("Defaults_rct"), QString());
    Defaults_ani = formui::pictureAnimation(Defaults_rct, QStringLiteral("Defaults_ani"));
    Defaults_ani->setDelayMs(100);
    formui::bindClick(Defaults_rct, this, &TTabbedForm::Defaults_rctClick);
    formui::bindFinish(Defaults_ani, this, &TTabbedForm::Defaults_aniFinish);
    // rowCount is read afresh for each button. The eight setting rows take 0 to 7, so this button
    // lands in row 8 and the reset button in row 9, both across three columns.
    form->addWidget(Defaults_rct, form->rowCount(), 0, 1, 3);
    TabReset_rect = formui::pictureButton(panel, QStringLiteral("TabReset_rect"), QStringLiteral("⟲"), QStringLiteral("Reset"));
    TabReset_ani = formui::pictureAnimation(TabReset_rect, QStringLiteral("TabReset_ani"));
    TabReset_ani->setDelayMs(100);
    formui::bindClick(TabReset_rect, this, &TTabbedForm::TabReset_rectClick);
    formui::bindFinish(TabReset_ani, this, &TTabbedForm::TabReset_aniFinish);
    form->addWidget(TabReset_rect, form->rowCount(), 0, 1, 3);
    // The start and stop values are only initial ones; TabMoreImg_aniFinish sets both before each
    // fade.
    TabMoreLayout_ani = formui::fadeAnimation(panel, QStringLiteral("TabMoreLayout_ani"), 0, 0.95);
    formui::bindFinish(TabMoreLayout_ani, this, &TTabbedForm::TabMoreLayout_aniFinish);
    stack->addWidget(panel, 0, 0, Qt::AlignLeft | Qt::AlignTop);  // leaves the zoom toggle free
    chartColumn->addLayout(stack, 1);

    Table_tabcontrol->addTab(chartTab, QStringLiteral("Table"));
    f.body->addWidget(Table_tabcontrol, 1);
    return f.page;
}

void TTabbedForm::TabMore_rectClick(QObject*)
{
    // Only the picture plays on the click; the panel is opened or closed when it ends.
    TabMoreImg_ani->setEnabled(true);
}

void TTabbedForm::TabMoreImg_aniFinish(platform::Animation* Sender)
{
    Sender->setEnabled(false);
    // The panel stays shown until its fade-out is over, so another click during that fade still
    // counts as closing and does not turn it back.
    if (!TabMore_layt->isHidden()) {
        TabMoreLayout_ani->setStartValue(0.95);
        TabMoreLayout_ani->setStopValue(0.0);
    } else {
        TabMoreRect_ani->setEnabled(true);
        // Shown and raised before the fade begins, since a hidden panel would fade in unseen.
        TabMore_layt->show();
        TabMore_layt->raise();
        TabMoreLayout_ani->setStartValue(0.0);
        TabMoreLayout_ani->setStopValue(0.95);
    }
    TabMoreLayout_ani->setEnabled(true);
}

// Runs after fades in both directions and uses the stop value to tell them apart: 0.95 means the
// panel has just opened and stays, 0 means it has closed.
void TTabbedForm::TabMoreLayout_aniFinish(platform::Animation* Sender)
{
    Sender->setEnabled(false);
    if (Sender->stopValue().toDouble() != 0)
        return;
    TabMore_layt->hide();
    // The pulse is stopped before the resting gradient is put back; otherwise its next step would
    // paint over the gradient.
    TabMoreRect_ani->setEnabled(false);
    TabMore_rect->setFill(platform::Shape::Fill::LinearGradient, kMoreRestTop, kMoreRestBottom);
}

void TTabbedForm::Defaults_rctClick(QObject*)
{
    Defaults_ani->setEnabled(true);
    // The message appears with the click and Defaults_aniFinish takes it away, so it lasts as long
    // as the picture's animation, including its delay of 100 ms.
    ToastMessage_On(DefaultsText);
}

void TTabbedForm::Defaults_aniFinish(platform::Animation* Sender)
{
    Sender->setEnabled(false);
    ToastMessage_Off(DefaultsText);
}

// Handles two gestures and ignores any other number: a double tap goes to the table component, a
// long tap clears the bars away or brings them back.
void TTabbedForm::TableChartGesture(QObject*, int GestureId)
{
    if (GestureId == platform::kGestureDoubleTap) {
        // Sets the table point under the last press; a double click has done it already, and
        // then this one finds the press used up.
        if (TableComp)
            TableComp->OnChartClick(TableChart);
        return;
    }
    if (GestureId != platform::kGestureLongTap)
        return;
    // The top bar alone decides for all three, so they end up in the same state even if one was
    // hidden separately. The first long tap hides them and the next one shows them.
    const bool show = TabTopRectangle->isHidden();
    // Rectangle18 is the window's bottom bar with the tab selectors, so while it is hidden the
    // other pages lack it too. The casts give the braced list a single element type, which the
    // loop needs.
    for (QWidget* w : {static_cast<QWidget*>(TabTopRectangle), static_cast<QWidget*>(Rectangle18),
                       static_cast<QWidget*>(Rectangle8)})
        w->setVisible(show);
}

void TTabbedForm::ZoomMoveTable_sbtnClick(QObject*)
{
    formui::toggleZoomMove(ZoomMoveTable_sbtn, TableChart);
}

void TTabbedForm::ZoomTable_btnClick(QObject*)
{
    formui::flipZoomButton(TableChart);
}
