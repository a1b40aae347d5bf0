// Page 2: the log page with the log chart, the O2 chart and the log setup panel.
#include "app/form_widgets.h"
#include "app/tabbed_form.h"
#include "platform/widgets/chart_base.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

// Builds the log page from top to bottom: the top bar, a tool bar, the log chart with its
// overlays, and the O2 chart below. Widgets needed later go into the form's fields, while the
// extrapolation and interpolation buttons are left to be found by object name.
// buildTableEditControls looks them up and adds undo and redo to Rectangle9 through
// LogToolBarLayout, so this page has to be built before it runs. A click on the zoom toggle goes
// through ZoomMoveLog_sbtnClick and acts on ChartLog alone.
QWidget* TTabbedForm::buildLogPage()
{
    formui::PageFrame f = formui::pageFrame(QStringLiteral("TabItem3"), QStringLiteral("LogTop_rect"),
                                            QStringLiteral("LogTitle_txt"));
    LogTop_rect = f.top;
    LogTopBarLayout = f.topRow;
    // The last argument continues the numbering of the tables page, which passes 0 and 1 for its
    // own open and save.
    LogOpen_rct = addFileCommand(f.top, f.topRow, QStringLiteral("LogOpen_rct"), QStringLiteral("LogOpen_ani"), 2);
    LogSave_rct = addFileCommand(f.top, f.topRow, QStringLiteral("LogSave_rct"), QStringLiteral("LogSave_ani"), 3);
    LogSetup_rect = formui::pictureButton(f.top, QStringLiteral("LogSetup_rect"), QStringLiteral("⚙"));
    LogSetup_rect->setFill(platform::Shape::Fill::RadialGradient, QColor(0xFF2E2F30), QColor(0xFF5E5F63));
    LogSetup_rect->hide();
    formui::addToBar(f.topRow, LogSetup_rect);

    Rectangle9 = formui::toolBar(f.page, QStringLiteral("Rectangle9"), LogToolBarLayout);
    for (const char* name : {"LogExtrap_btn", "LogInterp_btn"})
        formui::addToBar(LogToolBarLayout, formui::speedButton(Rectangle9, name));
    f.body->addWidget(Rectangle9);

    // The chart, the zoom toggle and the setup panel share cell 0,0. Qt stacks sibling widgets in
    // the order they are made, so the chart has to come first to lie underneath.
    auto* stack = new QGridLayout();
    ChartLog = new platform::ChartBase(f.page, QStringLiteral("ChartLog"));
    stack->addWidget(ChartLog, 0, 0);
    ZoomMoveLog_sbtn = formui::zoomMoveButton(f.page, QStringLiteral("ZoomMoveLog_sbtn"));
    connect(ZoomMoveLog_sbtn, &QToolButton::clicked, this, [this] { ZoomMoveLog_sbtnClick(ZoomMoveLog_sbtn); });
    stack->addWidget(ZoomMoveLog_sbtn, 0, 0, Qt::AlignRight | Qt::AlignTop);

    LogSetup_layt = formui::overlayPanel(f.page, QStringLiteral("LogSetup_layt"));
    auto* legendColumn = new QVBoxLayout(LogSetup_layt);
    auto* legendBack = new platform::Shape(LogSetup_layt, QStringLiteral("Rectangle4"));
    legendBack->setFill(platform::Shape::Fill::Solid, Qt::black);
    auto* legendBox = new QHBoxLayout(legendBack);
    legendBox->setContentsMargins(0, 0, 0, 0);
    Log_VScrlBox = new QScrollArea(legendBack);
    Log_VScrlBox->setObjectName(QStringLiteral("Log_VScrlBox"));
    Log_VScrlBox->setFixedWidth(97);
    Log_VScrlBox->setWidgetResizable(true);
    legendBox->addWidget(Log_VScrlBox);
    legendColumn->addWidget(legendBack);
    // Aligned only horizontally: the panel keeps its own width at the left edge and takes the full
    // height of the cell.
    stack->addWidget(LogSetup_layt, 0, 0, Qt::AlignLeft);
    // Stretch 2 here against 1 for ChartO2: 450 pixels split into 300 and 150. With less than
    // that, ChartO2 stays at its minimum and the log chart gives up the height.
    f.body->addLayout(stack, 2);

    ChartO2 = new platform::ChartBase(f.page, QStringLiteral("ChartO2"));
    ChartO2->setMinimumHeight(150);  // a third of the charts, growing with the page
    ChartO2->setZoomEnabled(false);
    ChartO2->setScrollEnabled(false);  // it follows the log chart
    f.body->addWidget(ChartO2, 1);
    return f.page;
}

void TTabbedForm::ZoomMoveLog_sbtnClick(QObject*)
{
    formui::toggleZoomMove(ZoomMoveLog_sbtn, ChartLog);
}
