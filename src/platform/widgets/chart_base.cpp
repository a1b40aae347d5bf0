/*
 * Turns mouse events into scrolling, zooming and tap gestures on top of QCustomPlot. A press picks
 * the drag mode and starts the long-tap timer, moves resize the rubber band or shift the ranges,
 * and the release decides between zooming and undoing.
 */
#include "platform/widgets/chart_base.h"

#include <QMouseEvent>
#include <QRubberBand>
#include <QTimer>

namespace platform {

ChartBase::ChartBase(QWidget* parent, const QString& name)
    : QCustomPlot(parent), band_(new QRubberBand(QRubberBand::Rectangle, this)), longTapTimer_(new QTimer(this))
{
    setObjectName(name);
    longTapTimer_->setSingleShot(true);
    longTapTimer_->setInterval(kLongTapMs);
    connect(longTapTimer_, &QTimer::timeout, this, [this] {
        // A held press is a gesture, not the start of a drag.
        drag_ = Drag::None;
        band_->hide();
        emit longTap(pressPos_);
    });
}

ChartBase::~ChartBase() = default;

void ChartBase::zoomToRect(const QRect& pixels)
{
    history_.push_back({xAxis->range(), yAxis->range()});
    const QRect r = pixels.normalized();
    // Both ends are converted before setRange, because pixelToCoord depends on the range the axis
    // has at that moment.
    auto span = [](QCPAxis* axis, int fromPx, int toPx) {
        QCPRange range(axis->pixelToCoord(fromPx), axis->pixelToCoord(toPx));
        range.normalize();
        axis->setRange(range);
    };
    span(xAxis, r.left(), r.right());
    // Pixel y grows downwards, so the bottom edge gives the lower value on an axis that is not
    // reversed.
    span(yAxis, r.bottom(), r.top());
    replot();
    emit zoomed();
}

void ChartBase::undoZoom()
{
    if (history_.empty()) {
        rescaleAxes();
    } else {
        xAxis->setRange(history_.back().x);
        yAxis->setRange(history_.back().y);
        history_.pop_back();
    }
    replot();
    emit undoneZoom();
}

void ChartBase::mousePressEvent(QMouseEvent* event)
{
    QCustomPlot::mousePressEvent(event);
    pressPos_ = lastPos_ = event->position().toPoint();
    longTapTimer_->start();
    if (zoomEnabled_ && event->button() == zoomButton_) {
        drag_ = Drag::Zoom;
        band_->setGeometry(QRect(pressPos_, QSize()));
        band_->show();
    } else if (scrollEnabled_ && event->button() == scrollButton_) {
        drag_ = Drag::Scroll;
    } else {
        drag_ = Drag::None;
    }
}

void ChartBase::mouseMoveEvent(QMouseEvent* event)
{
    QCustomPlot::mouseMoveEvent(event);
    const QPoint pos = event->position().toPoint();
    // The distance is the sum of both directions: 5 right and 3 down makes 8 and is still a hold,
    // 5 and 4 stops the timer.
    if ((pos - pressPos_).manhattanLength() > kTapSlop)
        longTapTimer_->stop();
    if (drag_ == Drag::Zoom) {
        band_->setGeometry(QRect(pressPos_, pos).normalized());
    } else if (drag_ == Drag::Scroll && pos != lastPos_) {
        // Shifts by old minus new position, so the data follow the cursor: at 1 unit per pixel,
        // moving from 100 to 110 lowers the range by 10.
        xAxis->moveRange(xAxis->pixelToCoord(lastPos_.x()) - xAxis->pixelToCoord(pos.x()));
        yAxis->moveRange(yAxis->pixelToCoord(lastPos_.y()) - yAxis->pixelToCoord(pos.y()));
        replot(rpQueuedReplot);
        emit scrolled();
    }
    lastPos_ = pos;
}

void ChartBase::mouseReleaseEvent(QMouseEvent* event)
{
    QCustomPlot::mouseReleaseEvent(event);
    longTapTimer_->stop();
    // A long tap has already set the mode to None, so letting go after one neither zooms nor
    // undoes.
    const Drag drag = drag_;
    drag_ = Drag::None;
    band_->hide();
    if (drag != Drag::Zoom)
        return;
    const QPoint end = event->position().toPoint();
    const QPoint d = end - pressPos_;
    if (qAbs(d.x()) <= kTapSlop && qAbs(d.y()) <= kTapSlop)
        return;
    // One negative direction is enough: 30 right and 1 up undoes, 30 right and 20 down zooms.
    if (d.x() < 0 || d.y() < 0)
        undoZoom();
    else
        zoomToRect(QRect(pressPos_, end));
}

void ChartBase::mouseDoubleClickEvent(QMouseEvent* event)
{
    QCustomPlot::mouseDoubleClickEvent(event);
    longTapTimer_->stop();
    emit doubleTap(event->position().toPoint());
}

}  // namespace platform
