#pragma once

#include <QWidget>
#include <vector>

#include "history/history_events.h"
#include "ui/history/session_recording.h"

namespace kelvarin::ui {

/// The session's steps from left to right, each scene a stretch of its own, with a mark where
/// something changed (tall for a new scene, short for a change) and the step shown. A click or
/// a drag chooses the step under the mouse.
class HistoryTimeline : public QWidget {
    Q_OBJECT

  public:
    explicit HistoryTimeline(QWidget* parent = nullptr);

    /// What to show: the segments, the events (for the marks) and the step shown.
    void Show(const std::vector<history::Segment>& segments,
              const std::vector<history::Event>& events, const HistoryPoint& current);

    /// The step drawn at `x`, the nearest one; the first step when there is none.
    HistoryPoint PointAt(int x) const;
    /// Where the step is drawn.
    int XOf(const HistoryPoint& point) const;

    QSize sizeHint() const override { return {420, 56}; }
    QSize minimumSizeHint() const override { return {120, 56}; }

  signals:
    void PointChosen(const kelvarin::ui::HistoryPoint& point);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    struct Mark {
        HistoryPoint point;
        bool newScene = false;
    };
    /// The steps before the segment's first one, counted over the whole session; past the
    /// last segment, all of them.
    long long Offset(std::size_t segment) const;
    long long TotalSteps() const;
    int Left() const { return 6; }
    int Width() const { return std::max(1, width() - 12); }
    void Choose(int x);

    std::vector<history::Segment> segments_;
    /// Offset of each segment, worked out once for what is shown, and the total at the end.
    std::vector<long long> offsets_{0};
    std::vector<Mark> marks_;
    HistoryPoint current_;
};

}  // namespace kelvarin::ui
