#include <QGuiApplication>
#include <cstdlib>

#include "engine/errors.h"
#include "render/render.h"

namespace kelvarin::render {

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
    new QGuiApplication(argc, argv);
}

}  // namespace kelvarin::render
