/*
 * Wraps another set of dialogs so that the run stands still while a modal window is open. Each
 * override hands Held a small lambda; Held sets up a HoldScope, calls the wrapped dialogs and
 * returns their answer, and the end of the scope releases the hold. A dialog method added here has
 * to go through Held too, or the run would go on behind its window.
 */
#include "ui/common/holding_dialogs.h"

namespace kelvarin::ui {

namespace {

// Pairs one HoldForModal with one ReleaseAfterModal, also when the dialog throws. With a null hold
// both ends do nothing.
class HoldScope {
  public:
    explicit HoldScope(ModalHold* hold) : hold_(hold) {
        if (hold_ != nullptr) {
            hold_->HoldForModal();
        }
    }
    ~HoldScope() {
        if (hold_ != nullptr) {
            hold_->ReleaseAfterModal();
        }
    }
    // A copy would release a second time for a single hold.
    HoldScope(const HoldScope&) = delete;
    HoldScope& operator=(const HoldScope&) = delete;

  private:
    ModalHold* hold_;
};

}  // namespace

// The return type is deduced from the body, so this definition must stand above the overrides that
// call it.
template <typename Ask>
auto HoldingDialogs::Held(Ask&& ask) {
    // The scope copies the pointer, so a SetHold while the dialog is open cannot send the release
    // to another object.
    const HoldScope scope(hold_);
    return ask(dialogs_);
}

void HoldingDialogs::ShowError(const QString& message) {
    Held([&](UserDialogs& d) { d.ShowError(message); });
}

void HoldingDialogs::ShowInformation(const QString& message) {
    Held([&](UserDialogs& d) { d.ShowInformation(message); });
}

bool HoldingDialogs::AskYesNo(const QString& question) {
    return Held([&](UserDialogs& d) { return d.AskYesNo(question); });
}

std::optional<QString> HoldingDialogs::ChooseSceneToOpen(const FileDialogStart& start) {
    return Held([&](UserDialogs& d) { return d.ChooseSceneToOpen(start); });
}

std::optional<QString> HoldingDialogs::ChooseSceneToSave(const FileDialogStart& start) {
    return Held([&](UserDialogs& d) { return d.ChooseSceneToSave(start); });
}

int HoldingDialogs::ExecDialog(QDialog& dialog) {
    return Held([&](UserDialogs& d) { return d.ExecDialog(dialog); });
}

std::optional<int> HoldingDialogs::AskInteger(const QString& prompt, int value, int min, int max) {
    return Held([&](UserDialogs& d) { return d.AskInteger(prompt, value, min, max); });
}

std::optional<QString> HoldingDialogs::ChooseCsvToSave(const FileDialogStart& start) {
    return Held([&](UserDialogs& d) { return d.ChooseCsvToSave(start); });
}

std::optional<QString> HoldingDialogs::ChooseTrajectoryFile(const FileDialogStart& start) {
    return Held([&](UserDialogs& d) { return d.ChooseTrajectoryFile(start); });
}

std::optional<QString> HoldingDialogs::ChooseVideoFile(const FileDialogStart& start,
                                                       bool& lossless) {
    // The reference is passed through, so what the wrapped dialog writes to `lossless` reaches the
    // caller.
    return Held([&](UserDialogs& d) { return d.ChooseVideoFile(start, lossless); });
}

std::optional<QString> HoldingDialogs::ChooseImageFile(const FileDialogStart& start) {
    return Held([&](UserDialogs& d) { return d.ChooseImageFile(start); });
}

std::optional<QString> HoldingDialogs::ChooseHistoryToSave(const FileDialogStart& start) {
    return Held([&](UserDialogs& d) { return d.ChooseHistoryToSave(start); });
}

std::optional<QString> HoldingDialogs::ChooseHistoryToOpen(const FileDialogStart& start) {
    return Held([&](UserDialogs& d) { return d.ChooseHistoryToOpen(start); });
}

}  // namespace kelvarin::ui
