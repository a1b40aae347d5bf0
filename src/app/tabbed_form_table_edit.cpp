// Editing the MAF table: which series a double click on the table chart sets, the extrapolation
// and interpolation switches (three of each, on the tables, log and dashboard pages, always in
// step), the "1:1" rebuild and undo and redo. The edits themselves are the table component's.
#include "app/form_widgets.h"
#include "app/tabbed_form.h"
#include "converter/widgets/table.h"
#include "log/widgets/tovix_log.h"
#include "platform/widgets/chart_base.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace {

// Adds the edit controls to the tool bars and turns their clicks into calls on the table
// component. buildTableEditControls runs after the pages are built, because it extends their bars
// and finds their switches by object name. From then on a handler brings the buttons into step
// first and then calls TableComp, which may not exist yet; without it the buttons still change but
// no table is touched. Undo and redo also redraw the log, since they can be pressed on that page
// too.
const QColor kOneToOneText{0xFFFFFFFF};
const QColor kOneToOneFlash{0xFFFA2E2E};

QToolButton* pushButton(QWidget* parent, const QString& name, const QString& glyph)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(glyph);
    b->setMinimumSize(36, 30);
    return b;
}

// Connects a click to a member handler through formui::guarded and passes the button itself as the
// sender. TabExtrap_btnClick and TabInterp_btnClick depend on that argument to learn which of the
// three copies was pressed.
template <class Form>
void bindButton(QToolButton* button, Form* form, void (Form::*handler)(QObject*))
{
    QObject::connect(button, &QToolButton::clicked, form, [=] { formui::guarded([&] { (form->*handler)(button); }); });
}

}  // namespace

