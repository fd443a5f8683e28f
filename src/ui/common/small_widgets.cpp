/*
 * Paints a centred circle in a colour that can be changed, and turns a label's double click into a
 * signal.
 */
#include "ui/common/small_widgets.h"

#include <QMouseEvent>
#include <QPainter>

namespace kelvarin::ui {

CircleShape::CircleShape(QColor colour, QWidget* parent) : QWidget(parent), colour_(colour) {}

void CircleShape::SetColour(QColor colour) {
    colour_ = colour;
    update();
}

void CircleShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::black);
    painter.setBrush(colour_);
    // One pixel is kept back for the outline: in a 20 by 30 widget the side is 19 and the circle
    // starts at (0, 5).
    const int side = std::min(width(), height()) - 1;
    painter.drawEllipse(QRect((width() - side) / 2, (height() - side) / 2, side, side));
}

void ClickableLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    QLabel::mouseDoubleClickEvent(event);
    emit DoubleClicked();
}

}  // namespace kelvarin::ui
