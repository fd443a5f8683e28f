#pragma once

// User dialogs for window tests: answers are scripted in advance and every message is recorded,
// so no real modal window ever opens.

#include <QDialog>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "ui/common/user_dialogs.h"

namespace kelvarin::testing {

class ScriptedDialogs : public ui::UserDialogs {
  public:
    QStringList errors;
    QStringList informations;
    QStringList questions;
    /// Answers for AskYesNo, in order; an unscripted question is answered No and counted.
    std::deque<bool> yesNoAnswers;
    /// Answers for the open and save dialogs; nothing means the user cancels.
    std::deque<std::optional<QString>> openAnswers;
    std::deque<std::optional<QString>> saveAnswers;
    int openDialogsShown = 0;
    int saveDialogsShown = 0;
    /// Runs while a modal dialog is "open"; its return value is the dialog's result.
    std::function<int(QDialog&)> onModal;
    QStringList modalDialogsShown;
    /// Answers for AskInteger, in order; nothing (or none scripted) means the user cancels.
    std::deque<std::optional<int>> integerAnswers;
    QStringList integerPrompts;
    /// Answers for the CSV save dialog; nothing means the user cancels.
    std::deque<std::optional<QString>> csvAnswers;
    int csvDialogsShown = 0;
    /// Answers for the trajectory and image save dialogs; nothing means the user cancels.
    std::deque<std::optional<QString>> trajectoryAnswers;
    std::deque<std::optional<QString>> videoAnswers;
    /// Whether each chosen movie is to be lossless, in order; none scripted keeps the kind
    /// offered. The kinds offered, one per video dialog.
    std::deque<bool> videoLosslessAnswers;
    std::vector<bool> videoLosslessOffered;
    std::deque<std::optional<QString>> imageAnswers;
    /// Answers for the history save and open dialogs; nothing means the user cancels.
    std::deque<std::optional<QString>> historySaveAnswers;
    std::deque<std::optional<QString>> historyOpenAnswers;
    /// Every file dialog asked for, in order: which one ("open", "save", "csv", "trajectory",
    /// "video", "image") and how it was to start.
    struct FileDialogShown {
        QString kind;
        ui::FileDialogStart start;
    };
    std::vector<FileDialogShown> fileDialogs;

    void ShowError(const QString& message) override { errors << message; }
    void ShowInformation(const QString& message) override { informations << message; }
    bool AskYesNo(const QString& question) override {
        questions << question;
        if (yesNoAnswers.empty()) {
            return false;
        }
        const bool answer = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return answer;
    }
    std::optional<QString> ChooseSceneToOpen(const ui::FileDialogStart& start) override {
        fileDialogs.push_back({QStringLiteral("open"), start});
        ++openDialogsShown;
        return Next(openAnswers);
    }
    std::optional<QString> ChooseSceneToSave(const ui::FileDialogStart& start) override {
        fileDialogs.push_back({QStringLiteral("save"), start});
        ++saveDialogsShown;
        return Next(saveAnswers);
    }
    int ExecDialog(QDialog& dialog) override {
        modalDialogsShown << dialog.objectName();
        return onModal ? onModal(dialog) : QDialog::Rejected;
    }
    std::optional<int> AskInteger(const QString& prompt, int, int, int) override {
        integerPrompts << prompt;
        std::optional<int> answer;
        if (!integerAnswers.empty()) {
            answer = integerAnswers.front();
            integerAnswers.pop_front();
        }
        return answer;
    }
    std::optional<QString> ChooseCsvToSave(const ui::FileDialogStart& start) override {
        fileDialogs.push_back({QStringLiteral("csv"), start});
        ++csvDialogsShown;
        return Next(csvAnswers);
    }
    std::optional<QString> ChooseTrajectoryFile(const ui::FileDialogStart& start) override {
        fileDialogs.push_back({QStringLiteral("trajectory"), start});
        return Next(trajectoryAnswers);
    }
    std::optional<QString> ChooseVideoFile(const ui::FileDialogStart& start,
                                           bool& lossless) override {
        fileDialogs.push_back({QStringLiteral("video"), start});
        videoLosslessOffered.push_back(lossless);
        std::optional<QString> answer = Next(videoAnswers);
        if (answer && !videoLosslessAnswers.empty()) {
            lossless = videoLosslessAnswers.front();
            videoLosslessAnswers.pop_front();
        }
        return answer;
    }
    std::optional<QString> ChooseImageFile(const ui::FileDialogStart& start) override {
        fileDialogs.push_back({QStringLiteral("image"), start});
        return Next(imageAnswers);
    }
    std::optional<QString> ChooseHistoryToSave(const ui::FileDialogStart& start) override {
        fileDialogs.push_back({QStringLiteral("history save"), start});
        return Next(historySaveAnswers);
    }
    std::optional<QString> ChooseHistoryToOpen(const ui::FileDialogStart& start) override {
        fileDialogs.push_back({QStringLiteral("history open"), start});
        return Next(historyOpenAnswers);
    }

  private:
    static std::optional<QString> Next(std::deque<std::optional<QString>>& answers) {
        std::optional<QString> answer;
        if (!answers.empty()) {
            answer.swap(answers.front());
            answers.pop_front();
        }
        return answer;
    }
};

}  // namespace kelvarin::testing
