#pragma once

class QLineEdit;
class QWidget;

namespace kelvarin::ui {

/// Makes a box show its text from the first character whenever the program writes the text and
/// whenever the focus leaves the box for another control, as edit boxes always did: a narrow box
/// shows the leading digits of a number, never a tail such as "718" of 2.718.
void ShowTextFromStart(QLineEdit* box);

/// ShowTextFromStart for every edit box inside `window`.
void ShowTextFromStartInEveryBox(QWidget* window);

}  // namespace kelvarin::ui
