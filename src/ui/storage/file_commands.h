#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <string>

class QPlainTextEdit;

namespace kelvarin::ui {

class Session;
class UserDialogs;
class PendingEdits;

/// The File menu's Open, Save and Save As, zeroing the velocities, and the commentary.
/// A command that fails part-way leaves the scene, the names and the files as they were.
class FileCommands : public QObject {
    Q_OBJECT

  public:
    /// `comment` is the memo of the scene's commentary.
    FileCommands(Session& session, UserDialogs& dialogs, PendingEdits& edits,
                 QPlainTextEdit& comment);

    void Open1Click();
    /// Opens a scene file as File > Open does once the file is chosen: the scene, the name, the
    /// view, the listing, the parameters, the commentary and the start file. A file that cannot
    /// be read throws its error, naming it, with the window and the start file left as they
    /// were; a start file that cannot be written is only told of.
    void OpenSceneFile(const std::string& name);
    void Save1Click();
    void Saveas1Click();
    void Null00Click();
    void CommentChange();
    /// Asks "The text was changed. Save now?" when the user changed the commentary since it was
    /// loaded, saved or last asked about, and saves it for the current scene on Yes. Also run
    /// before a command replaces the commentary, so no typed text is lost unasked.
    void CommentExit();

    /// Asks for a file name and writes the scene there; on success it becomes the current scene
    /// file and the start file's name. False when the user cancels.
    bool SaveAsSequence();

    /// Shows the commentary of the scene now in force: its comment file, or an empty commentary
    /// when it has none, or no file at all (nothing). What is loaded is no change of the user's.
    void ShowCommentOf(const std::optional<std::string>& sceneFileName);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    /// The memo shows `text` as the commentary on file, no change of the user's.
    void ShowComment(const QString& text);
    /// Makes a file just read or written the current scene file and shows its name.
    void TakeSceneFileName(const std::string& name);

    Session& session_;
    UserDialogs& dialogs_;
    PendingEdits& edits_;
    QPlainTextEdit& comment_;
    /// The commentary as it was last loaded, saved or asked about: only a text that differs
    /// from it is a change of the user's.
    QString commentAsFiled_;
};

}  // namespace kelvarin::ui
