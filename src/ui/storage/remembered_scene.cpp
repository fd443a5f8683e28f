/*
 * Reports a start file that could not be written without failing the command that wanted it
 * written. With no failure nothing happens; otherwise the session's changes are announced first,
 * and the error is then shown unless the session already holds the same text.
 */
#include "ui/storage/remembered_scene.h"

#include <QString>

#include "ui/common/file_messages.h"
#include "ui/common/user_dialogs.h"
#include "ui/main/session.h"

namespace kelvarin::ui {

void RememberScene(Session& session, UserDialogs& dialogs, const std::string& name) {
    TellIfNotRemembered(session, dialogs, session.RememberLastScene(name));
}

void TellIfNotRemembered(Session& session, UserDialogs& dialogs,
                         const std::optional<FileError>& failure) {
    if (failure) {
        // The window shows what the command did before the message comes over it.
        Session::ScopedChange shown(session);
        shown.End();
        TellStartFileNotWritten(session, dialogs, *failure);
    }
}

void TellStartFileNotWritten(Session& session, UserDialogs& dialogs, const FileError& error) {
    const std::string message =
        std::string(CannotWrite(session.StartFile().path(), error).what()) +
        "\nThe scenes you open and save will not be remembered for the next start.";
    // The whole text is compared, path and reason included, so a failure for another reason is
    // still told.
    if (message == session.StartFileFailureTold()) {
        return;
    }
    session.SetStartFileFailureTold(message);
    dialogs.ShowError(QString::fromStdString(message));
}

}  // namespace kelvarin::ui
