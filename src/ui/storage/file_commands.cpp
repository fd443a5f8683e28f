#include "ui/storage/file_commands.h"

#include <QFocusEvent>
#include <QPlainTextEdit>

#include "engine/errors.h"
#include "storage/comment_file.h"
#include "storage/scene_record.h"
#include "storage/start_file.h"
#include "ui/common/dialog_folders.h"
#include "ui/common/edit_boxes.h"
#include "ui/common/file_messages.h"
#include "ui/common/guard.h"
#include "ui/common/pending_edits.h"
#include "ui/main/session.h"
#include "ui/storage/remembered_scene.h"
#include "ui/storage/scene_names.h"

namespace kelvarin::ui {

namespace {

// Why the comment file of `scene` may hold no commentary, or nothing when it may: a commentary
// never replaces a scene, neither the one shown nor any other, and a scene is never read as one.
std::optional<std::string> NoCommentaryIn(const std::string& scene) {
    if (storage::CommentFileIsTheScene(scene)) {
        return "that is the scene file itself.";
    }
    if (storage::HoldsSceneRecord(storage::CommentFileNameOf(scene))) {
        return "that file holds a scene.";
    }
    return std::nullopt;
}

}  // namespace

FileCommands::FileCommands(Session& session, UserDialogs& dialogs, PendingEdits& edits,
                           QPlainTextEdit& comment)
    : session_(session),
      dialogs_(dialogs),
      edits_(edits),
      comment_(comment),
      commentAsFiled_(comment.toPlainText()) {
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
    // The file is read before anything changes: one that cannot be read leaves the window as
    // it was.
    const storage::SceneRecord record = Reading(name, [&] { return storage::ReadSceneFile(name); });
    // A commentary the user changed is offered for its own scene before it is replaced.
    CommentExit();
    Scene& s = session_.ChangeState(Change::Taons | Change::Parameters);

    session_.SetImageMode(false);
    TakeSceneFileName(name);
    session_.Record() = record;
    storage::UnpackSceneRecord(session_.Record(), s);
    session_.SetStepCount(0);
    // Every name follows the file read, also when the commentary fails to load.
    const std::optional<FileError> notRemembered = session_.RememberLastScene(name);
    ShowCommentOf(name);
    TellIfNotRemembered(session_, dialogs_, notRemembered);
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
    const std::string& name = session_.SceneFileName();
    Writing(name, [&] { storage::WriteSceneFile(name, session_.State(), session_.Record()); });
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
    RefuseSceneNameOfItsOwnCommentary(name);
    Writing(name, [&] { storage::WriteSceneFile(name, session_.State(), session_.Record()); });
    TakeSceneFileName(name);
    RememberScene(session_, dialogs_, name);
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
    session_.SetCommentChanged(comment_.toPlainText() != commentAsFiled_);
}

void FileCommands::CommentExit() {
    if (!session_.CommentChanged()) {
        return;
    }
    session_.SetCommentChanged(false);
    const QString text = comment_.toPlainText();
    commentAsFiled_ = text;  // asked about: not asked again until it changes once more
    if (!dialogs_.AskYesNo(QStringLiteral("The text was changed. Save now?"))) {
        return;
    }
    const std::string& scene = session_.SceneFileName();
    const std::string commentFile = storage::CommentFileNameOf(scene);
    if (const std::optional<std::string> refusal = NoCommentaryIn(scene)) {
        throw KelvarinError("Cannot save the commentary to " + FileNameInMessage(commentFile) +
                            ": " + *refusal);
    }
    Writing(commentFile, [&] {
        storage::SaveCommentText(scene, storage::SplitCommentLines(text.toStdString()));
    });
}

void FileCommands::ShowCommentOf(const std::optional<std::string>& sceneFileName) {
    // A comment file that is a scene is no commentary: its bytes are not shown as text.
    if (!sceneFileName || NoCommentaryIn(*sceneFileName)) {
        ShowComment({});
        return;
    }
    const std::string commentFile = storage::CommentFileNameOf(*sceneFileName);
    std::optional<std::string> text;
    try {
        text = Reading(commentFile, [&] { return storage::LoadCommentText(*sceneFileName); });
    } catch (const FileError&) {
        ShowComment({});  // never the commentary of the scene before
        throw;
    }
    ShowComment(text ? QString::fromStdString(*text) : QString());
}

void FileCommands::ShowComment(const QString& text) {
    commentAsFiled_ = text;
    if (text != comment_.toPlainText()) {
        comment_.setPlainText(text);
    }
    session_.SetCommentChanged(false);
}

bool FileCommands::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // Leaving the memo for another control asks; a menu or another window does not.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (MovesBetweenControls(reason)) {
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
