#include "ui/storage/export_commands.h"

#include <QAction>
#include <QByteArray>

#include "render/render.h"
#include "storage/file_io.h"
#include "ui/common/user_dialogs.h"
#include "ui/engine/run_control.h"
#include "ui/main/session.h"
#include "ui/storage/trajectory_recording.h"
#include "ui/view/view_canvas.h"

namespace kelvarin::ui {

ExportCommands::ExportCommands(Session& session, RunControl& run, UserDialogs& dialogs,
                               ViewCanvas& view, QAction* recordItem)
    : session_(session), dialogs_(dialogs), view_(view), recordItem_(recordItem) {
    connect(&run, &RunControl::StepCompleted, this, [this] { StepCompleted(); });
}

ExportCommands::~ExportCommands() = default;

void ExportCommands::RecordTrajectoryClick() {
    if (recording_) {
        StopRecording();
        return;
    }
    // The item shows whether a recording runs, not that it was clicked: it is checked only once
    // the recording has started.
    recordItem_->setChecked(false);
    const auto chosen = dialogs_.ChooseTrajectoryFile();
    if (!chosen) {
        return;
    }
    const auto interval =
        dialogs_.AskInteger(QStringLiteral("Steps per recorded frame (1 records every step):"),
                            recordInterval_, 1, MaxRecordInterval);
    if (!interval) {
        return;
    }
    recordInterval_ = *interval;
    // The figure is no scene: its taons only come with the first scene opened.
    recording_ = std::make_unique<TrajectoryRecording>(chosen->toStdString(), recordInterval_,
                                                       session_.State, session_.StepCount,
                                                       !session_.ImageMode);
    recordItem_->setChecked(true);
}

void ExportCommands::StopRecording() {
    recording_.reset();
    recordItem_->setChecked(false);
}

void ExportCommands::StepCompleted() {
    if (!recording_) {
        return;
    }
    try {
        recording_->StepCompleted(session_.State, session_.StepCount);
    } catch (const std::exception& error) {
        // The step code goes on after this report, so the message waits for the event loop
        // instead of opening a dialog in the middle of a run's pass.
        StopRecording();
        const QString message = QString::fromUtf8(error.what());
        QMetaObject::invokeMethod(
            this, [this, message] { dialogs_.ShowError(message); }, Qt::QueuedConnection);
    }
}

void ExportCommands::ExportImageClick() {
    const auto chosen = dialogs_.ChooseImageFile();
    if (!chosen) {
        return;
    }
    // The picture the view shows, encoded as the runner and the Python module encode theirs.
    const QByteArray png = render::EncodePng(view_.Image());
    storage::WriteFileAtomically(chosen->toStdString(), png.constData(),
                                 static_cast<std::size_t>(png.size()));
}

}  // namespace kelvarin::ui
