#pragma once

#include "ui/common/user_dialogs.h"

namespace kelvarin::ui {

/// What must wait while a modal window of the program is open: the run, whose steps would
/// otherwise go on inside the window's own event loop. Holds nest; the last release ends them.
class ModalHold {
  public:
    virtual ~ModalHold() = default;
    virtual void HoldForModal() = 0;
    virtual void ReleaseAfterModal() = 0;
};

/// The program's dialogs with the run held while each one is open: every call is passed on
/// unchanged to the dialogs it wraps, inside one hold.
class HoldingDialogs : public UserDialogs {
  public:
    explicit HoldingDialogs(UserDialogs& dialogs) : dialogs_(dialogs) {}

    /// What is held from now on; nothing until it is set.
    void SetHold(ModalHold* hold) { hold_ = hold; }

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
    /// Calls `ask` on the wrapped dialogs with the hold on; the hold ends however `ask` ends.
    template <typename Ask>
    auto Held(Ask&& ask);

    UserDialogs& dialogs_;
    ModalHold* hold_ = nullptr;
};

}  // namespace kelvarin::ui
