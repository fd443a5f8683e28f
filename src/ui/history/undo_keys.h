#pragma once

class QLineEdit;

namespace kelvarin::ui {

/// Lets Ctrl+Z and Ctrl+Y reach the window's Undo and Redo from a number box that holds no
/// typing of its own (the usual place of the focus once a value is committed); while the user
/// types, the box undoes the typing as any text box does.
void PassUndoKeysWhenNotTyping(QLineEdit& box);

}  // namespace kelvarin::ui
