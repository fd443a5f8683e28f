#include "ui/figures/image_commands.h"

#include <QString>
#include <optional>
#include <string>

#include "engine/errors.h"
#include "figures/figure_builder.h"
#include "storage/scene_record.h"
#include "storage/start_file.h"
#include "ui/common/file_messages.h"
#include "ui/common/pending_edits.h"
#include "ui/common/user_dialogs.h"
#include "ui/main/session.h"
#include "ui/storage/file_commands.h"

namespace kelvarin::ui {

void ImageCommands::Spiral1Click() {
    session_.SetImageMode(true);
    // The figure takes the shown positions; the taons stay as they were.
    figures::BuildImageFigure(session_.ChangeState(Change::Mode), session_.FigureKind());
}

void ImageCommands::Daons1Click() {
    edits_.CommitEdits();
    const std::string& startFile = session_.StartFile().path();
    const std::optional<std::string> firstLine =
        Reading(startFile, [&] { return session_.StartFile().ReadFirstLine(); });
    if (!firstLine) {
        dialogs_.ShowInformation(QStringLiteral("The start File not found."));
        return;
    }
    const std::string& named = *firstLine;

    // The scene is read before anything changes, so a file that opens but cannot be read
    // leaves the window as it was.
    std::optional<storage::SceneRecord> record;
    std::optional<FileOpenError> missing;
    if (!named.empty()) {
        try {
            record = storage::ReadSceneFile(named);
        } catch (const FileOpenError& error) {
            missing = error;  // the easy square under the file's name, and the user told
        } catch (const FileError& error) {
            throw CannotRead(named, error);
        }
    }
    // A commentary the user changed is offered for its own scene before it is replaced.
    commentary_.CommentExit();

    // Every branch from here shows a scene, its taons and its parameters.
    Scene& s = session_.ChangeState(Change::Taons | Change::Parameters);
    session_.SetImageMode(false);
    session_.SetLastFileName(named);
    if (named.empty()) {
        session_.SetSceneFileName("This is a stabil structur of taons");
        session_.SetSceneHasFile(false);
    } else {
        session_.SetSceneFileName(named);
        session_.SetSceneHasFile(true);
    }
    if (record) {
        session_.Record() = *record;
        storage::UnpackSceneRecord(session_.Record(), s);
    } else {
        figures::BuildEasySquare(s);
    }
    ShowScene();
    commentary_.ShowCommentOf(record ? firstLine : std::nullopt);
    if (missing) {
        // The window shows the easy square before the message comes over it.
        Session::ScopedChange shown(session_);
        shown.End();
        dialogs_.ShowError(QString::fromStdString(std::string(CannotRead(named, *missing).what()) +
                                                  "\nThe easy square is shown in its place."));
    }
}

void ImageCommands::ShowScene() {
    session_.SetShownFileName(session_.SceneFileName());
}

}  // namespace kelvarin::ui
