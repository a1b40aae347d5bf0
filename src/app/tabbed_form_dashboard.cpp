// Page 3: the dashboard with the start/stop and throttle buttons, the TPS panel, the multimeter,
// the dashboard chart and the setup panels laid over it.
#include "app/form_widgets.h"
#include "app/tabbed_form.h"
#include "link/bt_method.h"
#include "link/rxtx.h"
#include "log/widgets/tovix_log.h"
#include "platform/widgets/animation.h"
#include "platform/widgets/chart_base.h"
#include "platform/dialogs.h"
#include "platform/number_format.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

namespace {
// Opaque red and light grey, written as alpha, red, green, blue. ShowRefInputMode gives the first
// to the caption of the chosen input and the second to the other one.
constexpr quint32 kRefActive = 0xFFFF0000;
constexpr quint32 kRefIdle = 0xFFC0C0C0;

void setLabelColour(QLabel* label, quint32 argb)
{
    // QColor built from a plain number drops the alpha byte and name() returns "#rrggbb", so
    // 0xFFC0C0C0 ends up as "color: #c0c0c0". The call replaces whatever style sheet the label had
    // before.
    label->setStyleSheet(QStringLiteral("color: %1").arg(QColor(argb).name()));
}

// The title of a setup panel.
QLabel* panelTitle(QWidget* panel, const char* name)
{
    auto* title = formui::captioned<QLabel>(panel, name);
    // The label's font is copied, changed and set back, so the title keeps the family it inherited
    // and differs only in size and weight.
    QFont font = title->font();
    font.setPointSize(14);
    font.setBold(true);
    title->setFont(font);
    return title;
}

// A combo box whose items follow the language; it starts on its first item. Its width follows
// its items, so the other language's longer ones show whole.
QComboBox* captionedCombo(QWidget* panel, const char* name, std::initializer_list<const char*> items)
{
    auto* combo = formui::captioned<QComboBox>(panel, name);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The item texts include Cyrillic literals, which is why they are decoded as UTF-8 and not as
    // Latin-1 like the object names.
    for (const char* item : items)
        combo->addItem(QString::fromUtf8(item));
    combo->setCurrentIndex(0);
    return combo;
}

// A radio group of captioned buttons laid in a column; the design checks the last one.
void radioGroup(QWidget* parent, QBoxLayout* column, const char* group, std::initializer_list<const char*> names)
{
    // A QButtonGroup is exclusive by default, so checking one button unchecks the others. The
    // parent owns the group and deletes it.
    auto* buttons = new QButtonGroup(parent);
    buttons->setObjectName(QString::fromLatin1(group));
    for (const char* name : names) {
        auto* button = formui::captioned<QRadioButton>(parent, name);
        buttons->addButton(button);
        column->addWidget(button);
    }
    // The list keeps the order of insertion: for {"Closed_rb", "Open_rb"} this checks Open_rb. The
    // names must not be empty, since last() needs at least one element.
    buttons->buttons().last()->setChecked(true);
}

// Rows of a setup panel: a caption, then its control (none: the caption alone).
template <size_t N>
QGridLayout* captionedRows(QWidget* panel, const std::pair<const char*, QWidget*> (&rows)[N])
{
    // The row number follows the table index, and N is deduced from the array, so a table can grow
    // without a count to update. A null control still uses up its row: in the correction table
    // "AutocorrIntervals_lbl" stands alone in row 1 and "Fast_lbl" goes to row 2.
    auto* grid = new QGridLayout();
    int row = 0;
    for (const auto& [caption, control] : rows) {
        grid->addWidget(formui::captioned<QLabel>(panel, caption), row, 0);
        if (control)
            grid->addWidget(control, row, 1, Qt::AlignLeft);
        ++row;
    }
    // Column 2 stays empty and takes the spare width, which keeps the captions and their controls
    // together at the left.
    grid->setColumnStretch(2, 1);
    return grid;
}

// A setup panel over the dashboard with its fade-in and an "OK" button that closes all of them.
QPushButton* okButton(QWidget* panel, QBoxLayout* column, const QString& name)
{
    // Only the button is made and placed here. The caller connects its click to
    // BtnOkClosesViewClick and creates the fade itself, so a new panel needs both steps as well.
    auto* ok = new QPushButton(QStringLiteral("OK"), panel);
    ok->setObjectName(name);
    column->addWidget(ok, 0, Qt::AlignRight);
    return ok;
}
}  // namespace

