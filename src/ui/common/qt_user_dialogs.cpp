/*
 * Shows the Qt windows behind the UserDialogs interface: message boxes, an integer prompt and file
 * dialogs. The file choosers set up a QFileDialog, let Begin fill in title, folder and name, and
 * end in Chosen, which runs the dialog and turns a cancel into nullopt. Each modal call stands
 * behind a GiveBackActivation, which must be built before the window opens, because it notes the
 * active window at that moment.
 */
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>

#include "ui/common/user_dialogs.h"

namespace kelvarin::ui {

namespace {

const QString SceneFilter = QStringLiteral("Taons files (*.kvrn)");
// Used for saving and for opening, so that saved histories are listed again; the pattern has to
// agree with the kvrh suffix ChooseHistoryToSave sets.
const QString HistoryFilter = QStringLiteral("Kelvarin histories (*.kvrh)");

// Gives the keyboard back to the window that had it once a modal window has closed. Without a
// window manager nothing else does, and some managers activate no window at all: the main
// window's shortcuts would then wait for a click into it.
class GiveBackActivation {
  public:
    explicit GiveBackActivation(QWidget* fallback) {
        // With no active window the fallback's top-level window stands in; without a fallback
        // either, as before a parent is set, window_ stays null and the destructor does nothing.
        QWidget* active = QApplication::activeWindow();
        window_ = active != nullptr ? active : (fallback != nullptr ? fallback->window() : nullptr);
    }
    GiveBackActivation(const GiveBackActivation&) = delete;
    GiveBackActivation& operator=(const GiveBackActivation&) = delete;
    ~GiveBackActivation() {
        if (window_ && window_->isVisible()) {
            window_->activateWindow();
        }
    }

