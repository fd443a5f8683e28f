/*
 * Implements the ui::UserDialogs interface without opening a window: each question returns at once
 * with the declining answer (false, Rejected or an empty optional), and error text goes into one
 * string that the caller can read afterwards.
 */
#pragma once

// Dialogs that answer nothing and only remember the last error: a benchmark never waits for a
// person.

#include <QDialog>

#include "ui/common/user_dialogs.h"

namespace kelvarin::bench {

class SilentDialogs : public ui::UserDialogs {
  public:
    // Overwrites the previous text, so after two errors only the second can be read.
    void ShowError(const QString& message) override { lastError = message; }
    void ShowInformation(const QString&) override {}
    bool AskYesNo(const QString&) override { return false; }
    std::optional<QString> ChooseSceneToOpen(const ui::FileDialogStart&) override {
        return std::nullopt;
    }
    std::optional<QString> ChooseSceneToSave(const ui::FileDialogStart&) override {
        return std::nullopt;
    }
    // The dialog's own exec() is not called, so no nested event loop starts here.
    int ExecDialog(QDialog&) override { return QDialog::Rejected; }
    std::optional<int> AskInteger(const QString&, int, int, int) override { return std::nullopt; }
    std::optional<QString> ChooseCsvToSave(const ui::FileDialogStart&) override {
        return std::nullopt;
    }
    std::optional<QString> ChooseTrajectoryFile(const ui::FileDialogStart&) override {
        return std::nullopt;
    }
    // The bool passed by reference is left untouched and keeps the caller's value.
    std::optional<QString> ChooseVideoFile(const ui::FileDialogStart&, bool&) override {
        return std::nullopt;
    }
    std::optional<QString> ChooseImageFile(const ui::FileDialogStart&) override {
        return std::nullopt;
    }
    std::optional<QString> ChooseHistoryToSave(const ui::FileDialogStart&) override {
        return std::nullopt;
    }
    std::optional<QString> ChooseHistoryToOpen(const ui::FileDialogStart&) override {
        return std::nullopt;
    }

    // Stays empty until the first ShowError; nothing in this class clears it later.
    QString lastError;
};

}  // namespace kelvarin::bench
