#pragma once
// The chart widget of the program's charts, on QCustomPlot, with the mouse handling its users
// know from touch-style chart packs:
// - dragging with the scroll button moves the visible range of the bottom and left axes;
// - dragging a rectangle down and to the right with the zoom button zooms into it; the ranges
//   before each zoom are kept, and dragging up or to the left with the zoom button undoes the
//   last zoom (with no zoom left to undo it rescales to show all data);
// - when both are the same button, the zoom wins;
// - a double click is a "double tap"; pressing without moving for longTapMs is a "long tap".
#include <QPoint>
#include <qcustomplot.h>

class QRubberBand;
class QTimer;

namespace platform {

// Gesture ids handed to the charts' gesture handlers.
constexpr int kGestureLongTap = 264;
constexpr int kGestureDoubleTap = 265;

class ChartBase : public QCustomPlot {
    Q_OBJECT
public:
    explicit ChartBase(QWidget* parent = nullptr, const QString& name = {});
    ~ChartBase() override;

    void setZoomButton(Qt::MouseButton button) { zoomButton_ = button; }
    Qt::MouseButton zoomButton() const { return zoomButton_; }
    void setScrollButton(Qt::MouseButton button) { scrollButton_ = button; }
    Qt::MouseButton scrollButton() const { return scrollButton_; }
    void setZoomEnabled(bool on) { zoomEnabled_ = on; }
    bool zoomEnabled() const { return zoomEnabled_; }
    void setScrollEnabled(bool on) { scrollEnabled_ = on; }
    bool scrollEnabled() const { return scrollEnabled_; }

    // Zooms to the pixel rectangle, keeping the current ranges for undoZoom.
    void zoomToRect(const QRect& pixels);
    // Back to the ranges before the last zoom; with none kept, shows all data.
    void undoZoom();
    int zoomDepth() const { return int(history_.size()); }

    static constexpr int kLongTapMs = 600;
    // Pixels a press may move and still count as a tap; also the smallest zoom drag.
    static constexpr int kTapSlop = 8;

signals:
    void scrolled();
    void zoomed();
    void undoneZoom();
    void doubleTap(QPoint pos);
    void longTap(QPoint pos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    enum class Drag { None, Zoom, Scroll };
    struct Ranges {
        QCPRange x;
        QCPRange y;
    };

    Qt::MouseButton zoomButton_ = Qt::RightButton;
    Qt::MouseButton scrollButton_ = Qt::LeftButton;
    bool zoomEnabled_ = true;
    bool scrollEnabled_ = true;
    Drag drag_ = Drag::None;
    QPoint pressPos_;
    QPoint lastPos_;
    std::vector<Ranges> history_;
    QRubberBand* band_ = nullptr;
    QTimer* longTapTimer_ = nullptr;
};

}  // namespace platform
