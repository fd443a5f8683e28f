#pragma once

#include <QDialog>
#include <QTimer>
#include <vector>

#include "ui/history/session_recording.h"

class QLabel;
class QListWidget;

namespace kelvarin::ui {

class HistoryTimeline;

/// The History window: where the session stands in its history ("Step 120 of 500"), the
/// timeline of its steps and the list of its changes, each with its step. Not modal. It shows
/// the recording and says which step the user chose; the main window shows that step.
class HistoryWindow : public QDialog {
    Q_OBJECT

  public:
    HistoryWindow(SessionRecording& recording, char decimalSeparator, QWidget* parent);

    /// Reads the history again and shows it.
    void Refresh();

    HistoryTimeline& Timeline() { return *timeline_; }

    /// How often the window follows a run's steps while shown.
    static constexpr int RefreshMilliseconds = 250;

  signals:
    /// The user chose a step on the timeline or in the list.
    void StepChosen(const kelvarin::ui::HistoryPoint& point);

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void FillChanges(const std::vector<history::Event>& events,
                     const std::vector<history::Segment>& segments, const HistoryPoint& current);

    SessionRecording& recording_;
    char separator_;
    QLabel* position_ = nullptr;
    HistoryTimeline* timeline_ = nullptr;
    QListWidget* changes_ = nullptr;
    QTimer refreshTimer_;
    /// The events the list shows, to rebuild it only when they change.
    std::size_t listedEvents_ = SIZE_MAX;
    HistoryPoint listedAt_;
};

/// How the list names a change: "Step 120: A1 set to 1.5", "Step 0: a new scene". Steps and
/// keyframes are no changes, and the list does not name them.
QString DescribeEvent(const history::Event& event, char decimalSeparator);

}  // namespace kelvarin::ui
