#include "ui/storage/file_commands.h"

#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include "storage/comment_file.h"
#include "storage/scene_record.h"
#include "storage/start_file.h"
#include "ui/common/small_widgets.h"
#include "ui/main/main_form.h"
#include "ui/main/parameter_panel.h"
#include "ui/main/session.h"

namespace kelvarin::ui {

FileCommands::FileCommands(MainForm& form) : form_(form) {
    MainFormControls& c = form_.controls();
    connect(c.Comment, &QPlainTextEdit::textChanged, this, [this] { CommentChange(); });
    c.Comment->installEventFilter(this);
}

void FileCommands::Open1Click() {
    const auto chosen = form_.dialogs().ChooseSceneToOpen();
    if (!chosen) {
        return;
    }
    OpenSceneFile(chosen->toStdString());
}

void FileCommands::OpenSceneFile(const std::string& name) {
    Session& session = form_.session();
    Scene& s = session.State;
    // Everything that can fail comes first: a file that cannot be read, or a start file that
    // cannot be written, leaves the window as it was.
    const storage::SceneRecord record = storage::ReadSceneFile(name);
    session.RememberLastScene(name);

    session.ImageMode = false;
    TakeSceneFileName(name);
    session.Record = record;
    storage::UnpackSceneRecord(session.Record, s);
    session.StepCount = 0;
    session.Notify(Change::Mode | Change::Taons | Change::Parameters | Change::StepCount);
    LoadComment(name);
}

void FileCommands::Save1Click() {
    form_.parameterPanel().CommitEdits();
    Session& session = form_.session();
    if (session.ImageMode) {
        return;
    }
    // The easy square shown for an empty start file has a caption, not a file, behind it.
    if (!session.SceneHasFile) {
        SaveAsSequence();
        return;
    }
    storage::WriteSceneFile(session.SceneFileName, session.State, session.Record);
}

void FileCommands::Saveas1Click() {
    form_.parameterPanel().CommitEdits();
    if (!form_.session().ImageMode) {
        SaveAsSequence();
    }
}

bool FileCommands::SaveAsSequence() {
    const auto chosen = form_.dialogs().ChooseSceneToSave();
    if (!chosen) {
        return false;
    }
    Session& session = form_.session();
    const std::string name = chosen->toStdString();
    storage::WriteSceneFile(name, session.State, session.Record);
    // The new name takes over only when the start file holds it too; otherwise the next paint
    // would bring the old name back under the new one shown, and Save would write the old file.
    session.RememberLastScene(name);
    TakeSceneFileName(name);
    return true;
}

void FileCommands::Null00Click() {
    form_.parameterPanel().CommitEdits();
    Session& session = form_.session();
    Scene& s = session.State;
    if (session.ImageMode || !session.Stopped) {
        return;
    }
    for (int i = 1; i <= MaxTaons; ++i) {
        s.V[i] = s.U[i] = s.W[i] = 0;
        s.NextV[i] = s.NextU[i] = s.NextW[i] = 0;
    }
    QToolButton* null00 = form_.controls().Null00;
    null00->setText(QStringLiteral("Yes Null"));
    QPalette palette = null00->palette();
    palette.setColor(QPalette::ButtonText, QColor(128, 0, 0));
    null00->setPalette(palette);
    form_.session().Notify(Change::Taons);
    SaveAsSequence();
}

void FileCommands::CommentChange() {
    form_.session().CommentChanged = true;
}

void FileCommands::CommentExit() {
    Session& session = form_.session();
    if (!session.CommentChanged) {
        return;
    }
    session.CommentChanged = false;
    if (!form_.dialogs().AskYesNo(QStringLiteral("The text was changed. Save now?"))) {
        return;
    }
    const QString text = form_.controls().Comment->toPlainText();
    storage::SaveCommentText(session.SceneFileName, storage::SplitCommentLines(text.toStdString()));
}

void FileCommands::LoadComment(const std::string& sceneFileName) {
    const auto text = storage::LoadCommentText(sceneFileName);
    if (!text) {
        return;
    }
    QPlainTextEdit* memo = form_.controls().Comment;
    const QString loaded = QString::fromStdString(*text);
    if (loaded != memo->toPlainText()) {
        memo->setPlainText(loaded);  // reported as a change, as typing would be
    }
}

bool FileCommands::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // Leaving the memo for another control asks; a menu or another window does not.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            reason != Qt::MenuBarFocusReason) {
            form_.Run([this] { CommentExit(); });
        }
    }
    return false;
}

void FileCommands::TakeSceneFileName(const std::string& name) {
    Session& session = form_.session();
    session.SceneFileName = name;
    session.SceneHasFile = true;
    form_.controls().FName->setText(QString::fromStdString(name));
}

}  // namespace kelvarin::ui
