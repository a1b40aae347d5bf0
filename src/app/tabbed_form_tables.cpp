// Page 1: the tables page with the table chart, its settings panel and the zoom/move toggle.
#include "app/form_widgets.h"
#include "app/tabbed_form.h"
#include "platform/widgets/chart_base.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QColor kMoreRestTop{0xFF041C51};
const QColor kMoreRestBottom{0xFF484F6E};
}  // namespace

QWidget* TTabbedForm::buildTablesPage()
{
    formui::PageFrame f = formui::pageFrame(QStringLiteral("TabItem2"), QStringLiteral("TabTopRectangle"),
                                            QStringLiteral("Table"));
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
    TabMoreRect_ani->setAutoReverse(true);
    TabMoreRect_ani->setLoop(true);
    formui::bindClick(TabMore_rect, this, &TTabbedForm::TabMore_rectClick);
    formui::bindFinish(TabMoreImg_ani, this, &TTabbedForm::TabMoreImg_aniFinish);
    formui::addToBar(f.topRow, TabMore_rect);

    TabOpen_rect = addFileCommand(f.top, f.topRow, QStringLiteral("TabOpen_rect"), QStringLiteral("TabOpen_ani"), 0);
    TabSave_rect = addFileCommand(f.top, f.topRow, QStringLiteral("TabSave_rect"), QStringLiteral("TabSave_ani"), 1);

    Table_tabcontrol = new QTabWidget(f.page);
    Table_tabcontrol->setObjectName(QStringLiteral("Table_tabcontrol"));
    auto* chartTab = new QWidget();
    auto* chartColumn = new QVBoxLayout(chartTab);
    chartColumn->setContentsMargins(0, 0, 0, 0);
    Rectangle8 = formui::bar(chartTab, QStringLiteral("Rectangle8"));
    Rectangle8->setFixedHeight(40);
    TableToolBarLayout = new QHBoxLayout(Rectangle8);
    TableToolBarLayout->setContentsMargins(8, 2, 8, 2);
    TableToolBarLayout->addStretch(1);
    chartColumn->addWidget(Rectangle8);

    auto* stack = new QGridLayout();
    TableChart = new platform::ChartBase(chartTab, QStringLiteral("TableChart"));
    stack->addWidget(TableChart, 0, 0);
    ZoomMoveTable_sbtn = formui::zoomMoveButton(chartTab, QStringLiteral("ZoomMoveTable_sbtn"));
    connect(ZoomMoveTable_sbtn, &QToolButton::clicked, this, [this] { ZoomMoveTable_sbtnClick(ZoomMoveTable_sbtn); });
    stack->addWidget(ZoomMoveTable_sbtn, 0, 0, Qt::AlignRight | Qt::AlignTop);
    connect(TableChart, &platform::ChartBase::longTap, this,
            [this] { TableChartGesture(TableChart, platform::kGestureLongTap); });
    connect(TableChart, &platform::ChartBase::doubleTap, this,
            [this] { TableChartGesture(TableChart, platform::kGestureDoubleTap); });

    auto* panel = formui::overlayPanel(chartTab, QStringLiteral("TabMore_layt"));
    TabMore_layt = panel;
    auto* form = new QFormLayout(panel);
    form->setContentsMargins(14, 14, 14, 14);
    static const char* const boxNames[8] = {"SmoothMaf_nb", "SmoothTps_nb",        "SmoothRpm_nb",        "MafTime_nb",
                                            "Treshold_nb",  "EnrichmentFactor_nb", "EnleanmentFactor_nb", "TpsThreshold_nb"};
    for (int i = 0; i < 8; ++i) {
        SettingBoxes[i] = new QDoubleSpinBox(panel);
        SettingBoxes[i]->setObjectName(QString::fromLatin1(boxNames[i]));
        SettingBoxes[i]->setRange(-100000, 100000);
        form->addRow(QString::fromLatin1(boxNames[i]).chopped(3), SettingBoxes[i]);
    }
    // The angle offset, in degrees; the throttle picture turns with it.
    QDoubleSpinBox* smoothTps = SettingBoxes[1];
    smoothTps->setRange(-12.5, 12.5);
    connect(smoothTps, &QDoubleSpinBox::valueChanged, this,
            [this, smoothTps] { formui::guarded([&] { SmoothTps_nbChange(smoothTps); }); });
    Defaults_rct = formui::pictureButton(panel, QStringLiteral("Defaults_rct"), QString(), QStringLiteral("Defaults"));
    Defaults_ani = formui::pictureAnimation(Defaults_rct, QStringLiteral("Defaults_ani"));
    Defaults_ani->setDelayMs(100);
    formui::bindClick(Defaults_rct, this, &TTabbedForm::Defaults_rctClick);
    formui::bindFinish(Defaults_ani, this, &TTabbedForm::Defaults_aniFinish);
    form->addRow(Defaults_rct);
    TabReset_rect = formui::pictureButton(panel, QStringLiteral("TabReset_rect"), QStringLiteral("⟲"), QStringLiteral("Reset"));
    TabReset_ani = formui::pictureAnimation(TabReset_rect, QStringLiteral("TabReset_ani"));
    TabReset_ani->setDelayMs(100);
    formui::bindClick(TabReset_rect, this, &TTabbedForm::TabReset_rectClick);
    formui::bindFinish(TabReset_ani, this, &TTabbedForm::TabReset_aniFinish);
    form->addRow(TabReset_rect);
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
    TabMoreImg_ani->setEnabled(true);
}

void TTabbedForm::TabMoreImg_aniFinish(platform::Animation* Sender)
{
    Sender->setEnabled(false);
    if (!TabMore_layt->isHidden()) {
        TabMoreLayout_ani->setStartValue(0.95);
        TabMoreLayout_ani->setStopValue(0.0);
    } else {
        TabMoreRect_ani->setEnabled(true);
        TabMore_layt->show();
        TabMore_layt->raise();
        TabMoreLayout_ani->setStartValue(0.0);
        TabMoreLayout_ani->setStopValue(0.95);
    }
    TabMoreLayout_ani->setEnabled(true);
}

void TTabbedForm::TabMoreLayout_aniFinish(platform::Animation* Sender)
{
    Sender->setEnabled(false);
    if (Sender->stopValue().toDouble() != 0)
        return;
    TabMore_layt->hide();
    TabMoreRect_ani->setEnabled(false);
    TabMore_rect->setFill(platform::Shape::Fill::LinearGradient, kMoreRestTop, kMoreRestBottom);
}

void TTabbedForm::Defaults_rctClick(QObject*)
{
    Defaults_ani->setEnabled(true);
    ToastMessage_On(DefaultsText);
}

void TTabbedForm::Defaults_aniFinish(platform::Animation* Sender)
{
    Sender->setEnabled(false);
    ToastMessage_Off(DefaultsText);
}

void TTabbedForm::TableChartGesture(QObject*, int GestureId)
{
    // The double tap (a table cell picked on the chart) lands with the table chart itself.
    if (GestureId != platform::kGestureLongTap)
        return;
    const bool show = TabTopRectangle->isHidden();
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
