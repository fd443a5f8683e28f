// The Kelvarin window program.

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QIcon>
#include <QLocale>

#include <cstdio>
#include <optional>

#include "storage/start_file.h"
#include "ui/common/user_dialogs.h"
#include "ui/main/main_form.h"
#include "ui/main/session.h"
#include "ui/storage/file_commands.h"

namespace {

// The user's decimal separator, when it is a single character the number text understands.
char UserDecimalSeparator() {
    const QString point = QLocale::system().decimalPoint();
    return point == QStringLiteral(",") ? ',' : '.';
}

void DescribeArguments(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral("Kelvarin, a particle simulator."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("scene"),
                                 QStringLiteral("A scene file (.kvrn) to open."),
                                 QStringLiteral("[scene]"));
}

// --help and --version need no window system, so they are answered before the application
// connects to a display: they work over ssh, in scripts and in packaging checks. Anything else,
// Qt's own options included, is left to the parser that runs with the application.
std::optional<int> AnswerWithoutDisplay(int argc, char** argv) {
    QStringList arguments;
    for (int n = 0; n < argc; ++n) {
        arguments << QString::fromLocal8Bit(argv[n]);
    }
    QCommandLineParser parser;
    DescribeArguments(parser);
    parser.parse(arguments);
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        // Without an application the parser cannot know the program's name.
        QString text = parser.helpText();
        text.replace(QStringLiteral("<executable_name>"), QStringLiteral("kelvarin"));
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::fputs("Kelvarin " KELVARIN_VERSION "\n", stdout);
        return 0;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> exitCode = AnswerWithoutDisplay(argc, argv)) {
        return *exitCode;
    }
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
    DescribeArguments(parser);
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
    // Start-up's messages come before the window exists; later dialogs belong to it.
    dialogs.SetParent(&window);
    window.show();
    if (!scenes.isEmpty()) {
        // The start file keeps the full name, so the scene reopens from any working folder.
        const std::string name = QFileInfo(scenes.constFirst()).absoluteFilePath().toStdString();
        window.Run([&] { window.fileCommands().OpenSceneFile(name); });
    }
    return application.exec();
}