// Builds the page in three stages: the top bar, the scrolled body with the measuring column and
// the chart, then the setup panels laid over it. The order counts, because later stages use member
// pointers and named child widgets that earlier ones created. The handlers further down find many
// of those widgets by object name, so renaming one here cuts it off without a compile error.
QWidget* TTabbedForm::buildDashboardPage()
{
    formui::PageFrame f = formui::pageFrame(QStringLiteral("TabItem4"), QStringLiteral("DashTop_rect"),
                                            QStringLiteral("DashTitle_txt"));
    DashTop_rect = f.top;
    // The menu bar, locked while the calibration counts down, holds the command bar, locked
    // while the converter's firmware is too old: either lock leaves the other in place. The
    // "more" buttons stay outside both, so the firmware update remains reachable.
    Menu_rect = new QWidget(f.top);
    Menu_rect->setObjectName(QStringLiteral("Menu_rect"));
    auto* menuRow = new QHBoxLayout(Menu_rect);
    menuRow->setContentsMargins(0, 0, 0, 0);
    auto* menu = new QWidget(Menu_rect);
    menu->setObjectName(QStringLiteral("Menu_lay"));
    menuRow->addWidget(menu);
    DashTopBarLayout = new QHBoxLayout(menu);
    DashTopBarLayout->setContentsMargins(0, 0, 0, 0);
    DashTopBarLayout->setSpacing(8);
    DashTopBarLayout->addStretch(1);
    formui::addToBar(f.topRow, Menu_rect);

    // Hidden while no setup panel is open: Throttle_aniFinish shows it together with the TPS
    // panel, and BtnOkClosesViewClick hides it again.
    BackButton_rect = formui::pictureButton(f.top, QStringLiteral("BackButton_rect"), QStringLiteral("←"), QString(), 5);
    BackButton_rect->hide();
    formui::addToBar(DashTopBarLayout, BackButton_rect);

    Throttle_rect = formui::pictureButton(f.top, QStringLiteral("Throttle_rect"), QString());
    auto* throttleBox = new QHBoxLayout(Throttle_rect);
    throttleBox->setContentsMargins(2, 2, 2, 2);
    // The live angle raises this strip from the bottom; it lies outside the layout, under the picture.
    ThrottleMeter_rect = new platform::Shape(Throttle_rect, QStringLiteral("ThrottleMeter_rect"));
    ThrottleMeter_rect->setFillColour(QColor(0xFF4CAF50));
    ThrottleMeter_rect->setHitTest(false);
    // The strip starts with a height of zero, so nothing of it shows until an angle arrives.
    ThrottleMeter_rect->setGeometry(2, 0, 6, 0);
    Throttle_img = new platform::Shape(Throttle_rect, QStringLiteral("Throttle_img"));
    Throttle_img->setPicture(QStringLiteral("⊘"));
    // The picture gives up its clicks so that they land on Throttle_rect, which carries the
    // handler. The start and stop pictures below do the same for their button.
    Throttle_img->setHitTest(false);
    throttleBox->addWidget(Throttle_img);
    Throttle_ani = formui::pictureAnimation(Throttle_img, QStringLiteral("Throttle_ani"));
    formui::bindClick(Throttle_rect, this, &TTabbedForm::Throttle_rectClick);
    formui::bindFinish(Throttle_ani, this, &TTabbedForm::Throttle_aniFinish);
    formui::addToBar(DashTopBarLayout, Throttle_rect);

    formui::addToBar(DashTopBarLayout, formui::captioned<QLabel>(f.top, "Sensor_lbl"));
    // The angle as a number is written: 24.5, 45, and 1.25 while the offset is shown.
    TPSAngle_numbox = new formui::NumberBox(f.top, QStringLiteral("TPSAngle_numbox"), -1000, 1000, 4);
    TPSAngle_numbox->setReadOnly(true);
    TPSAngle_numbox->setButtonSymbols(QAbstractSpinBox::NoButtons);
    TPSAngle_numbox->setSuffix(QStringLiteral("°"));
    TPSAngle_numbox->installEventFilter(this);
    // A spin box keeps its text in an inner line edit, which gets the mouse events over the number
    // itself. A filter on the box alone would miss those, so both get one.
    if (auto* edit = TPSAngle_numbox->findChild<QLineEdit*>())
        edit->installEventFilter(this);
    formui::addToBar(DashTopBarLayout, TPSAngle_numbox);

    StartStop_rect = formui::pictureButton(f.top, QStringLiteral("StartStop_rect"), QString());
    StartStop_rect->setMinimumWidth(72);
    auto* startStopBox = new QHBoxLayout(StartStop_rect);
    startStopBox->setContentsMargins(2, 2, 2, 2);
    Start_img = new platform::Shape(StartStop_rect, QStringLiteral("Start_img"));
    Start_img->setPicture(QStringLiteral("▶"));
    Start_img->setHitTest(false);
    Stop_img = new platform::Shape(StartStop_rect, QStringLiteral("Stop_img"));
    Stop_img->setPicture(QStringLiteral("■"));
    Stop_img->setHitTest(false);
    // The two pictures share the button and one is hidden at a time. Start_img does more than
    // decorate: the handlers below read "the stream is stopped" from its not being hidden, so it
    // has to start out shown.
    Stop_img->hide();
    startStopBox->addWidget(Start_img);
    startStopBox->addWidget(Stop_img);
    formui::bindClick(StartStop_rect, this, &TTabbedForm::StartStop_rectClick);
    formui::addToBar(DashTopBarLayout, StartStop_rect);
    buildStartStopCopies(f.top);

    SaveAll_rect = formui::pictureButton(f.top, QStringLiteral("SaveAll_rect"), QStringLiteral("⇩"));
    SaveAll_rect->hide();
    formui::addToBar(DashTopBarLayout, SaveAll_rect);
    DashMore_rect = formui::pictureButton(f.top, QStringLiteral("DashMore_rect"), QStringLiteral("☰"));
    RoundRect8 = formui::pictureButton(f.top, QStringLiteral("RoundRect8"), QStringLiteral("☰"));
    RoundRect8->hide();
    for (platform::Shape* more : {DashMore_rect, RoundRect8}) {
        formui::bindClick(more, this, &TTabbedForm::TabMore_rectClick);
        formui::addToBar(f.topRow, more);
    }

    // The body and, further down, Corr_txt both go into cell 0,0 of this grid. Widgets sharing a
    // cell overlap instead of dividing the space.
    auto* stack = new QGridLayout();
    auto* body = new QWidget(f.page);
    body->setObjectName(QStringLiteral("Layout1"));  // locked with the command bar
    DashBodyLayout = new QHBoxLayout(body);
    DashBodyLayout->setContentsMargins(0, 0, 0, 0);
    // The revealed selectors and the MAF window sliders make the body taller than a laptop's
    // screen: it scrolls then, and the window keeps its size.
    stack->addWidget(formui::scrolledBody(f.page, body), 0, 0);

    auto* left = new QVBoxLayout();
    left->addWidget(formui::captioned<QLabel>(body, "Out_lbl"));
    // The panel takes the column's height, so its chart grows with the window.
    left->addWidget(buildTpsPanel(body), 1);

    // These calls come before the three addWidget lines, which read the member pointers as they
    // stand at that moment.
    buildChannelButtons(body);
    buildO2GaugePicture();
    left->addWidget(Buttons_layout);
    left->addWidget(MultimeterRectangle);
    left->addWidget(OxBase_rect);

    buildCorrectionControls(body, left);
    buildMafWindow(body, left);
    DashBodyLayout->addLayout(left, 2);

    DashChart_rect = new platform::Shape(body, QStringLiteral("DashChart_rect"));
    DashChart_rect->setFill(platform::Shape::Fill::Solid, QColor(0xFF23262C));
    DashChart_rect->setCornerRadius(8);
    // The chart, the zoom button and the tool row share one cell here too. The alignments pin the
    // buttons to the top corners while the chart fills the whole area beneath them.
    auto* chartStack = new QGridLayout(DashChart_rect);
    DashChart = new platform::ChartBase(DashChart_rect, QStringLiteral("DashChart"));
    DashChart->hide();
    chartStack->addWidget(DashChart, 0, 0);
    ZoomMoveDashChart_sbtn = formui::zoomMoveButton(DashChart_rect, QStringLiteral("ZoomMoveDashChart_sbtn"));
    ZoomMoveDashChart_sbtn->hide();
    // The signal carries a checked flag while the handler takes an object, so a lambda stands
    // between them and passes the button.
    connect(ZoomMoveDashChart_sbtn, &QToolButton::clicked, this,
            [this] { ZoomMoveDashChart_sbtnClick(ZoomMoveDashChart_sbtn); });
    chartStack->addWidget(ZoomMoveDashChart_sbtn, 0, 0, Qt::AlignRight | Qt::AlignTop);
    auto* chartTools = new QHBoxLayout();
    RoundRect5 = formui::pictureButton(DashChart_rect, QStringLiteral("RoundRect5"), QStringLiteral("⇩"));
    chartTools->addWidget(RoundRect5);
    for (const char* name : {"DashExtrap_btn", "DashInterp_btn"})
        chartTools->addWidget(formui::speedButton(DashChart_rect, name));
    chartStack->addLayout(chartTools, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    // Both save buttons run the same click handler, but the animation belongs to RoundRect5 alone.
    SaveAll_ani = formui::pictureAnimation(RoundRect5, QStringLiteral("SaveAll_ani"));
    for (platform::Shape* saveAll : {SaveAll_rect, RoundRect5})
        formui::bindClick(saveAll, this, &TTabbedForm::SaveAll_rectClick);
    formui::bindFinish(SaveAll_ani, this, &TTabbedForm::SaveAll_aniFinish);
    DashChart_rect->hide();
    // With stretches of 2 and 3, a row 1000 pixels wide gives about 400 to the left column and 600
    // to the chart, as far as their minimum sizes allow. While the chart is hidden the layout
    // skips it and the left column has the full width.
    DashBodyLayout->addWidget(DashChart_rect, 3);

    // The setup panels, laid over the body.
    auto* tpsSetup = formui::overlayPanel(f.page, QStringLiteral("TPS_Setup_layout"));
    TPS_Setup_layout = tpsSetup;
    auto* tpsColumn = new QVBoxLayout(tpsSetup);
    tpsColumn->addWidget(panelTitle(tpsSetup, "TpsSetup_lbl"));
    radioGroup(tpsSetup, tpsColumn, "TpsOpenClose", {"Closed_rb", "Open_rb"});
    tpsColumn->addWidget(formui::captioned<QPushButton>(tpsSetup, "Calibrate_btn"), 0, Qt::AlignLeft);
    auto* unitsRow = new QHBoxLayout();
    unitsRow->addWidget(formui::captioned<QLabel>(tpsSetup, "TpsUnits_lbl"));
    unitsRow->addWidget(captionedCombo(tpsSetup, "ComboBoxTpsSetup", {"Отсчеты N", "Вольты V"}));
    tpsColumn->addLayout(unitsRow);
    auto* refRow = new QHBoxLayout();
    Label8 = new QLabel(QStringLiteral("Reference/Опорное"), tpsSetup);
    Label8->setObjectName(QStringLiteral("Label8"));
    RefSwitch = new QCheckBox(tpsSetup);
    RefSwitch->setObjectName(QStringLiteral("RefSwitch"));
    RefSwitch->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);  // the whole switch takes the click
    Label9 = new QLabel(QStringLiteral("O2/IAT"), tpsSetup);
    Label9->setObjectName(QStringLiteral("Label9"));
    refRow->addWidget(Label8);
    refRow->addWidget(RefSwitch);
    refRow->addWidget(Label9);
    tpsColumn->addLayout(refRow);
    // clicked fires on the user's action and not when code calls setChecked, so setting the switch
    // from the program doesn't run the handler.
    connect(RefSwitch, &QCheckBox::clicked, this, [this] { formui::guarded([this] { RefSwitchClick(RefSwitch); }); });
    bindCalibrationControls(tpsSetup);
    Button4 = okButton(tpsSetup, tpsColumn, QStringLiteral("Button4"));
    connect(Button4, &QPushButton::clicked, this, [this] { BtnOkClosesViewClick(Button4); });
    // The fade ends at 0.95, so this panel stays slightly see-through when it is done.
    // SetupPanel_aniFinish goes on to full opacity for the O2 panel only.
    TPS_Setup_ani = formui::fadeAnimation(tpsSetup, QStringLiteral("TPS_Setup_ani"), 0, 0.95);

    auto* o2Setup = formui::overlayPanel(f.page, QStringLiteral("Oxygen_Sensor_layout"));
    Oxygen_Sensor_layout = o2Setup;
    auto* o2Column = new QVBoxLayout(o2Setup);
    o2Column->addWidget(panelTitle(o2Setup, "OsSettings_lbl"));
    // The position of an item is its meaning: StartStop_rectClick sends currentIndex() as
    // O2SensorType, so "0-1V Signal" travels as 0 and "0-5V Signal" as 2. Reordering or inserting
    // items changes what the receivers of the start message get.
    ComboBoxO2 = captionedCombo(o2Setup, "ComboBoxO2", {"0-1V Signal", "Innovate MTX-L", "0-5V Signal", "AEM 30-41,42,XX"});
    ComboBoxO2Output = captionedCombo(o2Setup, "ComboBoxO2Output", {"Отсчетах N", "Вольтах", "AFR"});
    const std::pair<const char*, QWidget*> o2RowTable[] = {
        {"OsType_lbl", ComboBoxO2},
        {"O2Units_lbl", ComboBoxO2Output},
        {"O2Offset_lbl", buildO2OffsetDial(o2Setup)},
    };
    // The settings beside the reference grid: the panel stays low enough to leave the O2 gauge
    // in view under it.
    auto* o2Columns = new QHBoxLayout();
    QGridLayout* o2Settings = captionedRows(o2Setup, o2RowTable);
    // The table has three entries in rows 0 to 2, so the stretch goes to the empty row 3. It soaks
    // up the extra height beside the taller grid and keeps the settings at the top.
    o2Settings->setRowStretch(std::size(o2RowTable), 1);
    o2Columns->addLayout(o2Settings);
    auto* o2Reference = new QVBoxLayout();
    o2Columns->addLayout(o2Reference, 1);
    o2Column->addLayout(o2Columns);
    o2Reference->addWidget(formui::captioned<QLabel>(o2Setup, "OsRefValues_lbl"));
    // The arguments are rows first, then columns. The cells have no items yet, and item() returns
    // null for a cell until one is set.
    StringGrid2 = new QTableWidget(100, 15, o2Setup);
    StringGrid2->setObjectName(QStringLiteral("StringGrid2"));
    StringGrid2->setMinimumSize(393, 217);
    {
        // The grid draws its numbers black, on white whatever the window's colours.
        QPalette gridColours = StringGrid2->palette();
        gridColours.setColor(QPalette::Base, Qt::white);
        StringGrid2->setPalette(gridColours);
    }
    o2Reference->addWidget(StringGrid2);
    auto* o2RefRow = new QHBoxLayout();
    o2RefRow->addWidget(new QLabel(QStringLiteral("O2Ref"), o2Setup));
    O2Ref_numbox = new formui::NumberBox(o2Setup, QStringLiteral("O2Ref_numbox"), 0, 255, 1);
    O2Ref_numbox->setValue(25);
    o2RefRow->addWidget(O2Ref_numbox);
    FillO2RefGrid_btn = formui::captioned<QPushButton>(o2Setup, "FillO2RefGrid_btn");
    o2RefRow->addWidget(FillO2RefGrid_btn);
    // The stretch splits the row: what was added before it stays at the left, and OsTest_btn and
    // the OK button, added after it, move to the right.
    o2RefRow->addStretch(1);
    o2Column->addLayout(o2RefRow);
    OsTest_btn = formui::captioned<QPushButton>(o2Setup, "OsTest_btn");
    o2RefRow->addWidget(OsTest_btn);
    BtnOkClosesView = okButton(o2Setup, o2RefRow, QStringLiteral("BtnOkClosesView"));
    OS_Setup_ani = formui::fadeAnimation(o2Setup, QStringLiteral("OS_Setup_ani"), 0, 0.95);

    auto* corrSetup = formui::overlayPanel(f.page, QStringLiteral("Corr_Setup_layout"));
    Corr_Setup_layout = corrSetup;
    auto* corrColumn = new QVBoxLayout(corrSetup);
    corrColumn->addWidget(panelTitle(corrSetup, "AutocorrSetup_lbl"));
    ComboBoxAutoCorrType = captionedCombo(corrSetup, "ComboBoxAutoCorrType", {"Tab", "ECT", "IAT", "Сглаживание/Smoothing MAF"});
    corrColumn->addWidget(ComboBoxAutoCorrType, 0, Qt::AlignLeft);
    for (const char* name : {"VafMode1_lbl", "VafMode2_lbl"})
        corrColumn->addWidget(formui::captioned<QLabel>(corrSetup, name));
    for (const char* name : {"VRise_rb", "VFall_rb"})
        corrColumn->addWidget(formui::captioned<QRadioButton>(corrSetup, name));
    // The two radio buttons have no group; sharing a parent makes them exclusive.
    // copyLiveSettingsToLog reads only VFall_rb, so VRise_rb checked means VFall is false in the
    // log.
    corrSetup->findChild<QRadioButton*>(QStringLiteral("VRise_rb"))->setChecked(true);
    // The autocorrection settings the live stream's start hands to the log.
    auto setting = [corrSetup](const char* name, double value) {
        auto* box = new formui::NumberBox(corrSetup, QString::fromLatin1(name), 0, 65535, 0);
        box->setValue(value);
        return box;
    };
    // A row of the table takes one control, so the RPM and TPS boxes with their labels are wrapped
    // in a single widget.
    auto* forcedIdle = new QWidget(corrSetup);
    auto* forcedIdleRow = new QHBoxLayout(forcedIdle);
    forcedIdleRow->setContentsMargins(0, 0, 0, 0);
    forcedIdleRow->addWidget(new QLabel(QStringLiteral("RPM"), forcedIdle));
    forcedIdleRow->addWidget(setting("ForcedIdleRpm_nbox", 1500));
    forcedIdleRow->addWidget(new QLabel(QStringLiteral("TPS"), forcedIdle));
    forcedIdleRow->addWidget(setting("ForcedIdleTps_nbox", 2));
    const std::pair<const char*, QWidget*> corrRowTable[] = {
        {"MafPulsations_lbl", setting("MafPulsations_nbox", 10)},
        {"AutocorrIntervals_lbl", nullptr},
        {"Fast_lbl", setting("Fast_nbox", 2)},
        {"Fine_lbl", setting("Fine_nbox", 4)},
        {"ForcedIdle_lbl", forcedIdle},
    };
    corrColumn->addLayout(captionedRows(corrSetup, corrRowTable));
    Button6 = okButton(corrSetup, corrColumn, QStringLiteral("Button6"));
    Corr_Setup_ani = formui::fadeAnimation(corrSetup, QStringLiteral("Corr_Setup_ani"), 0, 0.95);

    bindO2Setup();
    // OsTest_btn closes the panels just as the OK buttons do. The loop variable is captured by
    // value because the click comes long after the loop has ended; the inner lambda may capture by
    // reference.
    for (QPushButton* ok : {BtnOkClosesView, OsTest_btn, Button6})
        connect(ok, &QPushButton::clicked, this, [this, ok] { formui::guarded([&] { BtnOkClosesViewClick(ok); }); });
    for (platform::Animation* fade : {TPS_Setup_ani, OS_Setup_ani, Corr_Setup_ani})
        formui::bindFinish(fade, this, &TTabbedForm::SetupPanel_aniFinish);
    // The Back button reaches the same closing through the read/write handler (tag 5).
    ReadTabAnis[5] = formui::pictureAnimation(BackButton_rect, QStringLiteral("BackAnimation"), 5);
    formui::bindClick(BackButton_rect, this, &TTabbedForm::ReadTab_rectClick);
    formui::bindFinish(ReadTabAnis[5], this, &TTabbedForm::ReadTab_aniFinish);

    Hotkeys_layout = formui::overlayPanel(f.page, QStringLiteral("Hotkeys_layout"));
    // This panel has no fade animation to bring it up, so its opacity is set to full at once.
    platform::setOpacity(Hotkeys_layout, 1);
    auto* hotkeys = new QVBoxLayout(Hotkeys_layout);
    Memo1 = new QPlainTextEdit(Hotkeys_layout);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    hotkeys->addWidget(Memo1);

    // The correction's large text lies over the body, under the panels.
    Corr_txt = new QLabel(QStringLiteral("-255"), f.page);
    Corr_txt->setObjectName(QStringLiteral("Corr_txt"));
    QFont corrFont = Corr_txt->font();
    corrFont.setPointSize(50);
    Corr_txt->setFont(corrFont);
    // The label lies over the middle of the body; without this attribute it would swallow the
    // clicks meant for the controls beneath it.
    Corr_txt->setAttribute(Qt::WA_TransparentForMouseEvents);
    stack->addWidget(Corr_txt, 0, 0, Qt::AlignCenter);
    bindCorrections();
    // The panels lie over the TPS panel, which nobody uses while setting up: the top bar's
    // commands, the O2 gauge and the correction controls stay in view.
    for (QWidget* panel : {TPS_Setup_layout, Oxygen_Sensor_layout, Corr_Setup_layout, Hotkeys_layout})
        formui::keepOver(panel, TpsPanel);
    f.body->addLayout(stack, 1);
    return f.page;
}

