/*
 * Builds the widgets that the pages share, so that bars, buttons, panels and animations look and
 * behave alike. The builders create an object, style it and hand it back, and some also hand back
 * a layout for the caller to fill. Bar rows end in a stretch, which addToBar relies on to keep
 * buttons in order. Two event filters keep a child as high as its parent and a panel centred over
 * an area. The remaining helpers flip a chart's zoom button and report exceptions from handlers.
 */
#include "app/form_widgets.h"

#include "platform/number_format.h"
#include "platform/widgets/chart_base.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

namespace formui {

namespace {

// Copies the parent's height to the child at each resize and leaves the width alone. The child
// must already have its parent, and moving it to another later would leave the filter on the old
// one. Being owned by the child, the follower is deleted with it.
class HeightFollower : public QObject {
public:
    explicit HeightFollower(QWidget* child) : QObject(child), child_(child) { child->parentWidget()->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            child_->resize(child_->width(), static_cast<QWidget*>(watched)->height());
        // False lets the parent go on handling its own event.
        return false;
    }

private:
    QWidget* child_;
};

// Lays a panel over an area of its page, as the area and the panel's contents change.
class AreaCover : public QObject {
public:
    // Owned by the panel. The area must lie inside the panel's parent, because place maps its
    // position up to that widget.
    AreaCover(QWidget* panel, QWidget* area) : QObject(panel), panel_(panel), area_(area)
    {
        panel->installEventFilter(this);
        // The area moves with each of its containers on the page.
        for (QWidget* w = area; w && w != panel->parentWidget(); w = w->parentWidget())
            w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // Show catches up on changes made while the panel was hidden, and LayoutRequest reports
        // changed contents. The panel's own Move and Resize are left out, since place causes them
        // and would otherwise trigger itself again.
        const bool panelChanged = watched == panel_ && (type == QEvent::Show || type == QEvent::LayoutRequest);
        const bool areaMoved = watched != panel_ && (type == QEvent::Move || type == QEvent::Resize);
        if ((panelChanged || areaMoved) && !panel_->isHidden())
            place();
        return false;
    }

private:
    // As large as the panel asks within the area, centred on it; a panel that needs more than
    // the area keeps the area's top and left edges and goes past its other ones.
    void place()
    {
        const QRect area(area_->mapTo(panel_->parentWidget(), QPoint(0, 0)), area_->size());
        // The minimum is applied last and so wins over the area. In an area of 400x300, a hint of
        // 500x200 with a minimum of 250x350 gives 400x200, then 400x350; that is too high, so the
        // panel starts at the area's top edge.
        const QSize size = panel_->sizeHint().boundedTo(area.size()).expandedTo(panel_->minimumSizeHint());
        QRect r(QPoint(0, 0), size);
        r.moveCenter(area.center());
        if (size.height() > area.height())
            r.moveTop(area.top());
        if (size.width() > area.width())
            r.moveLeft(area.left());
        panel_->setGeometry(r);
    }

