#pragma once
// Building blocks of the main window's pages: picture buttons, bars, overlay panels, the three
// kinds of animation the buttons and panels use, and the binding of their events to handlers
// (a handler's exception is shown, never let through the event loop).
#include "app/core/ui_texts.h"
#include "platform/widgets/animation.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/widgets/shape.h"

#include <QColor>
#include <QDial>
#include <QDoubleSpinBox>
#include <QString>
#include <functional>

class QBoxLayout;
class QHBoxLayout;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QWidget;
namespace platform {
class ChartBase;
}

namespace formui {

// Colours of the window.
inline const QColor kWindow{0xFF1B1D22};
inline const QColor kBarTop{0xFF041C51};
inline const QColor kBarBottom{0xFF484F6E};
inline const QColor kPanel{0xFF202329};  // opaque: the panels fade to 0.95 as a whole

// A page of the main tab control: a top bar with a title and a row of buttons, then a body.
// The title is a text control named `titleName`; its words come with the language.
struct PageFrame {
    QWidget* page;
    platform::Shape* top;
    platform::Shape* title;
    QHBoxLayout* topRow;  // buttons go before the trailing stretch
    QVBoxLayout* body;
};
PageFrame pageFrame(const QString& pageName, const QString& topBarName, const QString& titleName);
// Adds a button to a top bar's row, before its trailing stretch.
void addToBar(QBoxLayout* row, QWidget* button);

// A rounded picture button: glyph and optional caption on the bar gradient.
platform::Shape* pictureButton(QWidget* parent, const QString& name, const QString& glyph,
                               const QString& text = {}, int tag = 0);
// A control of the window's caption tables, under its design name and hidden where the design
// hides it; its text comes with the language.
template <class T>
T* captioned(QWidget* parent, const char* name)
{
    auto* control = new T(parent);
    control->setObjectName(QString::fromLatin1(name));
    if (uitexts::designHidden(control->objectName()))
        control->hide();
    return control;
}
// A speed button of a tool bar: stays pressed until pressed again.
QToolButton* speedButton(QWidget* parent, const char* name);

// A number box that shows its value as a number is written: "4", "50", "0.5", "-5.6" (no
// trailing zeros, the locale's decimal separator); `decimals` bounds the fraction it holds.
class NumberBox : public QDoubleSpinBox {
public:
    NumberBox(QWidget* parent, const QString& name, double minimum, double maximum, int decimals);
    QString textFromValue(double value) const override;
};

// A number box that only shows its value: read-only, no buttons, no pointer input, no focus.
NumberBox* displayBox(QWidget* parent, const QString& name, double minimum, double maximum, int decimals);

// An arc dial that moves in steps of 45 degrees; its angle runs from -180 to 180 and a full
// turn wraps around.
class ArcDial : public QDial {
public:
    ArcDial(QWidget* parent, const QString& name);
    double angle() const { return value() * kStep; }
    void setAngle(double degrees) { setValue(qRound(degrees / kStep)); }
    static constexpr double kStep = 45;
};

// A plain text that can be clicked (no fill).
platform::Shape* textShape(QWidget* parent, const QString& name, const QString& text, int tag = 0);
// A bar across a page (top bar, tool bar, bottom bar) with the bar gradient.
platform::Shape* bar(QWidget* parent, const QString& name);
// The Bluetooth picture: the rune drawn as lines over the shape's fill, so it needs no font.
class BluetoothMark : public platform::Shape {
public:
    using platform::Shape::Shape;

protected:
    void paintOver(QPainter& painter) override;
};

// A chart's tool bar: a bar with a row whose buttons go before its trailing stretch.
platform::Shape* toolBar(QWidget* parent, const QString& name, QBoxLayout*& row);
// A panel laid over a page: hidden, opacity 0, dark rounded background.
platform::Shape* overlayPanel(QWidget* parent, const QString& name);
// A scroll area around a page's body: the body fills the area and scrolls only when the window
// is smaller than the body's least size, so whatever the body shows, the window still fits a
// small screen at the size the user chose.
QScrollArea* scrolledBody(QWidget* parent, QWidget* body);
// Keeps a child placed outside any layout as tall as its parent.
void keepParentHeight(QWidget* child);
// Keeps a panel laid over a page (outside any layout) over `area`, a part of the page that the
// user does not need while the panel is open.
void keepOver(QWidget* panel, QWidget* area);
// The "←/→" zoom/move toggle laid on a chart.
QToolButton* zoomMoveButton(QWidget* parent, const QString& name);

// The zoom/move toggle: "←/→" and "+/-" swap, and so do the chart's right and left zoom button.
void toggleZoomMove(QToolButton* button, platform::ChartBase* chart);
// The chart's zoom button: right becomes left, anything else right.
void flipZoomButton(platform::ChartBase* chart);

// The flash of a picture button's picture (0.3 s).
platform::Animation* pictureAnimation(platform::Shape* target, const QString& name, int tag = 0);
// A fade of a widget's opacity.
platform::Animation* fadeAnimation(QWidget* target, const QString& name, qreal from, qreal to, int ms = 300);
// A colour running from `from` to `to`, handed to `apply`.
platform::Animation* colourAnimation(QObject* parent, const QString& name, const QColor& from, const QColor& to,
                                     std::function<void(const QColor&)> apply, int ms = 300);

// Runs a handler; an exception it throws is shown in a message box.
void guarded(const std::function<void()>& handler);

template <class Form>
void bindClick(platform::Shape* shape, Form* form, void (Form::*handler)(QObject*))
{
    QObject::connect(shape, &platform::Shape::clicked, form, [=] { guarded([&] { (form->*handler)(shape); }); });
}

// A click's action runs when its animation finishes. One that finishes after the window began
// to close (form->Closing()) does nothing: its command would reach a converter being left.
template <class Form>
void bindFinish(platform::Animation* animation, Form* form, void (Form::*handler)(platform::Animation*))
{
    animation->setOnFinish([=](platform::Animation* a) {
        if (!form->Closing())
            guarded([&] { (form->*handler)(a); });
    });
}

}  // namespace formui
