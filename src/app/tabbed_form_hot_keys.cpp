// The window's hot keys. They act for the dashboard from any page, but never take a key the user
// is typing into a control, and wait while the start-up or a locked command bar would make them
// unsafe; while a long command runs only S and R act, and are refused as their buttons are.
#include "app/tabbed_form.h"
#include "converter/widgets/table.h"
#include "log/correction_rules.h"
#include "log/widgets/tovix_log.h"
#include "platform/number_format.h"
#include "platform/widgets/animation.h"
#include "platform/widgets/shape.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolButton>

namespace {

// Whether keys typed into this control are the user's text. A cell being edited has its own
// line edit with the focus.
bool takesTyping(const QWidget* w)
{
    if (!w)
        return false;
    if (auto* edit = qobject_cast<const QLineEdit*>(w))
        return !edit->isReadOnly();
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(w))
        return !spin->isReadOnly();
    if (auto* combo = qobject_cast<const QComboBox*>(w))
        return combo->isEditable();
    if (auto* text = qobject_cast<const QPlainTextEdit*>(w))
        return !text->isReadOnly();
    if (auto* text = qobject_cast<const QTextEdit*>(w))
        return !text->isReadOnly();
    return false;
}

}  // namespace

bool TTabbedForm::FormKeyDown(QObject* Sender, QKeyEvent* Event)
{
    using correction::HotKey;
    const HotKey key = correction::hotKeyFor(Event->key(), Event->text());
    if (key == HotKey::None)
        return false;
    const QWidget* menu = findChild<QWidget*>(QStringLiteral("Menu_lay"));
    const correction::HotKeyGate gate{
        .StartupDone = initComplete,
        .FocusTakesTyping = takesTyping(focusWidget()) || takesTyping(qobject_cast<QWidget*>(Sender)),
        // The command bar's own lock (an old firmware); the menu bar around it is locked by the
        // calibration's countdown, which counts as a long command.
        .CommandBarLocked = menu && !menu->isEnabledTo(Menu_rect),
        .LongCommandRunning = !LongCommandText().isEmpty(),
    };
    if (!correction::hotKeyAllowed(gate, key))
        return false;
    const qint32 c = platform::cutToInt(Corr_numbox->value());
    // The IAT and ECT steps: the correction into the live cell, the box back to 0, the table out.
    auto stepLiveCell = [&](qint32 block) {
        TableComp->StepIatEctCorrection(c, block);
        SetCorrectionValue(0);
        Log->Correction = platform::cutToInt(Corr_numbox->value());
        TableComp->SendLiveTable();
    };
    switch (key) {
    case HotKey::Apply:
        DashApplyToTable_rectClick(DashApplyToTable_rect);
        break;
    case HotKey::Up:
        SetCorrectionValue(Corr_numbox->value() + 1);
        break;
    case HotKey::Down:
        SetCorrectionValue(Corr_numbox->value() - 1);
        break;
    case HotKey::MarkerOn:
        SetMarker(true);
        break;
    case HotKey::StartStop:
        StartStop_rectClick(StartStop_rect);
        break;
    case HotKey::AutoCorrection:
        DashAutoRectClick(DashAutoRect);
        break;
    case HotKey::ZeroCorrection:
        SetCorrectionValue(0);
        break;
    case HotKey::ClearWindow:
        ClearTrainedInWindow_sbtnClick(ClearTrainedInWindow_sbtn);
        break;
    case HotKey::ClearAll:
        ClearTrainedAll_sbtnClick(ClearTrainedAll_sbtn);
        break;
    case HotKey::IatStep:
        stepLiveCell(0);
        break;
    case HotKey::EctStep:
        stepLiveCell(1);
        break;
    case HotKey::Reset:
        TabReset_aniFinish(TabReset_ani);  // at once, without the button's animation
        break;
    case HotKey::None:
        return false;
    }
    return true;
}

void TTabbedForm::FormKeyUp(QObject*, QKeyEvent* Event)
{
    if (correction::releaseEndsMarker(Event->key(), Event->text(), Event->isAutoRepeat()))
        SetMarker(false, 0xFF041C51, 0xFF484F6E);
}