    QWidget* panel_;
    QWidget* area_;
};

}  // namespace

void keepParentHeight(QWidget* child)
{
    // The pointer need not be kept, because the child owns the object.
    new HeightFollower(child);
}

void keepOver(QWidget* panel, QWidget* area)
{
    new AreaCover(panel, area);
}

// The page comes back without a parent, so the caller has to place it somewhere that owns it.
// Buttons go into topRow through addToBar, and the contents go into body.
PageFrame pageFrame(const QString& pageName, const QString& topBarName, const QString& titleName)
{
    PageFrame f{};
    f.page = new QWidget();
    f.page->setObjectName(pageName);
    auto* column = new QVBoxLayout(f.page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    f.top = bar(f.page, topBarName);
    f.top->setFixedHeight(64);
    f.topRow = new QHBoxLayout(f.top);
    f.topRow->setContentsMargins(10, 6, 10, 6);
    f.topRow->setSpacing(8);
    f.title = new platform::Shape(f.top, titleName);
    QFont font = f.title->font();
    font.setPointSize(15);
    font.setBold(true);
    f.title->setTextFont(font);
    f.title->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    f.topRow->addWidget(f.title);
    f.topRow->addSpacing(16);
    // Must stay the last item of the row: it pushes the title and buttons left, and addToBar
    // inserts in front of it.
    f.topRow->addStretch(1);
    column->addWidget(f.top);
    f.body = new QVBoxLayout();
    f.body->setContentsMargins(8, 8, 8, 8);
    f.body->setSpacing(6);
    // Stretch 1 gives the body the height left below the fixed bar.
    column->addLayout(f.body, 1);
    return f;
}

// Expects a row that ends in a stretch. In a new toolBar row the count is 1, so the first button
// goes to index 0 and the next to index 1, which keeps them in call order from the left.
void addToBar(QBoxLayout* row, QWidget* button)
{
    row->insertWidget(row->count() - 1, button);
}

platform::Shape* pictureButton(QWidget* parent, const QString& name, const QString& glyph, const QString& text, int tag)
{
    auto* s = new platform::Shape(parent, name);
    // The bar's own colours with a lighter top, so the button stands out from the bar it sits on.
    s->setFill(platform::Shape::Fill::LinearGradient, kBarTop.lighter(150), kBarBottom);
    s->setStroke(QColor(0xFF8A93B8), 1);
    s->setCornerRadius(8);
    s->setPicture(glyph);
    s->setText(text);
    s->setTag(tag);
    s->setCursor(Qt::PointingHandCursor);
    s->setMinimumSize(56, 44);
    return s;
}

QToolButton* speedButton(QWidget* parent, const char* name)
{
    auto* b = captioned<QToolButton>(parent, name);
    b->setCheckable(true);
    b->setMinimumHeight(30);
    return b;
}

NumberBox::NumberBox(QWidget* parent, const QString& name, double minimum, double maximum, int decimals)
    : QDoubleSpinBox(parent)
{
    setObjectName(name);
    // Decimals come first because setRange rounds the limits to the current setting; with Qt's
    // default of two, a limit of 0.125 would lose its third place.
    setDecimals(decimals);
    setRange(minimum, maximum);
}

// The spin box calls this whenever it shows a value, so the program's own number format replaces
// Qt's fixed count of decimals.
QString NumberBox::textFromValue(double value) const
{
    return platform::floatToStr(platform::roundTo(value, decimals()) + 0.0);  // + 0.0: no "-0"
}

// Shows a value without taking input: no typing, no focus, and mouse events pass to what lies
// behind. Setting the value from code still works, within the given range.
NumberBox* displayBox(QWidget* parent, const QString& name, double minimum, double maximum, int decimals)
{
    auto* box = new NumberBox(parent, name, minimum, maximum, decimals);
    box->setReadOnly(true);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setAlignment(Qt::AlignCenter);
    box->setFocusPolicy(Qt::NoFocus);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    return box;
}

ArcDial::ArcDial(QWidget* parent, const QString& name) : QDial(parent)
{
    setObjectName(name);
    setRange(-4, 4);
    setSingleStep(1);
    setPageStep(1);
    // Joins the ends of the range, so the dial can be turned on past 4 to -4 instead of stopping.
    setWrapping(true);
    setNotchesVisible(true);
    setFocusPolicy(Qt::NoFocus);  // the arrow keys belong to the hot keys
    setFixedSize(72, 72);
}

platform::Shape* textShape(QWidget* parent, const QString& name, const QString& text, int tag)
{
    auto* s = new platform::Shape(parent, name);
    s->setText(text);
    s->setTag(tag);
    s->setCursor(Qt::PointingHandCursor);
    return s;
}

platform::Shape* bar(QWidget* parent, const QString& name)
{
    auto* s = new platform::Shape(parent, name);
    s->setFill(platform::Shape::Fill::LinearGradient, kBarTop, kBarBottom);
    return s;
}

void BluetoothMark::paintOver(QPainter& p)
{
    // The mark fills 70% of the shorter edge and is centred: in 100x60 the side is 42 and the box
    // starts at (29, 9).
    const qreal side = qMin(width(), height()) * 0.7;
    const QRectF box(QPointF(width() - side, height() - side) / 2, QSizeF(side, side));
    auto at = [&](qreal x, qreal y) { return box.topLeft() + QPointF(x * side, y * side); };
    // Points in fractions of the box, ordered so that one unbroken line draws the rune: across,
    // down to the foot, up the spine, then back across.
    const QPointF rune[] = {at(0.25, 0.3), at(0.75, 0.7), at(0.5, 0.92), at(0.5, 0.08), at(0.75, 0.3), at(0.25, 0.7)};
    // The width grows with the mark but stays at least 2, so a small mark remains visible; a side
    // of 42 gives 3.78.
    p.setPen(QPen(textColour(), qMax<qreal>(2, side * 0.09), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(rune, 6);
}

// Overwrites row with the new layout, which holds just a stretch. Use addToBar to fill it, as a
// plain addWidget would put the button to the right of that stretch.
platform::Shape* toolBar(QWidget* parent, const QString& name, QBoxLayout*& row)
{
    platform::Shape* s = bar(parent, name);
    s->setFixedHeight(40);
    row = new QHBoxLayout(s);
    row->setContentsMargins(8, 2, 8, 2);
    row->addStretch(1);
    return s;
}

// Starts both hidden and fully transparent, so it has to be shown and given opacity before it can
// be seen; fadeAnimation drives the same opacity.
platform::Shape* overlayPanel(QWidget* parent, const QString& name)
{
    auto* s = new platform::Shape(parent, name);
    s->setFill(platform::Shape::Fill::Solid, kPanel);
    s->setStroke(QColor(0xFF5E6A8C), 1);
    s->setCornerRadius(10);
    s->hide();
    platform::setOpacity(s, 0);
    return s;
}

// The body needs its object name before this call, since the area's name derives from it: "Setup"
// gives "Setup_scroll". The area takes ownership of the body.
QScrollArea* scrolledBody(QWidget* parent, QWidget* body)
{
    auto* area = new QScrollArea(parent);
    area->setObjectName(body->objectName() + QStringLiteral("_scroll"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(body);
    area->setFocusPolicy(Qt::NoFocus);  // the arrow keys are hot keys
    // The page's colours show through.
    area->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget, which switches this property on for the widget it is given.
    body->setAutoFillBackground(false);
    return area;
}

QToolButton* zoomMoveButton(QWidget* parent, const QString& name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    // This text doubles as the state that toggleZoomMove compares, so the literals must be changed
    // together.
    b->setText(QStringLiteral("←/→"));
    b->setMinimumSize(48, 32);
    return b;
}

// Label and chart are flipped separately and neither is checked against the other, so they must
// agree at the start. Calling flipZoomButton alone for the same chart would put them out of step.
void toggleZoomMove(QToolButton* button, platform::ChartBase* chart)
{
    button->setText(button->text() == QStringLiteral("←/→") ? QStringLiteral("+/-") : QStringLiteral("←/→"));
    flipZoomButton(chart);
}

void flipZoomButton(platform::ChartBase* chart)
{
    chart->setZoomButton(chart->zoomButton() == Qt::RightButton ? Qt::LeftButton : Qt::RightButton);
}

// Running from 1 to 0, the highlight starts at full strength and fades out. The target is captured
// as a bare pointer and must outlive the animation's use of it. The caller starts the animation.
platform::Animation* pictureAnimation(platform::Shape* target, const QString& name, int tag)
{
    auto* a = new platform::Animation(target, name);
    a->setStartValue(1.0);
    a->setStopValue(0.0);
    a->setTag(tag);
    a->setApply([target](const QVariant& v) { target->setHighlight(v.toDouble()); });
    return a;
}

platform::Animation* fadeAnimation(QWidget* target, const QString& name, qreal from, qreal to, int ms)
{
    auto* a = new platform::Animation(target, name);
    a->setStartValue(from);
    a->setStopValue(to);
    a->setDurationMs(ms);
    a->setApply([target](const QVariant& v) { platform::setOpacity(target, v.toDouble()); });
    return a;
}

// The given function is moved into the animation, so whatever it captures must stay valid for as
// long as it can run. It must not be empty, since calling an empty one throws.
platform::Animation* colourAnimation(QObject* parent, const QString& name, const QColor& from, const QColor& to,
                                     std::function<void(const QColor&)> apply, int ms)
{
    auto* a = new platform::Animation(parent, name);
    a->setStartValue(from);
    a->setStopValue(to);
    a->setDurationMs(ms);
    a->setApply([apply = std::move(apply)](const QVariant& v) { apply(v.value<QColor>()); });
    return a;
}

// Swallows the exception after showing it, so the caller cannot tell that the handler failed. An
// empty handler is reported too, because calling it throws a std::exception.
void guarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        platform::dialogs().showMessage(platform::messageOf(e));
    } catch (...) {
        platform::dialogs().showMessage(QString());
    }
}

}  // namespace formui
