#pragma once
// A painted shape: rectangle or rounded rectangle with a fill (none, solid, linear or radial
// gradient), a stroke, an optional glyph picture and an optional text. A click (press and
// release inside) emits clicked(). It stands in for the window's picture buttons, text buttons
// and coloured panels. Disabled (itself or through a container), it is drawn dimmed, so that a
// click that would do nothing does not look like one that fails. Opacity of any widget (the
// fading panels) is set through setOpacity.
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QPainter;

namespace platform {

class Shape : public QWidget {
    Q_OBJECT
public:
    enum class Fill { None, Solid, LinearGradient, RadialGradient };

    explicit Shape(QWidget* parent = nullptr, const QString& name = {});

    void setFill(Fill kind, const QColor& colour, const QColor& colour2 = {});
    void setFillColour(const QColor& colour);  // solid fill of that colour
    Fill fill() const { return fill_; }
    QColor fillColour() const { return colour_; }
    QColor fillColour2() const { return colour2_; }
    void setStroke(const QColor& colour, qreal thickness);
    QColor strokeColour() const { return strokeColour_; }
    qreal strokeThickness() const { return strokeThickness_; }
    void setCornerRadius(qreal radius);
    qreal cornerRadius() const { return radius_; }

    void setText(const QString& text);
    QString text() const { return text_; }
    void setTextColour(const QColor& colour);
    QColor textColour() const { return textColour_; }
    void setTextFont(const QFont& font);
    void setTextAlignment(Qt::Alignment alignment);
    // A glyph (a short text or symbol, e.g. "▶") drawn large above the text, standing in for
    // the button's picture.
    void setPicture(const QString& glyph);
    QString picture() const { return picture_; }
    // A highlight drawn over the shape, 0 (none) to 1; the picture animations move it.
    void setHighlight(qreal level);
    qreal highlight() const { return highlight_; }

    // The whole shape drawn turned clockwise about its centre by this many degrees.
    void setRotationAngle(qreal degrees);
    qreal rotationAngle() const { return rotation_; }

    void setTag(int tag) { tag_ = tag; }
    int tag() const { return tag_; }
    // False: clicks go to what lies under the shape.
    void setHitTest(bool on);

    QSize sizeHint() const override;

    // How much of a disabled shape shows: fill, stroke, picture and text alike.
    static constexpr qreal kDisabledOpacity = 0.4;

signals:
    void clicked();
    void textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    // Drawing of a kind of shape over the fill and under the text, with the painter of the whole
    // shape (turned and dimmed like it).
    virtual void paintOver(QPainter& painter);
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Fill fill_ = Fill::None;
    QColor colour_;
    QColor colour2_;
    QColor strokeColour_;
    qreal strokeThickness_ = 0;
    qreal radius_ = 0;
    QString text_;
    QColor textColour_ = Qt::white;
    QFont textFont_;
    Qt::Alignment textAlignment_ = Qt::AlignCenter;
    QString picture_;
    qreal highlight_ = 0;
    qreal rotation_ = 0;
    int tag_ = 0;
    bool pressed_ = false;
};

// Opacity of a widget and its children, 0 to 1 (a graphics effect; 1 removes it).
void setOpacity(QWidget* widget, qreal opacity);
qreal opacity(const QWidget* widget);

}  // namespace platform
