#pragma once
// The rules behind the dashboard's correction controls, kept apart from the widgets: the dial's
// stepping, the correction's text and bytes, where an apply goes, and which hot key does what.
#include <QString>
#include <QStringView>
#include <QtGlobal>

namespace correction {

// An arc dial moved from `last` to `value` (degrees): +1 when it turned to a smaller angle,
// -1 to a larger one, 0 when it did not move or crossed its half-turn point (±180).
int dialStep(double value, double last);

// The dial's step in the correction box: halves of a degree for the offset, whole values else.
double correctionStep(bool offsetMode);

// The large correction text: the offset is shown in degrees (x / 2), a value in percent of 255;
// two decimals, halves to even, the locale's decimal separator ("1.25°", "-7.84%", "100%").
QString correctionText(double x, bool offsetMode);

// The angle-offset byte: ten times the offset, cut toward zero, in two's complement.
quint8 offsetByte(double offset);

// Which of the four dial-type buttons is checked (none when the group has no checked button).
enum class DialType { None, Out, Offset, Min, Max };

// Whether a change of the correction goes to the table with the MAF window: always with "Out",
// with "Min" and "Max" only while autocorrection is on.
bool correctionGoesToTable(DialType type, bool autoCorrectionOn);

// Where an apply puts the correction.
enum class ApplyTarget {
    Nothing,
    WindowMiddle,  // the window's middle cell (the log runs)
    WholeWindow,   // every cell of the window (the log is stopped)
    Ect,
    Iat,
    LowEdge,
    HighEdge,
};
// `autoCorrType` is the autocorrection type's item index (-1: none).
ApplyTarget applyTarget(DialType type, int autoCorrType, bool logStopped);

// The autocorrection switch acts for the types "Tab" (0) and "Smoothing MAF" (3) only.
bool autoCorrectionSwitchable(int autoCorrType);

// The MAF window's width as its label shows it.
QString pulsationsText(int begin, int end);

// ---- Hot keys ------------------------------------------------------------------------------

enum class HotKey {
    None,
    Apply,           // Enter
    Up,              // the correction + 1
    Down,            // the correction - 1
    MarkerOn,        // Space
    StartStop,       // S
    AutoCorrection,  // A
    ZeroCorrection,  // Q
    ClearWindow,     // W
    ClearAll,        // E
    IatStep,         // I
    EctStep,         // O
    Reset,           // R
};

// The hot key of a key press: Enter, Up and Down by their key, the others by the character
// typed, either case; every other key is none.
HotKey hotKeyFor(int qtKey, QStringView text);

// What decides whether the window takes a hot key.
struct HotKeyGate {
    bool StartupDone = false;
    bool FocusTakesTyping = false;  // the focus is in a control the user types into
    bool CommandBarLocked = false;
    // A command that holds the converter for long runs (the parameter write, the firmware update,
    // the calibration's countdown).
    bool LongCommandRunning = false;
};
// While a long command runs only S and R act: like their buttons, they refuse with its message.
bool hotKeyAllowed(const HotKeyGate& gate, HotKey key);

// A Space released for real ends the marker; the releases of a key's auto-repeat do not.
bool releaseEndsMarker(int qtKey, QStringView text, bool autoRepeat);

}  // namespace correction
