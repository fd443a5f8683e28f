#include "ui/storage/export_commands.h"

#include <QAction>
#include <QByteArray>
#include <QFileInfo>
#include <QStringList>
#include <QWidget>

#include "render/render.h"
#include "render/video_recording.h"
#include "storage/file_io.h"
#include "ui/common/file_messages.h"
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
            // The movie could not be completed; the writer has removed it, and the window that
            // would say so is going.
        }
    }
}

namespace {

// The file a write error happened to: the one it names, else the one the command chose.
std::string FailedFile(const FileError& error, const std::string& chosen) {
    const auto* in = dynamic_cast<const FileErrorIn*>(&error);
    return in != nullptr && !in->file().empty() ? in->file() : chosen;
}

}  // namespace

void ExportCommands::RecordVideoClick() {
    if (video_) {
        FinishVideo();
        return;
    }
    videoItem_->setChecked(false);
    bool lossless = videoLossless_;
    const auto chosen = dialogs_.ChooseVideoFile(
        videoFolders_.Export(QStringLiteral("Record Video"), session_, videoSuffix_), lossless);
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
    // The kind and format chosen are offered next time.
    videoLossless_ = lossless;
    videoSuffix_ = chosen->endsWith(QStringLiteral(".webm"), Qt::CaseInsensitive)
                       ? QStringLiteral("webm")
                       : QStringLiteral("mp4");
    const std::string path = chosen->toStdString();
    render::RenderOptions picture;
    picture.size = view_.Image().size();
    Writing(path, [&] {
        video_ = std::make_unique<render::VideoRecording>(path, videoInterval_, picture,
                                                          render::ViewAngles{}, 30, lossless);
        videoSteps_ = 0;
        try {
            AddVideoFrame();
        } catch (const std::exception&) {
            video_.reset();
            throw;
        }
    });
    videoItem_->setChecked(true);
    ShowRecordingsInTitle();
}

void ExportCommands::FinishVideo() {
    if (!video_) {
        return;
    }
    const std::unique_ptr<render::VideoRecording> done = std::move(video_);
    videoItem_->setChecked(false);
    ShowRecordingsInTitle();
    try {
        done->Finish();
    } catch (const FileError& error) {
        ShowLater(QStringLiteral("The movie could not be completed and was removed: ") +
                  QString::fromUtf8(CannotWrite(FailedFile(error, done->path()), error).what()));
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
    const std::string path = chosen->toStdString();
    // The figure is no scene: its taons only come with the first scene opened.
    try {
        recording_ = std::make_unique<TrajectoryRecording>(
            path, recordInterval_, session_.State(), session_.StepCount(), !session_.ImageMode());
    } catch (const FileError& error) {
        throw CannotWrite(FailedFile(error, path), error);
    }
    trajectoryPath_ = *chosen;
    recordItem_->setChecked(true);
    ShowRecordingsInTitle();
}

void ExportCommands::StopRecording() {
    recording_.reset();
    recordItem_->setChecked(false);
    ShowRecordingsInTitle();
}

void ExportCommands::StepCompleted() {
    if (video_ && ++videoSteps_ % videoInterval_ == 0) {
        try {
            AddVideoFrame();
        } catch (const FileError& error) {
            // The writer has removed the movie; the run goes on, and the user hears why the
            // recording ended.
            const std::string file = FailedFile(error, video_->path());
            video_.reset();
            videoItem_->setChecked(false);
            ShowRecordingsInTitle();
            ShowLater(QStringLiteral("The movie recording stopped and its unfinished file was "
                                     "removed: ") +
                      QString::fromUtf8(CannotWrite(file, error).what()));
        }
    }
    if (!recording_) {
        return;
    }
    try {
        recording_->StepCompleted(session_.State(), session_.StepCount());
    } catch (const FileError& error) {
        // The step code goes on after this report, so the message waits for the event loop
        // instead of opening a dialog in the middle of a run's pass. The frames written before
        // stay in their files.
        const std::string file = FailedFile(error, recording_->Files().back());
        StopRecording();
        ShowLater(QStringLiteral("The trajectory recording stopped: ") +
                  QString::fromUtf8(CannotWrite(file, error).what()));
    }
}

void ExportCommands::ShowRecordingsInTitle() {
    QWidget* window = view_.window();
    QString title = window->windowTitle();
    // Whatever the window's own title is now, without what this command added to it.
    if (!titlePrefix_.isEmpty() && title.startsWith(titlePrefix_)) {
        title.remove(0, titlePrefix_.size());
    }
    QStringList files;
    if (video_) {
        files << QFileInfo(QString::fromStdString(video_->path())).fileName();
    }
    if (recording_) {
        files << QFileInfo(trajectoryPath_).fileName();
    }
    // In front, as a document's name stands before the program's: a title that ends in the
    // program's name is shown as it is, any other gets " — Kelvarin" appended by Qt.
    titlePrefix_ =
        files.isEmpty() ? QString() : QStringLiteral("Recording ") + files.join(", ") + " \u2014 ";
    window->setWindowTitle(titlePrefix_ + title);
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
    const std::string path = chosen->toStdString();
    Writing(path, [&] {
        storage::WriteFileAtomically(path, png.constData(), static_cast<std::size_t>(png.size()));
    });
}

}  // namespace kelvarin::ui
