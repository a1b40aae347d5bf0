/*
 * Turns dial positions, correction values and key events into directions, texts, bytes and enum
 * choices. No function keeps state, so a caller passes in the previous angle, the current modes
 * and the gate each time. A dial move is split into a direction from dialStep and a size from
 * correctionStep. A key press is likewise split into its meaning, from hotKeyFor, and the
 * permission to act on it, from hotKeyAllowed.
 */
#include "log/correction_rules.h"

#include "platform/number_format.h"

#include <QChar>
#include <cmath>

namespace correction {

int dialStep(double value, double last)
{
    if (value == last)
        return 0;
    // From -180 to 175 is a turn of 5 degrees across the seam, but the plain comparison below
    // would return -1 for it. Only an exact ±180 in `last` is caught.
    if ((value >= 0 && last == -180) || (value < 0 && last == 180))
        return 0;
    return last > value ? 1 : -1;
}

double correctionStep(bool offsetMode)
{
    return offsetMode ? 0.5 : 1.0;
}

QString correctionText(double x, bool offsetMode)
{
    if (offsetMode)
        return platform::roundedText(x / 2, 2) + QStringLiteral("°");
    // 255 gives 100 and -20 gives -7.84; the sign is kept.
    const double value = static_cast<double>(static_cast<float>(x)) * 100 / 255;
    return platform::roundedText(value, 2) + QStringLiteral("%");
}

quint8 offsetByte(double offset)
{
    // -1.5 becomes -15, stored as 0xF1; 1.29 becomes 12, not 13.
    const auto tenths = static_cast<qint16>(std::trunc(offset * 10));
    return static_cast<quint8>(tenths & 0xFF);
}

bool correctionGoesToTable(DialType type, bool autoCorrectionOn)
{
    return type == DialType::Out || ((type == DialType::Min || type == DialType::Max) && autoCorrectionOn);
}

ApplyTarget applyTarget(DialType type, int autoCorrType, bool logStopped)
{
    switch (type) {
    case DialType::Out:
        switch (autoCorrType) {
        case 0:
        case 3:
            return logStopped ? ApplyTarget::WholeWindow : ApplyTarget::WindowMiddle;
        case 1:
            return ApplyTarget::Ect;
        case 2:
            return ApplyTarget::Iat;
        default:
            return ApplyTarget::Nothing;
        }
    case DialType::Min:
        return ApplyTarget::LowEdge;
    case DialType::Max:
        return ApplyTarget::HighEdge;
    case DialType::Offset:
    case DialType::None:
        break;
    }
    return ApplyTarget::Nothing;
}

bool autoCorrectionSwitchable(int autoCorrType)
{
    return autoCorrType == 0 || autoCorrType == 3;
}

QString pulsationsText(int begin, int end)
{
    return QStringLiteral("Pulsations=") + QString::number(end - begin);
}

HotKey hotKeyFor(int qtKey, QStringView text)
{
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return HotKey::Apply;
    case Qt::Key_Up:
        return HotKey::Up;
    case Qt::Key_Down:
        return HotKey::Down;
    default:
        break;
    }
    // Rejects empty text before front() needs a character.
    if (text.size() != 1)
        return HotKey::None;
    switch (text.front().toUpper().unicode()) {
    case u' ':
        return HotKey::MarkerOn;
    case u'S':
        return HotKey::StartStop;
    case u'A':
        return HotKey::AutoCorrection;
    case u'Q':
        return HotKey::ZeroCorrection;
    case u'W':
        return HotKey::ClearWindow;
    case u'E':
        return HotKey::ClearAll;
    case u'I':
        return HotKey::IatStep;
    case u'O':
        return HotKey::EctStep;
    case u'R':
        return HotKey::Reset;
    default:
        return HotKey::None;
    }
}

bool hotKeyAllowed(const HotKeyGate& gate, HotKey key)
{
    if (!gate.StartupDone || gate.FocusTakesTyping || gate.CommandBarLocked)
        return false;
    // HotKey::None passes too while no long command runs, so true does not mean the key has an
    // action.
    return !gate.LongCommandRunning || key == HotKey::StartStop || key == HotKey::Reset;
}

bool releaseEndsMarker(int qtKey, QStringView text, bool autoRepeat)
{
    if (autoRepeat)
        return false;
    return qtKey == Qt::Key_Space || text == QStringView(u" ");
}

}  // namespace correction
