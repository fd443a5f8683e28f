#pragma once

namespace kelvarin::ui {

/// Whatever the user is typing into a box whose value a command needs: the commands commit it
/// first, so that they use the value on the screen.
class PendingEdits {
  public:
    virtual ~PendingEdits() = default;

    /// Takes every edited box over into the session; throws the conversion error of a box whose
    /// text is not a number.
    virtual void CommitEdits() = 0;
};

}  // namespace kelvarin::ui
