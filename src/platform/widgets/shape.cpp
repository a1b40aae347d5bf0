/*
 * Paints a shape in layers from its stored properties and turns a left press and release into a
 * click. The appearance setters store a value and schedule a repaint; those for text, font and
 * picture also call updateGeometry(), so that a layout asks sizeHint() again. paintEvent draws
 * fill, highlight, stroke, paintOver, glyph and text in that order, all under one rotation and
 * opacity. The free opacity functions work on any widget through its graphics effect.
 */
#include "platform/widgets/shape.h"

#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace platform {

Shape::Shape(QWidget* parent, const QString& name) : QWidget(parent)
{
    setObjectName(name);
}

void Shape::setFill(Fill kind, const QColor& colour, const QColor& colour2)
{
    fill_ = kind;
    colour_ = colour;
    colour2_ = colour2;
    update();
}

void Shape::setFillColour(const QColor& colour)
{
    setFill(Fill::Solid, colour);
}

void Shape::setStroke(const QColor& colour, qreal thickness)
{
    strokeColour_ = colour;
    strokeThickness_ = thickness;
    update();
}

void Shape::setCornerRadius(qreal radius)
{
    radius_ = radius;
    update();
}

void Shape::setText(const QString& text)
{
    text_ = text;
    updateGeometry();
    update();
    emit textChanged(text_);
}

void Shape::setTextColour(const QColor& colour)
{
    textColour_ = colour;
    update();
}

void Shape::setTextFont(const QFont& font)
{
    textFont_ = font;
    updateGeometry();
    update();
}

void Shape::setTextAlignment(Qt::Alignment alignment)
{
    textAlignment_ = alignment;
    update();
}

void Shape::setPicture(const QString& glyph)
{
    picture_ = glyph;
    updateGeometry();
    update();
}

void Shape::setHighlight(qreal level)
{
    highlight_ = qBound<qreal>(0, level, 1);
    update();
}

void Shape::setHitTest(bool on)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, !on);
}

QSize Shape::sizeHint() const
{
    const QFontMetrics fm(textFont_);
    // Text brings 16 pixels of padding in width and 8 in height, a picture 32 more in height. A
    // text 50 wide and 15 high with a picture gives 66 by 55; nothing gets below 24 by 24.
    int w = text_.isEmpty() ? 0 : fm.horizontalAdvance(text_) + 16;
    int h = text_.isEmpty() ? 0 : fm.height() + 8;
    if (!picture_.isEmpty()) {
        w = qMax(w, 40);
        h += 32;
    }
    return QSize(qMax(w, 24), qMax(h, 24));
}

void Shape::setRotationAngle(qreal degrees)
{
    if (rotation_ == degrees)
        return;
    rotation_ = degrees;
    update();
}

void Shape::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(kDisabledOpacity);
    if (rotation_ != 0) {
        // Painter transforms apply to the drawing in reverse order: the centre moves to the
        // origin, the shape turns there and then moves back.
        const QPointF centre = QRectF(rect()).center();
        p.translate(centre);
        p.rotate(rotation_);
        p.translate(-centre);
    }
    // A stroke lies half on each side of its path, so the outline is inset by half the thickness
    // to stay inside the widget: 2 pixels for a stroke of 4.
    const qreal half = strokeThickness_ / 2;
    const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
    QPainterPath outline;
    outline.addRoundedRect(box, radius_, radius_);

    switch (fill_) {
    case Fill::None:
        break;
    case Fill::Solid:
        p.fillPath(outline, colour_);
        break;
    case Fill::LinearGradient: {
        QLinearGradient g(box.topLeft(), box.bottomLeft());
        g.setColorAt(0, colour_);
        g.setColorAt(1, colour2_);
        p.fillPath(outline, g);
        break;
    }
    case Fill::RadialGradient: {
        QRadialGradient g(box.center(), qMax(box.width(), box.height()) / 2);
        g.setColorAt(0, colour_);
        g.setColorAt(1, colour2_);
        p.fillPath(outline, g);
        break;
    }
    }
    // Even a full highlight has an alpha of 110 out of 255, so the fill shows through; level 0.5
    // gives 55.
    if (highlight_ > 0)
        p.fillPath(outline, QColor(255, 255, 255, int(110 * highlight_)));
    if (strokeThickness_ > 0 && strokeColour_.isValid()) {
        p.setPen(QPen(strokeColour_, strokeThickness_));
        p.drawPath(outline);
    }
    paintOver(p);

    QRectF textBox = box.adjusted(4, 2, -4, -2);
    p.setPen(textColour_);
    if (!picture_.isEmpty()) {
        QFont glyphFont = textFont_;
        // With a text font of 10 points the glyph is drawn at 15 above a text and at 18 when it
        // stands alone.
        glyphFont.setPointSizeF(textFont_.pointSizeF() * (text_.isEmpty() ? 1.8 : 1.5));
        p.setFont(glyphFont);
        // Above a text the glyph takes the upper 60 percent: of a height of 50 it gets 30, and the
        // text box is then cut to the lower 20.
        const QRectF glyphBox = text_.isEmpty() ? textBox : textBox.adjusted(0, 0, 0, -textBox.height() * 0.4);
        p.drawText(glyphBox, Qt::AlignCenter, picture_);
        textBox.setTop(glyphBox.bottom());
    }
    if (!text_.isEmpty()) {
        p.setFont(textFont_);
        p.drawText(textBox, int(textAlignment_) | Qt::TextWordWrap, text_);
    }
}

void Shape::paintOver(QPainter&) {}

void Shape::mousePressEvent(QMouseEvent* event)
{
    // A press with another button clears the flag, and accepting the event keeps it from going on
    // to the parent widget.
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void Shape::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (click && isEnabled())
        emit clicked();
}

void setOpacity(QWidget* widget, qreal opacity)
{
    opacity = qBound<qreal>(0, opacity, 1);
    if (opacity >= 1) {
        // The widget owns its effect, so setting null also deletes the old one.
        widget->setGraphicsEffect(nullptr);
        return;
    }
    // An opacity effect already there is reused, so a fade does not build a new one at each step;
    // an effect of another kind is replaced.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

qreal opacity(const QWidget* widget)
{
    const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(widget->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

}  // namespace platform