// ---- Live stream start and stop --------------------------------------------------------------

// Two hidden copies of the start/stop button run the same handler; the first one's pictures
// follow the dashboard's.
void TTabbedForm::buildStartStopCopies(QWidget* parent)
{
    auto* copy = formui::pictureButton(parent, QStringLiteral("GStartStop_rct"), QString());
    auto* pictures = new QHBoxLayout(copy);
    // No member keeps these two pictures. setStartStopPictures looks them up by the names given
    // here.
    auto* start = new platform::Shape(copy, QStringLiteral("GStart_img"));
    start->setPicture(QStringLiteral("▶"));
    start->setHitTest(false);
    auto* stop = new platform::Shape(copy, QStringLiteral("GStop_img"));
    stop->setPicture(QStringLiteral("■"));
    stop->setHitTest(false);
    stop->hide();
    pictures->addWidget(start);
    pictures->addWidget(stop);
    auto* second = formui::pictureButton(parent, QStringLiteral("RoundRect11"), QStringLiteral("▶"));
    // The copies hold no state of their own: a click on either is judged by the dashboard's
    // Start_img, as for the main button.
    for (platform::Shape* button : {copy, second}) {
        button->hide();
        formui::bindClick(button, this, &TTabbedForm::StartStop_rectClick);
    }
}

