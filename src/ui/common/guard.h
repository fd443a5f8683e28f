#pragma once

#include <QString>
#include <exception>
#include <utility>

#include "ui/common/user_dialogs.h"
#include "ui/main/session.h"

namespace kelvarin::ui {

/// Runs one window handler. A failure ends the handler at the failing step and its message is
/// shown in a message box; no exception ever reaches Qt's event loop.
template <typename Handler>
void Guarded(UserDialogs& dialogs, Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        dialogs.ShowError(QString::fromUtf8(error.what()));
    } catch (...) {
        dialogs.ShowError(QStringLiteral("Unexpected error"));
    }
}

/// Runs one window handler as one command of the session: what it changes is announced once,
/// when it ends, also when it fails (before the message is shown).
template <typename Handler>
void Guarded(UserDialogs& dialogs, Session& session, Handler&& handler) {
    Guarded(dialogs, [&] {
        Session::ScopedChange change(session);
        std::forward<Handler>(handler)();
        change.End();
    });
}

}  // namespace kelvarin::ui
