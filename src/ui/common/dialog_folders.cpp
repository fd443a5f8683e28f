#include "ui/common/dialog_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "ui/main/session.h"

namespace kelvarin::ui {

namespace {

// The scene file behind what is shown: the open scene's, else the one the start file names (the
// figure or the easy square shown in its place). Empty when there is none.
QString SceneFile(const Session& session) {
    if (session.SceneHasFile() && !session.SceneFileName().empty()) {
        return QString::fromStdString(session.SceneFileName());
    }
    return QString::fromStdString(session.LastFileName());
}

// The folder of the scene file when it still exists.
QString SceneFolder(const Session& session) {
    const QString file = SceneFile(session);
    if (file.isEmpty()) {
        return {};
    }
    const QFileInfo info(file);
    return info.absoluteDir().exists() ? info.absolutePath() : QString();
}

}  // namespace

QString DialogFolders::ExamplesFolder() {
    const QString programFolder = QCoreApplication::applicationDirPath();
    // Beside the program (build folder), one level up (test programs), installed data folder.
    const QString candidates[] = {
        programFolder + QStringLiteral("/examples"),
        programFolder + QStringLiteral("/../examples"),
        programFolder + QStringLiteral("/../share/kelvarin/examples"),
    };
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isDir()) {
            return QDir::cleanPath(candidate);
        }
    }
    return {};
}

FileDialogStart DialogFolders::OpenScene(const Session& session) {
    QString folder = SceneFolder(session);
    if (folder.isEmpty()) {
        folder = ExamplesFolder();
    }
    return {QStringLiteral("Open"), folder, {}};
}

FileDialogStart DialogFolders::SaveScene(const Session& session) {
    QString name;
    if (session.SceneHasFile()) {
        name = QFileInfo(QString::fromStdString(session.SceneFileName())).fileName();
    }
    return {QStringLiteral("Save As"), SceneFolder(session), name};
}

FileDialogStart DialogFolders::Export(const QString& title, const Session& session,
                                      const QString& suffix) const {
    QString folder = lastFolder_;
    if (folder.isEmpty() || !QDir(folder).exists()) {
        folder = SceneFolder(session);
    }
    QString name;
    if (session.SceneHasFile() && !session.ImageMode()) {
        name = QFileInfo(QString::fromStdString(session.SceneFileName())).completeBaseName() +
               QLatin1Char('.') + suffix;
    }
    return {title, folder, name};
}

void DialogFolders::Used(const QString& file) {
    lastFolder_ = QFileInfo(file).absolutePath();
}

}  // namespace kelvarin::ui
