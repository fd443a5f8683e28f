#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

#include "ui/common/user_dialogs.h"

namespace kelvarin::ui {

namespace {

const QString SceneFilter = QStringLiteral("Taons files (*.kvrn)");

// The file dialog both commands share: one filter, the default suffix, no overwrite question.
std::optional<QString> RunSceneDialog(QWidget* parent, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    dialog.setNameFilter(SceneFilter);
    dialog.setDefaultSuffix(QStringLiteral("kvrn"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

// A save dialog for the export commands: one filter, the default suffix, and the usual question
// before an existing file is replaced.
std::optional<QString> RunExportDialog(QWidget* parent, const QString& filter,
                                       const QString& suffix) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

}  // namespace

void QtUserDialogs::ShowError(const QString& message) {
    QMessageBox::critical(parent_, QApplication::applicationName(), message);
}

void QtUserDialogs::ShowInformation(const QString& message) {
    QMessageBox::information(parent_, QApplication::applicationName(), message);
}

bool QtUserDialogs::AskYesNo(const QString& question) {
    return QMessageBox::question(parent_, QApplication::applicationName(), question,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

std::optional<QString> QtUserDialogs::ChooseSceneToOpen() {
    return RunSceneDialog(parent_, QFileDialog::AcceptOpen);
}

std::optional<QString> QtUserDialogs::ChooseSceneToSave() {
    return RunSceneDialog(parent_, QFileDialog::AcceptSave);
}

int QtUserDialogs::ExecDialog(QDialog& dialog) {
    return dialog.exec();
}

std::optional<int> QtUserDialogs::AskInteger(const QString& prompt, int value, int min, int max) {
    bool accepted = false;
    const int answer = QInputDialog::getInt(parent_, QApplication::applicationName(), prompt, value,
                                            min, max, 1, &accepted);
    if (!accepted) {
        return std::nullopt;
    }
    return answer;
}

std::optional<QString> QtUserDialogs::ChooseCsvToSave() {
    QFileDialog dialog(parent_);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("CSV files (*.csv)"));
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> QtUserDialogs::ChooseTrajectoryFile() {
    return RunExportDialog(parent_, QStringLiteral("Extended XYZ files (*.xyz)"),
                           QStringLiteral("xyz"));
}

std::optional<QString> QtUserDialogs::ChooseVideoFile() {
    return RunExportDialog(parent_, QStringLiteral("Movies (*.mp4 *.webm)"), QStringLiteral("mp4"));
}

std::optional<QString> QtUserDialogs::ChooseImageFile() {
    return RunExportDialog(parent_, QStringLiteral("PNG images (*.png)"), QStringLiteral("png"));
}

}  // namespace kelvarin::ui
