#pragma once

#include <QObject>
#include <memory>

class QAction;

namespace kelvarin::ui {

class RunControl;
class Session;
class UserDialogs;
class ViewCanvas;
class TrajectoryRecording;

/// File > Record Trajectory... and File > Export Image...
class ExportCommands : public QObject {
    Q_OBJECT

  public:
    /// Records the steps `run` completes; exports what `view` shows; `recordItem` is checked
    /// exactly while a recording runs.
    ExportCommands(Session& session, RunControl& run, UserDialogs& dialogs, ViewCanvas& view,
                   QAction* recordItem);
    ~ExportCommands() override;

    /// Starts a recording (asks for the file and how often a step is recorded) or, while one
    /// runs, ends it and closes its file. The menu item is checked exactly while recording.
    void RecordTrajectoryClick();
    /// Saves the view, exactly as shown and at its size, as a PNG file chosen by the user.
    void ExportImageClick();

    /// Whether a trajectory is being recorded.
    bool Recording() const { return recording_ != nullptr; }

    /// The largest number of steps per recorded frame the command accepts.
    static constexpr int MaxRecordInterval = 1000000;

  private:
    void StopRecording();
    /// Records a completed step when it is due; a write error ends the recording and is shown.
    void StepCompleted();

    Session& session_;
    UserDialogs& dialogs_;
    ViewCanvas& view_;
    QAction* recordItem_;
    std::unique_ptr<TrajectoryRecording> recording_;
    /// The steps per frame offered when a recording starts: the last one chosen.
    int recordInterval_ = 1;
};

}  // namespace kelvarin::ui