// Needs Rectangle8, Rectangle9 and their layouts in place, along with the extrapolation and
// interpolation buttons of the tables, log and dashboard pages.
void TTabbedForm::buildTableEditControls()
{
    // The tables page's tool bar, left to right before its stretch; the series selectors first.
    QWidget* toolBar = Rectangle8;
    // A QButtonGroup is exclusive by default, so pressing one series selector releases the others.
    // The tool bar owns the group.
    auto* selectChart = new QButtonGroup(toolBar);
    selectChart->setObjectName(QStringLiteral("SelectChart"));
    const struct {
        QToolButton** button;
        const char* name;
        const char* text;
        void (TTabbedForm::*handler)(QObject*);
        // A selector that is not shown is still made, grouped and connected, so showing it later
        // takes no further wiring.
        bool shown;
    } selectors[] = {
        {&TabEdit_spbtn, "TabEdit_spbtn", "Tab", &TTabbedForm::TabEdit_spbtnClick, true},
        {&IatCorrEdit_spbtn, "IatCorrEdit_spbtn", "IAT", &TTabbedForm::IatCorrEdit_spbtnClick, false},
        {&EctCorrEdit_spbtn, "EctCorrEdit_spbtn", "ECT", &TTabbedForm::EctCorrEdit_spbtnClick, false},
        {&TrainedEdit_spbtn, "TrainedEdit_spbtn", "Trained", &TTabbedForm::TrainedEdit_spbtnClick, true},
    };
    // Counts the insertion place from the left end. The selectors take 0 to 3 and the label takes
    // 4, which pushes the extrapolation and interpolation buttons already on the bar to the right.
    int position = 0;
    for (const auto& s : selectors) {
        *s.button = formui::speedButton(toolBar, s.name);
        (*s.button)->setText(QString::fromLatin1(s.text));
        (*s.button)->setVisible(s.shown);
        selectChart->addButton(*s.button);
        bindButton(*s.button, this, s.handler);
        TableToolBarLayout->insertWidget(position++, *s.button);
    }
    // setChecked does not emit clicked, so TabEdit_spbtnClick does not run here; that is why the
    // label below is given its first text directly.
    TabEdit_spbtn->setChecked(true);
    TabChartCurve_lbl = new QLabel(QStringLiteral("Tab"), toolBar);
    TabChartCurve_lbl->setObjectName(QStringLiteral("TabChartCurve_lbl"));
    TabChartCurve_lbl->setMinimumWidth(110);
    TableToolBarLayout->insertWidget(position, TabChartCurve_lbl);

    // The extrapolation and interpolation buttons stand on the pages' tool bars already.
    const auto find = [this](const char* name) { return findChild<QToolButton*>(QString::fromLatin1(name)); };
    // The names must match those used by the page builders. A name that is not found gives null,
    // and the connections and switch handlers below use all six buttons without a check.
    TabExtrap_btn = find("TabExtrap_btn");
    TabInterp_btn = find("TabInterp_btn");
    LogExtrap_btn = find("LogExtrap_btn");
    LogInterp_btn = find("LogInterp_btn");
    DashExtrap_btn = find("DashExtrap_btn");
    DashInterp_btn = find("DashInterp_btn");

    OneToOne_rndrect = formui::pictureButton(toolBar, QStringLiteral("OneToOne_rndrect"), QString());
    OneToOne_rndrect->setMinimumSize(48, 28);
    OneToOne_rndrect->setMaximumHeight(32);
    auto* oneToOneBox = new QHBoxLayout(OneToOne_rndrect);
    oneToOneBox->setContentsMargins(2, 2, 2, 2);
    OneToOne_txt = formui::textShape(OneToOne_rndrect, QStringLiteral("OneToOne_txt"), QStringLiteral("1:1"));
    OneToOne_txt->setTextColour(kOneToOneText);
    oneToOneBox->addWidget(OneToOne_txt);
    // Runs one way, from white to red, and so ends on red; OneToOne_aniFinish puts the white back.
    OneToOne_ani = formui::colourAnimation(OneToOne_txt, QStringLiteral("OneToOne_ani"), kOneToOneText, kOneToOneFlash,
                                           [this](const QColor& c) { OneToOne_txt->setTextColour(c); });
    formui::bindClick(OneToOne_rndrect, this, &TTabbedForm::OneToOne_txtClick);
    formui::bindClick(OneToOne_txt, this, &TTabbedForm::OneToOne_txtClick);
    formui::bindFinish(OneToOne_ani, this, &TTabbedForm::OneToOne_aniFinish);
    formui::addToBar(TableToolBarLayout, OneToOne_rndrect);

    TabUndo_btn = pushButton(toolBar, QStringLiteral("TabUndo_btn"), QStringLiteral("↶"));
    TabRedo_btn = pushButton(toolBar, QStringLiteral("TabRedo_btn"), QStringLiteral("↷"));
    LogUndoBtn = pushButton(Rectangle9, QStringLiteral("LogUndoBtn"), QStringLiteral("↶"));
    LogRedo_btn = pushButton(Rectangle9, QStringLiteral("LogRedo_btn"), QStringLiteral("↷"));
    for (QToolButton* b : {TabUndo_btn, TabRedo_btn})
        formui::addToBar(TableToolBarLayout, b);
    for (QToolButton* b : {LogUndoBtn, LogRedo_btn})
        formui::addToBar(LogToolBarLayout, b);
    // Each pair shares one handler, so undo and redo act on the same table whichever page they are
    // pressed on.
    for (QToolButton* b : {TabUndo_btn, LogUndoBtn})
        bindButton(b, this, &TTabbedForm::TabUndo_btnClick);
    for (QToolButton* b : {TabRedo_btn, LogRedo_btn})
        bindButton(b, this, &TTabbedForm::TabRedo_btnClick);

    for (QToolButton* b : {TabExtrap_btn, LogExtrap_btn, DashExtrap_btn})
        bindButton(b, this, &TTabbedForm::TabExtrap_btnClick);
    for (QToolButton* b : {TabInterp_btn, LogInterp_btn, DashInterp_btn})
        bindButton(b, this, &TTabbedForm::TabInterp_btnClick);
}

