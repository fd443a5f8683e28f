/*
 * Draws the session's steps as horizontal stretches and turns mouse positions back into steps.
 * Show copies the segments, lays them end to end in one running index and picks the events that
 * get a mark; painting and the mouse handlers work from what it left. XOf and PointAt convert in
 * opposite directions over that index, so both must keep the same scale. A choice is only
 * announced through PointChosen: the red bar moves when Show is called again with another current
 * step.
 */
#include "ui/history/history_timeline.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace kelvarin::ui {

HistoryTimeline::HistoryTimeline(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("HistoryTimeline"));
    setMouseTracking(false);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HistoryTimeline::Show(const std::vector<history::Segment>& segments,
                           const std::vector<history::Event>& events, const HistoryPoint& current) {
    segments_ = segments;
    // Both ends of a segment count: scenes of steps 0 to 4 and 10 to 12 give the offsets 0, 5, 8.
    offsets_.assign(1, 0);
    for (const history::Segment& segment : segments_) {
        offsets_.push_back(offsets_.back() + segment.lastStep - segment.firstStep + 1);
    }
    marks_.clear();
    for (std::size_t s = 0; s < segments_.size(); ++s) {
        for (std::size_t n = segments_[s].first; n < segments_[s].end; ++n) {
            const history::EventBody& body = events[n].body;
            if (std::holds_alternative<history::StepsEvent>(body) ||
                std::holds_alternative<history::KeyframeEvent>(body)) {
                continue;
            }
            marks_.push_back(
                {{s, events[n].step}, std::holds_alternative<history::BaseEvent>(body)});
        }
    }
    current_ = current;
    update();
}

long long HistoryTimeline::Offset(std::size_t segment) const {
    // offsets_ holds one entry more than there are segments, just 0 before the first Show, so the
    // clamped index always finds one.
    return offsets_[std::min(segment, segments_.size())];
}

long long HistoryTimeline::TotalSteps() const {
    return Offset(segments_.size());
}

int HistoryTimeline::XOf(const HistoryPoint& point) const {
    const long long total = TotalSteps();
    // With a single step the division by total - 1 below would be by zero.
    if (total <= 1 || point.segment >= segments_.size()) {
        return Left();
    }
    // With the offsets 0, 5, 8 and a Width() of 71, step 11 of the second scene has index 5 + 11 -
    // 10 = 6 and is drawn at 6 + 6 * 70 / 7 = 66.
    const long long index = Offset(point.segment) + point.step - segments_[point.segment].firstStep;
    return Left() + static_cast<int>(std::llround(static_cast<double>(index) * (Width() - 1) /
                                                  static_cast<double>(total - 1)));
}

HistoryPoint HistoryTimeline::PointAt(int x) const {
    const long long total = TotalSteps();
    if (segments_.empty()) {
        return {};
    }
    // A drag can leave the widget, so positions beyond either end are held to the first or last
    // step.
    const double along =
        std::clamp(static_cast<double>(x - Left()) / std::max(1, Width() - 1), 0.0, 1.0);
    long long index = total <= 1 ? 0 : std::llround(along * static_cast<double>(total - 1));
    for (std::size_t s = 0; s < segments_.size(); ++s) {
        const long long length = segments_[s].lastStep - segments_[s].firstStep + 1;
        // Index 6 passes the first scene's 5 steps, leaving 1, which is step 10 + 1 = 11 of the
        // second.
        if (index < length || s + 1 == segments_.size()) {
            return {s, segments_[s].firstStep + std::min(index, length - 1)};
        }
        index -= length;
    }
    return {};
}

void HistoryTimeline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    const int middle = height() / 2;
    const QColor line = palette().color(QPalette::Text);
    // Each scene's stretch, a gap between two.
    painter.setPen(QPen(line, 3));
    for (std::size_t s = 0; s < segments_.size(); ++s) {
        const int from = XOf({s, segments_[s].firstStep});
        const int to = XOf({s, segments_[s].lastStep});
        painter.drawLine(from, middle, std::max(from, to), middle);
    }
    painter.setPen(QPen(QColor(0, 120, 215), 1));
    for (const Mark& mark : marks_) {
        const int x = XOf(mark.point);
        const int reach = mark.newScene ? middle - 4 : 8;
        painter.drawLine(x, middle - reach, x, middle + reach);
    }
    // The step shown: a red bar with a handle.
    const int x = XOf(current_);
    painter.setPen(QPen(QColor(200, 0, 0), 2));
    painter.drawLine(x, 2, x, height() - 3);
    painter.setBrush(QColor(200, 0, 0));
    painter.drawEllipse(QPoint(x, middle), 4, 4);
}

void HistoryTimeline::Choose(int x) {
    const HistoryPoint point = PointAt(x);
    // Without segments PointAt returns a default point that names no step, so nothing is
    // announced.
    if (!segments_.empty()) {
        emit PointChosen(point);
    }
}

void HistoryTimeline::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        Choose(event->position().toPoint().x());
    }
}

void HistoryTimeline::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        const HistoryPoint point = PointAt(event->position().toPoint().x());
        // Several pixels can belong to one step; a move that stays on the step shown is not
        // announced again.
        if (!(point == current_)) {
            Choose(event->position().toPoint().x());
        }
    }
}

}  // namespace kelvarin::ui
