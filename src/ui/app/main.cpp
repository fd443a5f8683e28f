// The Kelvarin window program.

#include <QApplication>
#include <QLocale>

#include "common/user_dialogs.h"
#include "main/main_form.h"
#include "main/session.h"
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
    return application.exec();
}
