#pragma once

#include <QObject>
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
    /// Opens a scene file as File > Open does once the file is chosen: the scene, the start
    /// file, the name, the view, the listing, the parameters and the commentary. Throws the
    /// file's error with the window and the start file left as they were.
    void OpenSceneFile(const std::string& name);
    void Save1Click();
    void Saveas1Click();
    void Null00Click();
    void CommentChange();
    void CommentExit();

    /// Asks for a file name and writes the scene there; on success it becomes the current scene
    /// file and the start file's name. False when the user cancels.
    bool SaveAsSequence();

    /// Loads the commentary of a scene file into the memo if there is one; a text that differs
    /// from the memo's counts as a change of the commentary.
    void LoadComment(const std::string& sceneFileName);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    /// Makes a file just read or written the current scene file and shows its name.
    void TakeSceneFileName(const std::string& name);

    Session& session_;
    UserDialogs& dialogs_;
    PendingEdits& edits_;
    QPlainTextEdit& comment_;
};

}  // namespace kelvarin::ui
