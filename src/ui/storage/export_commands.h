#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <memory>

#include "ui/common/dialog_folders.h"

class QAction;

namespace kelvarin::ui {

class RunControl;
class Session;
class UserDialogs;
class ViewCanvas;
class TrajectoryRecording;
}  // namespace kelvarin::ui

namespace kelvarin::render {
class VideoRecording;
}  // namespace kelvarin::render

namespace kelvarin::ui {

/// File > Record Trajectory..., File > Record Video... and File > Export Image...
class ExportCommands : public QObject {
    Q_OBJECT

  public:
    /// Records the steps `run` completes; exports what `view` shows; `recordItem` is checked
    /// exactly while a recording runs.
    ExportCommands(Session& session, RunControl& run, UserDialogs& dialogs, ViewCanvas& view,
                   QAction* recordItem, QAction* videoItem);
    ~ExportCommands() override;

    /// Starts a recording (asks for the file and how often a step is recorded) or, while one
    /// runs, ends it and closes its file. The menu item is checked exactly while recording.
    void RecordTrajectoryClick();
    /// Starts a movie (asks for the file, its kind, usual or lossless, and how many steps make a
    /// frame) or, while one is recorded, completes it. Its frames are the view as shown, turns and
    /// zoom included, at the view's size when the movie started: the state when it starts, then
    /// every K-th completed step. The menu item is checked exactly while recording.
    void RecordVideoClick();
    /// Completes a movie being recorded, if any; a failure is shown and the movie removed.
    void FinishVideo();
    /// Saves the view, exactly as shown and at its size, as a PNG file chosen by the user.
    /// Every failure names the file: "Cannot write /path/view.png: Disk full".
    void ExportImageClick();

    /// Whether a movie is being recorded.
    bool RecordingVideo() const { return video_ != nullptr; }

    /// Whether a trajectory is being recorded.
    bool Recording() const { return recording_ != nullptr; }

    /// The largest number of steps per recorded frame the command accepts.
    static constexpr int MaxRecordInterval = 1000000;

  private:
    void StopRecording();
    /// Adds the view as shown now as the movie's next frame. Throws FileErrorIn.
    void AddVideoFrame();
    /// Shows a message once the event loop runs again, outside the run's pass.
    void ShowLater(const QString& message);
    /// Records a completed step when it is due; a write error ends the recording and is shown.
    void StepCompleted();
    /// The window's title names the files being recorded, and is the window's own again once
    /// no recording runs.
    void ShowRecordingsInTitle();

    Session& session_;
    UserDialogs& dialogs_;
    ViewCanvas& view_;
    QAction* recordItem_;
    QAction* videoItem_;
    std::unique_ptr<render::VideoRecording> video_;
    int videoInterval_ = 1;
    /// The kind and format last chosen, offered the next time.
    bool videoLossless_ = false;
    QString videoSuffix_ = QStringLiteral("mp4");
    QString trajectoryPath_;
    /// What the title has after the window's own, while recordings run.
    QString titlePrefix_;
    long long videoSteps_ = 0;
    std::unique_ptr<TrajectoryRecording> recording_;
    DialogFolders trajectoryFolders_;
    DialogFolders videoFolders_;
    DialogFolders imageFolders_;
    /// The steps per frame offered when a recording starts: the last one chosen.
    int recordInterval_ = 1;
};

}  // namespace kelvarin::ui