  private:
    // Turns null by itself if the window is destroyed while the modal one is open, so the
    // destructor does not touch a deleted widget.
    QPointer<QWidget> window_;
};

// Title, first folder and offered name.
void Begin(QFileDialog& dialog, const FileDialogStart& start) {
    // An empty field leaves the dialog's own default in place.
    if (!start.title.isEmpty()) {
        dialog.setWindowTitle(start.title);
    }
    if (!start.folder.isEmpty()) {
        dialog.setDirectory(start.folder);
    }
    // Comes after the folder, so that a bare name is offered inside that folder.
    if (!start.name.isEmpty()) {
        dialog.selectFile(start.name);
    }
}

// Runs a prepared dialog. The caller owns it and can still query it afterwards, as ChooseVideoFile
// does for the filter. The file modes used here allow one file, so the first entry is the whole
// answer.
std::optional<QString> Chosen(QFileDialog& dialog, QWidget* parent) {
    const GiveBackActivation giveBack(parent);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

// The file dialog both scene commands share: one filter, the default suffix, no overwrite
// question.
std::optional<QString> RunSceneDialog(QWidget* parent, QFileDialog::AcceptMode mode,
                                      const FileDialogStart& start) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    dialog.setNameFilter(SceneFilter);
    // Completes a name typed without an extension: orbit comes back as orbit.kvrn.
    dialog.setDefaultSuffix(QStringLiteral("kvrn"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // Opening needs a file that exists, while saving must also accept a new name.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    Begin(dialog, start);
    return Chosen(dialog, parent);
}

// A save dialog for the export commands: one filter, the default suffix, and the usual question
// before an existing file is replaced.
std::optional<QString> RunExportDialog(QWidget* parent, const QString& filter,
                                       const QString& suffix, const FileDialogStart& start) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    Begin(dialog, start);
    return Chosen(dialog, parent);
}

}  // namespace

void QtUserDialogs::ShowError(const QString& message) {
    const GiveBackActivation giveBack(parent_);
    QMessageBox::critical(parent_, QApplication::applicationName(), message);
}

void QtUserDialogs::ShowInformation(const QString& message) {
    const GiveBackActivation giveBack(parent_);
    QMessageBox::information(parent_, QApplication::applicationName(), message);
}

bool QtUserDialogs::AskYesNo(const QString& question) {
    const GiveBackActivation giveBack(parent_);
    // Only Yes gives true, so closing the box without an answer counts as no.
    return QMessageBox::question(parent_, QApplication::applicationName(), question,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

std::optional<QString> QtUserDialogs::ChooseSceneToOpen(const FileDialogStart& start) {
    return RunSceneDialog(parent_, QFileDialog::AcceptOpen, start);
}

std::optional<QString> QtUserDialogs::ChooseSceneToSave(const FileDialogStart& start) {
    return RunSceneDialog(parent_, QFileDialog::AcceptSave, start);
}

int QtUserDialogs::ExecDialog(QDialog& dialog) {
    const GiveBackActivation giveBack(parent_);
    // The result code goes back as it is; the dialog stays the caller's, who can read its contents
    // afterwards.
    return dialog.exec();
}

std::optional<int> QtUserDialogs::AskInteger(const QString& prompt, int value, int min, int max) {
    const GiveBackActivation giveBack(parent_);
    bool accepted = false;
    const int answer = QInputDialog::getInt(parent_, QApplication::applicationName(), prompt, value,
                                            min, max, 1, &accepted);
    // getInt returns a number after a cancel too, so only `accepted` tells a confirmed value from
    // a dismissed prompt.
    if (!accepted) {
        return std::nullopt;
    }
    return answer;
}

std::optional<QString> QtUserDialogs::ChooseCsvToSave(const FileDialogStart& start) {
    return RunExportDialog(parent_, QStringLiteral("CSV files (*.csv)"), QStringLiteral("csv"),
                           start);
}

std::optional<QString> QtUserDialogs::ChooseTrajectoryFile(const FileDialogStart& start) {
    return RunExportDialog(parent_, QStringLiteral("Extended XYZ files (*.xyz)"),
                           QStringLiteral("xyz"), start);
}

std::optional<QString> QtUserDialogs::ChooseVideoFile(const FileDialogStart& start,
                                                      bool& lossless) {
    // One filter per kind, so the kind is chosen where the file is: the usual movies first,
    // which every player plays, then the exact ones. The name's extension decides the format.
    struct Filter {
        QString text;
        QString suffix;
        bool lossless;
    };
    // The index below counts on this order: MP4 before WebM, and within each pair the lossless
    // entry second. The texts must differ, because the chosen filter is found again by its text.
    const Filter filters[] = {
        {QStringLiteral("MP4 movie (*.mp4)"), QStringLiteral("mp4"), false},
        {QStringLiteral("MP4 movie, lossless (*.mp4)"), QStringLiteral("mp4"), true},
        {QStringLiteral("WebM movie (*.webm)"), QStringLiteral("webm"), false},
        {QStringLiteral("WebM movie, lossless (*.webm)"), QStringLiteral("webm"), true},
    };
    QFileDialog dialog(parent_);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList texts;
    for (const Filter& filter : filters) {
        texts << filter.text;
    }
    dialog.setNameFilters(texts);
    const bool offeredWebm = start.name.endsWith(QStringLiteral(".webm"), Qt::CaseInsensitive);
    // An offered run.webm with `lossless` set gives 2 + 1 = 3, the lossless WebM entry; an empty
    // name without it gives 0, the usual MP4.
    const Filter& offered = filters[(offeredWebm ? 2 : 0) + (lossless ? 1 : 0)];
    dialog.selectNameFilter(offered.text);
    dialog.setDefaultSuffix(offered.suffix);
    // Keeps the suffix in step with the filter. Otherwise a bare name typed after switching from
    // MP4 to WebM would still get .mp4. The table is declared before the dialog and so outlives
    // this connection.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& text) {
        for (const Filter& filter : filters) {
            if (filter.text == text) {
                dialog.setDefaultSuffix(filter.suffix);
            }
        }
    });
    Begin(dialog, start);
    const std::optional<QString> chosen = Chosen(dialog, parent_);
    // `lossless` changes only when a file was chosen; a cancel leaves the caller's value. The
    // filter's kind is not handed back: clip.webm typed under the lossless MP4 filter returns that
    // name with `lossless` true.
    if (chosen) {
        for (const Filter& filter : filters) {
            if (filter.text == dialog.selectedNameFilter()) {
                lossless = filter.lossless;
            }
        }
    }
    return chosen;
}

std::optional<QString> QtUserDialogs::ChooseImageFile(const FileDialogStart& start) {
    return RunExportDialog(parent_, QStringLiteral("PNG images (*.png)"), QStringLiteral("png"),
                           start);
}

std::optional<QString> QtUserDialogs::ChooseHistoryToSave(const FileDialogStart& start) {
    return RunExportDialog(parent_, HistoryFilter, QStringLiteral("kvrh"), start);
}

std::optional<QString> QtUserDialogs::ChooseHistoryToOpen(const FileDialogStart& start) {
    QFileDialog dialog(parent_);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A history to read must already exist, so a new name is not accepted, unlike in
    // RunExportDialog.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(HistoryFilter);
    Begin(dialog, start);
    return Chosen(dialog, parent_);
}

}  // namespace kelvarin::ui
