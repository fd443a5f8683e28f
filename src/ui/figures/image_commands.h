#pragma once

namespace kelvarin::ui {

class Session;
class UserDialogs;
class PendingEdits;
class FileCommands;

/// View > Show Images: Spiral shows the built-in figure, Taons returns to the scene named in the
/// start file (or the easy square).
class ImageCommands {
  public:
    /// `commentary` shows the commentary of the scene Taons returns to.
    ImageCommands(Session& session, UserDialogs& dialogs, PendingEdits& edits,
                  FileCommands& commentary)
        : session_(session), dialogs_(dialogs), edits_(edits), commentary_(commentary) {}

    void Spiral1Click();
    void Daons1Click();

  private:
    /// Scene mode with the state in force shown everywhere: view, listing, parameter boxes and
    /// the name.
    void ShowScene();

    Session& session_;
    UserDialogs& dialogs_;
    PendingEdits& edits_;
    FileCommands& commentary_;
};

}  // namespace kelvarin::ui
