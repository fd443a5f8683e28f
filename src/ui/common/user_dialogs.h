#pragma once

#include <QString>
#include <optional>

class QDialog;
class QWidget;

namespace kelvarin::ui {

/// How a file dialog opens: its title says what the command does, and it starts in a folder with
/// a name offered, so the user begins where the work is.
struct FileDialogStart {
    QString title;
    /// The folder shown first; empty for the working folder.
    QString folder;
    /// The file name offered; empty for none.
    QString name;
};

/// The questions and messages the program puts to the user. The window program shows real
/// message boxes and file dialogs; tests script the answers. Every file dialog is asked with
/// its start: the title, the folder it opens in and the name it offers.
class UserDialogs {
  public:
    virtual ~UserDialogs() = default;

    /// An error message with an OK button.
    virtual void ShowError(const QString& message) = 0;
    /// An information message with an OK button.
    virtual void ShowInformation(const QString& message) = 0;
    /// A confirmation with Yes and No; true for Yes.
    virtual bool AskYesNo(const QString& question) = 0;
    /// The scene file to open, or nothing when the user cancels.
    virtual std::optional<QString> ChooseSceneToOpen(const FileDialogStart& start) = 0;
    /// The scene file to save to, or nothing when the user cancels. A name typed without an
    /// extension gets ".kvrn"; an existing file is replaced without a question.
    virtual std::optional<QString> ChooseSceneToSave(const FileDialogStart& start) = 0;
    /// Shows a dialog modally and returns its result code.
    virtual int ExecDialog(QDialog& dialog) = 0;
    /// A whole number from min to max, offered as value; nothing when the user cancels.
    virtual std::optional<int> AskInteger(const QString& prompt, int value, int min, int max) = 0;
    /// The CSV file to export to, or nothing when the user cancels. A name typed without an
    /// extension gets ".csv".
    virtual std::optional<QString> ChooseCsvToSave(const FileDialogStart& start) = 0;
    /// The extended XYZ file to record a trajectory to, or nothing when the user cancels. A name
    /// typed without an extension gets ".xyz".
    virtual std::optional<QString> ChooseTrajectoryFile(const FileDialogStart& start) = 0;
    /// A movie to record: .mp4 or .webm, or nothing when the user cancels. `lossless` is the
    /// kind offered (a movie that keeps every pixel exactly, or the usual kind every player
    /// plays) and becomes the kind chosen.
    virtual std::optional<QString> ChooseVideoFile(const FileDialogStart& start,
                                                   bool& lossless) = 0;
    /// The PNG file to export the view to, or nothing when the user cancels. A name typed
    /// without an extension gets ".png".
    virtual std::optional<QString> ChooseImageFile(const FileDialogStart& start) = 0;
    /// The history file to save the session's history to, or nothing when the user cancels. A
    /// name typed without an extension gets ".kvrh"; an existing file is asked about.
    virtual std::optional<QString> ChooseHistoryToSave(const FileDialogStart& start) = 0;
    /// The history file to open, or nothing when the user cancels.
    virtual std::optional<QString> ChooseHistoryToOpen(const FileDialogStart& start) = 0;
};

/// Message boxes and file dialogs on top of a parent window. When one closes, the window that
/// was active before it is made active again, so its shortcuts work at once.
class QtUserDialogs : public UserDialogs {
  public:
    explicit QtUserDialogs(QWidget* parent) : parent_(parent) {}

    /// The window the dialogs belong to, once it exists.
    void SetParent(QWidget* parent) { parent_ = parent; }

    void ShowError(const QString& message) override;
    void ShowInformation(const QString& message) override;
    bool AskYesNo(const QString& question) override;
    std::optional<QString> ChooseSceneToOpen(const FileDialogStart& start) override;
    std::optional<QString> ChooseSceneToSave(const FileDialogStart& start) override;
    int ExecDialog(QDialog& dialog) override;
    std::optional<int> AskInteger(const QString& prompt, int value, int min, int max) override;
    std::optional<QString> ChooseCsvToSave(const FileDialogStart& start) override;
    std::optional<QString> ChooseTrajectoryFile(const FileDialogStart& start) override;
    std::optional<QString> ChooseVideoFile(const FileDialogStart& start, bool& lossless) override;
    std::optional<QString> ChooseImageFile(const FileDialogStart& start) override;
    std::optional<QString> ChooseHistoryToSave(const FileDialogStart& start) override;
    std::optional<QString> ChooseHistoryToOpen(const FileDialogStart& start) override;

  private:
    QWidget* parent_;
};

}  // namespace kelvarin::ui
