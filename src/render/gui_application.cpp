#include <QGuiApplication>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

#include "engine/errors.h"
#include "render/render.h"

namespace kelvarin::render {

namespace {

QtMessageHandler previous_handler = nullptr;

// Pictures are made without a session (no display, often no XDG_RUNTIME_DIR): Qt's debug,
// info and warning notes about that are no news to the user of a runner or a notebook, whose
// standard error would show them as errors. Real errors still pass.
void KeepOnlyErrors(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtCriticalMsg && type != QtFatalMsg) {
        return;
    }
    if (previous_handler != nullptr) {
        previous_handler(type, context, text);
        return;
    }
    std::fprintf(stderr, "%s\n", qUtf8Printable(text));
}

}  // namespace

void EnsureGuiApplication() {
    if (QCoreApplication::instance() != nullptr) {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
            throw KelvarinError(
                "pictures need a QGuiApplication for their text, and this program runs a "
                "QCoreApplication");
        }
        return;
    }
    // No display is needed for pictures; a platform the caller named is theirs to keep.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt keeps the argument count and list for the application's lifetime, which is the
    // program's: the application is never deleted, since tearing Qt down while the program (or
    // the Python interpreter) ends would outlive the objects it needs.
    static int argc = 1;
    static char name[] = "kelvarin";
    static char* argv[] = {name, nullptr};
    previous_handler = qInstallMessageHandler(KeepOnlyErrors);
    new QGuiApplication(argc, argv);
}

}  // namespace kelvarin::render
