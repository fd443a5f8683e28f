#include "ui/storage/export_commands.h"

#include <QAction>
#include <QByteArray>

#include "render/render.h"
#include "render/video_recording.h"
#include "storage/file_io.h"
#include "ui/common/user_dialogs.h"
#include "ui/engine/run_control.h"
#include "ui/main/session.h"
#include "ui/storage/trajectory_recording.h"
#include "ui/view/view_canvas.h"

namespace kelvarin::ui {

ExportCommands::ExportCommands(Session& session, RunControl& run, UserDialogs& dialogs,
                               ViewCanvas& view, QAction* recordItem, QAction* videoItem)
    : session_(session),
      dialogs_(dialogs),
      view_(view),
      recordItem_(recordItem),
      videoItem_(videoItem) {
    connect(&run, &RunControl::StepCompleted, this, [this] { StepCompleted(); });
}

ExportCommands::~ExportCommands() {
    if (video_) {
        try {
            video_->Finish();
        } catch (const std::exception&) {
            // The movie could not be completed; the writer has removed it.
        }
    }
}

void ExportCommands::RecordVideoClick() {
    if (video_) {
        FinishVideo();
        return;
    }
    videoItem_->setChecked(false);
    const auto chosen = dialogs_.ChooseVideoFile(
        videoFolders_.Export(QStringLiteral("Record Video"), session_, QStringLiteral("mp4")));
    if (!chosen) {
        return;
    }
    videoFolders_.Used(*chosen);
    const auto interval = dialogs_.AskInteger(
        QStringLiteral("Steps per movie frame (1 makes a frame of every step):"), videoInterval_, 1,
        MaxRecordInterval);
    if (!interval) {
        return;
    }
    videoInterval_ = *interval;
    render::RenderOptions picture;
    picture.size = view_.Image().size();
    video_ = std::make_unique<render::VideoRecording>(chosen->toStdString(), videoInterval_,
                                                      picture, render::ViewAngles{}, 30, false);
    videoSteps_ = 0;
    try {
        AddVideoFrame();
    } catch (const std::exception&) {
        video_.reset();
        throw;
    }
    videoItem_->setChecked(true);
}

void ExportCommands::FinishVideo() {
    if (!video_) {
        return;
    }
    const std::unique_ptr<render::VideoRecording> done = std::move(video_);
    videoItem_->setChecked(false);
    try {
        done->Finish();
    } catch (const std::exception& error) {
        ShowLater(QString::fromUtf8(error.what()));
    }
}

void ExportCommands::AddVideoFrame() {
    // The view as the window shows it now, drawn afresh: during a run the canvas is redrawn
    // once a batch of steps, the movie wants the state of this step.
    render::RenderOptions options;
    options.showNumbers = session_.ShowNumbers();
    options.subject = session_.ImageMode() ? render::Subject::Figure : render::Subject::Scene;
    options.figureKind = session_.FigureKind();
    video_->RecordFrame(session_.State(), session_.View(), options);
}

void ExportCommands::ShowLater(const QString& message) {
    QMetaObject::invokeMethod(
        this, [this, message] { dialogs_.ShowError(message); }, Qt::QueuedConnection);
}

void ExportCommands::RecordTrajectoryClick() {
    if (recording_) {
        StopRecording();
        return;
    }
    // The item shows whether a recording runs, not that it was clicked: it is checked only once
    // the recording has started.
    recordItem_->setChecked(false);
    const auto chosen = dialogs_.ChooseTrajectoryFile(trajectoryFolders_.Export(
        QStringLiteral("Record Trajectory"), session_, QStringLiteral("xyz")));
    if (!chosen) {
        return;
    }
    trajectoryFolders_.Used(*chosen);
    const auto interval =
        dialogs_.AskInteger(QStringLiteral("Steps per recorded frame (1 records every step):"),
                            recordInterval_, 1, MaxRecordInterval);
    if (!interval) {
        return;
    }
    recordInterval_ = *interval;
    // The figure is no scene: its taons only come with the first scene opened.
    recording_ = std::make_unique<TrajectoryRecording>(chosen->toStdString(), recordInterval_,
                                                       session_.State(), session_.StepCount(),
                                                       !session_.ImageMode());
    recordItem_->setChecked(true);
}

void ExportCommands::StopRecording() {
    recording_.reset();
    recordItem_->setChecked(false);
}

void ExportCommands::StepCompleted() {
    if (video_ && ++videoSteps_ % videoInterval_ == 0) {
        try {
            AddVideoFrame();
        } catch (const std::exception& error) {
            // The writer has removed the movie; the run goes on.
            video_.reset();
            videoItem_->setChecked(false);
            ShowLater(QString::fromUtf8(error.what()));
        }
    }
    if (!recording_) {
        return;
    }
    try {
        recording_->StepCompleted(session_.State(), session_.StepCount());
    } catch (const std::exception& error) {
        // The step code goes on after this report, so the message waits for the event loop
        // instead of opening a dialog in the middle of a run's pass.
        StopRecording();
        ShowLater(QString::fromUtf8(error.what()));
    }
}

void ExportCommands::ExportImageClick() {
    const auto chosen = dialogs_.ChooseImageFile(
        imageFolders_.Export(QStringLiteral("Export Image"), session_, QStringLiteral("png")));
    if (!chosen) {
        return;
    }
    imageFolders_.Used(*chosen);
    // The picture the view shows, encoded as the runner and the Python module encode theirs.
    const QByteArray png = render::EncodePng(view_.Image());
    storage::WriteFileAtomically(chosen->toStdString(), png.constData(),
                                 static_cast<std::size_t>(png.size()));
}

}  // namespace kelvarin::ui
