// The Kelvarin window program.

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QIcon>
#include <QLocale>

#include "common/user_dialogs.h"
#include "main/main_form.h"
#include "main/session.h"
#include "storage/file_commands.h"
#include "storage/start_file.h"

namespace {

// The user's decimal separator, when it is a single character the number text understands.
char UserDecimalSeparator() {
    const QString point = QLocale::system().decimalPoint();
    return point == QStringLiteral(",") ? ',' : '.';
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvarin"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kelvarin"));
    QApplication::setApplicationVersion(QStringLiteral(KELVARIN_VERSION));
    // Ties the windows to kelvarin.desktop, whose icon and name the desktop then shows.
    QGuiApplication::setDesktopFileName(QStringLiteral("kelvarin"));
    QIcon icon(QStringLiteral(":/kelvarin/kelvarin.svg"));
    icon.addFile(QStringLiteral(":/kelvarin/kelvarin-128.png"));
    QApplication::setWindowIcon(icon);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Kelvarin, a particle simulator."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("scene"),
                                 QStringLiteral("A scene file (.kvrn) to open."),
                                 QStringLiteral("[scene]"));
    parser.process(application);
    const QStringList scenes = parser.positionalArguments();
    if (scenes.size() > 1) {
        parser.showHelp(2);
    }

    std::string startFilePath;
    try {
        startFilePath = kelvarin::storage::DefaultStartFilePath();
    } catch (const std::exception&) {
        startFilePath.clear();  // no home folder: start-up reports the start file it cannot use
    }
    kelvarin::ui::Session session(startFilePath, UserDecimalSeparator());
    kelvarin::ui::QtUserDialogs dialogs(nullptr);
    kelvarin::ui::MainForm window(session, dialogs);
    window.show();
    if (!scenes.isEmpty()) {
        // The start file keeps the full name, so the scene reopens from any working folder.
        const std::string name = QFileInfo(scenes.constFirst()).absoluteFilePath().toStdString();
        window.Run([&] { window.fileCommands().OpenSceneFile(name); });
    }
    return application.exec();
}
