#include "ui/storage/file_commands.h"

#include <QFocusEvent>
#include <QPlainTextEdit>

#include "storage/comment_file.h"
#include "storage/scene_record.h"
#include "storage/start_file.h"
#include "ui/common/dialog_folders.h"
#include "ui/common/guard.h"
#include "ui/common/pending_edits.h"
#include "ui/main/session.h"

namespace kelvarin::ui {

FileCommands::FileCommands(Session& session, UserDialogs& dialogs, PendingEdits& edits,
                           QPlainTextEdit& comment)
    : session_(session), dialogs_(dialogs), edits_(edits), comment_(comment) {
    connect(&comment_, &QPlainTextEdit::textChanged, this, [this] { CommentChange(); });
    comment_.installEventFilter(this);
}

void FileCommands::Open1Click() {
    const auto chosen = dialogs_.ChooseSceneToOpen(DialogFolders::OpenScene(session_));
    if (!chosen) {
        return;
    }
    OpenSceneFile(chosen->toStdString());
}

void FileCommands::OpenSceneFile(const std::string& name) {
    // Everything that can fail comes first: a file that cannot be read, or a start file that
    // cannot be written, leaves the window as it was.
    const storage::SceneRecord record = storage::ReadSceneFile(name);
    session_.RememberLastScene(name);
    Scene& s = session_.ChangeState(Change::Taons | Change::Parameters);

    session_.SetImageMode(false);
    TakeSceneFileName(name);
    session_.Record() = record;
    storage::UnpackSceneRecord(session_.Record(), s);
    session_.SetStepCount(0);
    LoadComment(name);
}

void FileCommands::Save1Click() {
    edits_.CommitEdits();
    if (session_.ImageMode()) {
        return;
    }
    // The easy square shown for an empty start file has a caption, not a file, behind it.
    if (!session_.SceneHasFile()) {
        SaveAsSequence();
        return;
    }
    storage::WriteSceneFile(session_.SceneFileName(), session_.State(), session_.Record());
}

void FileCommands::Saveas1Click() {
    edits_.CommitEdits();
    if (!session_.ImageMode()) {
        SaveAsSequence();
    }
}

bool FileCommands::SaveAsSequence() {
    const auto chosen = dialogs_.ChooseSceneToSave(DialogFolders::SaveScene(session_));
    if (!chosen) {
        return false;
    }
    const std::string name = chosen->toStdString();
    storage::WriteSceneFile(name, session_.State(), session_.Record());
    // The new name takes over only when the start file holds it too; otherwise the next paint
    // would bring the old name back under the new one shown, and Save would write the old file.
    session_.RememberLastScene(name);
    TakeSceneFileName(name);
    return true;
}

void FileCommands::Null00Click() {
    edits_.CommitEdits();
    if (session_.ImageMode() || !session_.Stopped()) {
        return;
    }
    ZeroVelocities(session_.ChangeState(Change::Taons));
    session_.SetZeroed(true);
    SaveAsSequence();
}

void FileCommands::CommentChange() {
    session_.SetCommentChanged(true);
}

void FileCommands::CommentExit() {
    if (!session_.CommentChanged()) {
        return;
    }
    session_.SetCommentChanged(false);
    if (!dialogs_.AskYesNo(QStringLiteral("The text was changed. Save now?"))) {
        return;
    }
    const QString text = comment_.toPlainText();
    storage::SaveCommentText(session_.SceneFileName(),
                             storage::SplitCommentLines(text.toStdString()));
}

void FileCommands::LoadComment(const std::string& sceneFileName) {
    const auto text = storage::LoadCommentText(sceneFileName);
    if (!text) {
        return;
    }
    const QString loaded = QString::fromStdString(*text);
    if (loaded != comment_.toPlainText()) {
        comment_.setPlainText(loaded);  // reported as a change, as typing would be
    }
}

bool FileCommands::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // Leaving the memo for another control asks; a menu or another window does not.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            reason != Qt::MenuBarFocusReason) {
            Guarded(dialogs_, session_, [this] { CommentExit(); });
        }
    }
    return false;
}

void FileCommands::TakeSceneFileName(const std::string& name) {
    session_.SetSceneFileName(name);
    session_.SetSceneHasFile(true);
    session_.SetShownFileName(name);
}

}  // namespace kelvarin::ui
