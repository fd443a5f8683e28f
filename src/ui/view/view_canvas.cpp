/*
 * Keeps a picture the size of the widget, copies the exposed part of it to the screen, and passes
 * mouse and wheel input on as signals.
 */
#include "ui/view/view_canvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace kelvarin::ui {

ViewCanvas::ViewCanvas(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("View"));
    // Every paint covers its rectangle from the image, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    image_ = QImage(1, 1, QImage::Format_RGB32);
    image_.fill(Qt::black);
}

void ViewCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.drawImage(event->rect(), image_, event->rect());
}

void ViewCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // An empty size keeps the old image, so there is always one to draw into.
    if (image_.size() != size() && !size().isEmpty()) {
        image_ = QImage(size(), QImage::Format_RGB32);
        image_.fill(Qt::black);
    }
    emit Resized();
}

void ViewCanvas::mousePressEvent(QMouseEvent* event) {
    emit MousePressed(event->button(), event->position().toPoint());
}

void ViewCanvas::mouseReleaseEvent(QMouseEvent* event) {
    emit MouseReleased(event->button(), event->position().toPoint());
}

void ViewCanvas::wheelEvent(QWheelEvent* event) {
    // A notch is 120 eighths of a degree; smaller turns add up until they make one.
    wheelRest_ += event->angleDelta().y();
    // Division truncates toward zero, so the rest keeps its sign: -150 gives -1 notch and leaves
    // -30.
    const int notches = wheelRest_ / QWheelEvent::DefaultDeltasPerStep;
    wheelRest_ -= notches * QWheelEvent::DefaultDeltasPerStep;
    event->accept();
    if (notches != 0) {
        emit WheelTurned(notches);
    }
}

}  // namespace kelvarin::ui