namespace {

// The value of a number box, cut toward zero; empty when the window has no such box.
std::optional<qint32> numberBoxValue(const QObject* form, const QString& name)
{
    // A QDoubleSpinBox is looked for first and its value loses the fraction: 2.9 becomes 2 and
    // -2.9 becomes -2. A QSpinBox already holds a whole number. The empty result lets the caller
    // tell a missing box from a box set to 0.
    if (auto* box = form->findChild<QDoubleSpinBox*>(name))
        return platform::cutToInt(box->value());
    if (auto* box = form->findChild<QSpinBox*>(name))
        return box->value();
    return std::nullopt;
}

}  // namespace

// This sets the dashboard's record of the running state as well as its looks, since the handlers
// test Start_img. It doesn't touch LiveStreamOn, so callers change both together. The copy's
// pictures are optional and are skipped when not found.
void TTabbedForm::setStartStopPictures(bool running)
{
    Start_img->setVisible(!running);
    Stop_img->setVisible(running);
    if (auto* start = findChild<QWidget*>(QStringLiteral("GStart_img")))
        start->setVisible(!running);
    if (auto* stop = findChild<QWidget*>(QStringLiteral("GStop_img")))
        stop->setVisible(running);
}

// The settings of the correction panel travel into the log at each start.
void TTabbedForm::copyLiveSettingsToLog()
{
    if (!Log)
        return;
    // The table takes the addresses of the log's fields, so the null check above has to come
    // first.
    const std::pair<const char*, qint32*> boxes[] = {
        {"MafPulsations_nbox", &Log->MafPulsations}, {"ForcedIdleRpm_nbox", &Log->ForcedIdleRpm},
        {"ForcedIdleTps_nbox", &Log->ForcedIdleTps}, {"Fast_nbox", &Log->Fast},
        {"Fine_nbox", &Log->Fine},
    };
    for (const auto& [name, field] : boxes) {
        // Without a matching box the field keeps the value it had.
        if (const auto value = numberBoxValue(this, QString::fromLatin1(name)))
            *field = *value;
    }
    if (auto* fall = findChild<QRadioButton*>(QStringLiteral("VFall_rb")))
        Log->VFall = fall->isChecked();
    // The picture's own hidden flag serves as the on/off state of the autocorrection. isHidden()
    // reports that flag even when a parent is out of view, where isVisible() would say false.
    if (auto* enabled = findChild<QWidget*>(QStringLiteral("DashAutoEnabled_img")))
        Log->AutoCorrectionOn = !enabled->isHidden();
}

