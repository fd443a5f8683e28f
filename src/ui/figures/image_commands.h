#pragma once

namespace kelvarin::ui {

class Session;
class UserDialogs;
class PendingEdits;

/// View > Show Images: Spiral shows the built-in figure, Taons returns to the scene named in the
/// start file (or the easy square).
class ImageCommands {
  public:
    ImageCommands(Session& session, UserDialogs& dialogs, PendingEdits& edits)
        : session_(session), dialogs_(dialogs), edits_(edits) {}

    void Spiral1Click();
    void Daons1Click();

  private:
    /// Scene mode with the state in force shown everywhere: view, listing, parameter boxes and
    /// the name.
    void ShowScene();

    Session& session_;
    UserDialogs& dialogs_;
    PendingEdits& edits_;
};

}  // namespace kelvarin::ui