namespace {

// Presses the table's selector of one series: double clicks on the table chart then set it.
void selectEditSeries(Table* table, QLabel* label, size_t series, const QString& caption)
{
    // The series number is a position in LegendButtons. Without a table, or with too few buttons,
    // the press is skipped, but the caption still changes.
    if (table && series < table->LegendButtons.size())
        table->LegendButtons[series]->setChecked(true);
    label->setText(caption);
}

// Qt flips a checkable button before it emits clicked, so this gives the state after the click. A
// sender that is null or not a button counts as not pressed.
bool isPressed(QObject* sender)
{
    const auto* button = qobject_cast<const QAbstractButton*>(sender);
    return button && button->isChecked();
}

}  // namespace

void TTabbedForm::TabEdit_spbtnClick(QObject*)
{
    // The four handlers pass 0 to 3, so their numbers have to follow the order of the table's
    // LegendButtons.
    selectEditSeries(TableComp.get(), TabChartCurve_lbl, 0, QStringLiteral("Tab"));
}

void TTabbedForm::IatCorrEdit_spbtnClick(QObject*)
{
    selectEditSeries(TableComp.get(), TabChartCurve_lbl, 1, QStringLiteral("IAT"));
}

void TTabbedForm::EctCorrEdit_spbtnClick(QObject*)
{
    selectEditSeries(TableComp.get(), TabChartCurve_lbl, 2, QStringLiteral("ECT"));
}

void TTabbedForm::TrainedEdit_spbtnClick(QObject*)
{
    selectEditSeries(TableComp.get(), TabChartCurve_lbl, 3, QString::fromUtf8("Обученные/Trained"));
}

void TTabbedForm::TabExtrap_btnClick(QObject* Sender)
{
    const bool on = isPressed(Sender);
    // If LogExtrap_btn is clicked on, all three become checked and the table gets mode 1.
    // setChecked does not emit clicked, so the copies do not call this handler again.
    for (QToolButton* b : {TabExtrap_btn, LogExtrap_btn, DashExtrap_btn})
        b->setChecked(on);
    if (TableComp)
        TableComp->SetExtrapolationMode(on ? 1 : 0);
}

void TTabbedForm::TabInterp_btnClick(QObject* Sender)
{
    const bool on = isPressed(Sender);
    for (QToolButton* b : {TabInterp_btn, LogInterp_btn, DashInterp_btn})
        b->setChecked(on);
    // Called after the three copies agree, so the table component finds them in step whichever one
    // was the sender.
    if (TableComp)
        TableComp->OnInterpolateClick(Sender);
}

void TTabbedForm::OneToOne_txtClick(QObject*)
{
    // Starts only the flash; the rebuild waits for OneToOne_aniFinish.
    OneToOne_ani->setEnabled(true);
}

void TTabbedForm::OneToOne_aniFinish(platform::Animation* Sender)
{
    Sender->setEnabled(false);
    // The animation leaves the text in its stop colour, so the resting colour is set by hand
    // before the rebuild.
    OneToOne_txt->setTextColour(kOneToOneText);
    if (TableComp)
        TableComp->OneToOne();
}

void TTabbedForm::TabUndo_btnClick(QObject*)
{
    if (!TableComp)
        return;
    TableComp->Undo();
    // The step has to be taken before either chart is drawn again, or they would show the table as
    // it was. Log is optional, so its redraw is checked separately.
    TableComp->RefreshChart();
    if (Log)
        Log->Redraw();
}

void TTabbedForm::TabRedo_btnClick(QObject*)
{
    if (!TableComp)
        return;
    // Same order as in TabUndo_btnClick: change the table first, then refresh its chart and the
    // log.
    TableComp->Redo();
    TableComp->RefreshChart();
    if (Log)
        Log->Redraw();
}