// One handler toggles the stream, choosing by Start_img: shown means start, hidden means stop.
// Both directions set the flag and the pictures first and broadcast afterwards, so the receivers
// of the message find the new state in place.
void TTabbedForm::StartStop_rectClick(QObject*)
{
    if (!RxTx || !RxTx->ConverterConnected) {
        platform::dialogs().showMessage(QStringLiteral("Converter is not connected"));
        return;
    }
    if (!Start_img->isHidden()) {
        // Pending work runs ahead of the refusal check, and a refusal returns before any flag,
        // picture or message has changed.
        RunPendingReadWrite();
        if (RefuseWhileLongCommand())
            return;
        BtMethod->LiveStreamOn = true;
        setStartStopPictures(true);
        BtMethod->RestartLiveAfterReconnect = false;
        // The log's settings are filled in before the start message goes out, so its receivers
        // work with the current values of the panel.
        copyLiveSettingsToLog();
        TLogStartMessage start;
        if (auto* sensor = findChild<QComboBox*>(QStringLiteral("ComboBoxO2")))
            start.O2SensorType = sensor->currentIndex();
        try {
            Broadcaster->Broadcast(start);
        } catch (...) {
            // The log went back to stopped; the dashboard follows, then the error is shown.
            BtMethod->LiveStreamOn = false;
            setStartStopPictures(false);
            // Some receivers may have acted on the start message before one of them threw, so a
            // stop message follows to bring them back.
            TBroadcastMessage stop{MSG_LOG_STOP};
            try {
                Broadcaster->Broadcast(stop);
            } catch (...) {
            }
            throw;
        }
        return;
    }
    // The flag and pictures change before the broadcast, so the dashboard already shows the
    // stopped state if a receiver throws.
    BtMethod->LiveStreamOn = false;
    setStartStopPictures(false);
    if (auto* engineTemp = findChild<platform::Animation*>(QStringLiteral("DashEngineTemp_ani")))
        engineTemp->setEnabled(false);
    TBroadcastMessage stop{MSG_LOG_STOP};
    Broadcaster->Broadcast(stop);
}

