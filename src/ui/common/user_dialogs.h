#pragma once

#include <QString>
#include <optional>

class QDialog;
class QWidget;

namespace kelvarin::ui {

/// The questions and messages the program puts to the user. The window program shows real
/// message boxes and file dialogs; tests script the answers.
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
    virtual std::optional<QString> ChooseSceneToOpen() = 0;
    /// The scene file to save to, or nothing when the user cancels. A name typed without an
    /// extension gets ".kvrn"; an existing file is replaced without a question.
    virtual std::optional<QString> ChooseSceneToSave() = 0;
    /// Shows a dialog modally and returns its result code.
    virtual int ExecDialog(QDialog& dialog) = 0;
    /// A whole number from min to max, offered as value; nothing when the user cancels.
    virtual std::optional<int> AskInteger(const QString& prompt, int value, int min, int max) = 0;
    /// The CSV file to export to, or nothing when the user cancels. A name typed without an
    /// extension gets ".csv".
    virtual std::optional<QString> ChooseCsvToSave() = 0;
    /// The extended XYZ file to record a trajectory to, or nothing when the user cancels. A name
    /// typed without an extension gets ".xyz".
    virtual std::optional<QString> ChooseTrajectoryFile() = 0;
    /// A movie to record: .mp4 or .webm.
    virtual std::optional<QString> ChooseVideoFile() = 0;
    /// The PNG file to export the view to, or nothing when the user cancels. A name typed
    /// without an extension gets ".png".
    virtual std::optional<QString> ChooseImageFile() = 0;
};

/// Message boxes and file dialogs on top of a parent window.
class QtUserDialogs : public UserDialogs {
  public:
    explicit QtUserDialogs(QWidget* parent) : parent_(parent) {}

    void ShowError(const QString& message) override;
    void ShowInformation(const QString& message) override;
    bool AskYesNo(const QString& question) override;
    std::optional<QString> ChooseSceneToOpen() override;
    std::optional<QString> ChooseSceneToSave() override;
    int ExecDialog(QDialog& dialog) override;
    std::optional<int> AskInteger(const QString& prompt, int value, int min, int max) override;
    std::optional<QString> ChooseCsvToSave() override;
    std::optional<QString> ChooseTrajectoryFile() override;
    std::optional<QString> ChooseVideoFile() override;
    std::optional<QString> ChooseImageFile() override;

  private:
    QWidget* parent_;
};

}  // namespace kelvarin::ui
