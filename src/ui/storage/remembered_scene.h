#pragma once

#include <optional>
#include <string>

#include "engine/errors.h"

namespace kelvarin::ui {

class Session;
class UserDialogs;

/// Makes `name`, the scene file just opened or written, the scene the start file remembers. A
/// start file that cannot be written blocks nothing: the command has done its work, which the
/// window shows first, and the user is told why the scene will not be remembered.
void RememberScene(Session& session, UserDialogs& dialogs, const std::string& name);

/// The same for a start file already asked to keep the scene: `failure` is what that said.
void TellIfNotRemembered(Session& session, UserDialogs& dialogs,
                         const std::optional<FileError>& failure);

/// Tells the user that the start file cannot be written, naming it and the reason. Each failure
/// is told once: the same one again says nothing until a write of the start file has succeeded.
void TellStartFileNotWritten(Session& session, UserDialogs& dialogs, const FileError& error);

}  // namespace kelvarin::ui