// Ends a running stream through the same path as a click, then waits for the log to let go of the
// link, so that the caller's command doesn't run into the log's traffic. With the stream stopped
// it returns at once, without waiting.
void TTabbedForm::StopStreamBeforeCommand()
{
    if (!Start_img->isHidden())
        return;
    StartStop_rectClick(StartStop_rect);
    if (Log)
        Log->WaitForLinkRelease();
}

void TTabbedForm::Throttle_rectClick(QObject*)
{
    // Tag 1 marks a run started by a click; Throttle_aniFinish opens the setup panel for that tag
    // only. The delay is cleared in case an earlier run left one.
    Throttle_ani->setTag(1);
    Throttle_ani->setDelayMs(0);
    Throttle_ani->setEnabled(true);
}

// Second half of the click on the throttle button: the panel opens when the animation ends. A
// hidden Start_img means the stream is running, and then the panel stays closed.
void TTabbedForm::Throttle_aniFinish(platform::Animation* Sender)
{
    Sender->setEnabled(false);
    if (Sender->tag() != 1 || Start_img->isHidden())
        return;
    // The opacity goes to zero before show(), otherwise the panel would flash up fully before its
    // fade begins. raise() puts it above panels and labels that share the page.
    platform::setOpacity(TPS_Setup_layout, 0);
    TPS_Setup_layout->show();
    TPS_Setup_layout->raise();
    TPS_Setup_ani->setEnabled(true);
    BackButton_rect->show();
}

