#pragma once

namespace kelvarin::ui {

class MainForm;

/// View > Show Images: Spiral shows the built-in figure, Taons returns to the scene named in the
/// start file (or the easy square).
class ImageCommands {
  public:
    explicit ImageCommands(MainForm& form) : form_(form) {}

    void Spiral1Click();
    void Daons1Click();

  private:
    /// Scene mode with the state in force shown everywhere: view, listing and parameter boxes.
    void ShowScene();

    MainForm& form_;
};

}  // namespace kelvarin::ui