// Closes the three setup panels whichever button was pressed, so the sender isn't needed and
// panels already hidden do no harm. Opacity zero leaves each one ready for its next fade-in. The
// hotkeys panel is not among them.
void TTabbedForm::BtnOkClosesViewClick(QObject*)
{
    for (QWidget* panel : {Oxygen_Sensor_layout, TPS_Setup_layout, Corr_Setup_layout}) {
        platform::setOpacity(panel, 0);
        panel->hide();
    }
    BackButton_rect->hide();
}

// Shared by the three fades. Switching the animation off at its end lets the next setEnabled(true)
// count as a new start.
void TTabbedForm::SetupPanel_aniFinish(platform::Animation* Sender)
{
    Sender->setEnabled(false);
    // An opacity effect leaves the reference grid's scrolled and edited cells unpainted on a real
    // display; once faded in, the O2 panel drops it.
    if (Sender == OS_Setup_ani)
        platform::setOpacity(Oxygen_Sensor_layout, 1);
}

// On marks Label9, the "O2/IAT" side, in red and greys Label8; off does the reverse. Only the
// captions change here: RefSwitch keeps its position.
void TTabbedForm::ShowRefInputMode(bool On)
{
    setLabelColour(Label8, On ? kRefIdle : kRefActive);
    setLabelColour(Label9, On ? kRefActive : kRefIdle);
}

void TTabbedForm::ZoomMoveDashChart_sbtnClick(QObject*)
{
    // The button is passed along with the chart because the toggle concerns the two together.
    formui::toggleZoomMove(ZoomMoveDashChart_sbtn, DashChart);
}
