#pragma once

#include <Qt>

#include "engine/errors.h"

class QLineEdit;
class QWidget;

namespace kelvarin::ui {

/// Whether the focus left for another control or came from one, rather than for a moment to a
/// menu or another window, after which the user goes on typing where they were.
bool MovesBetweenControls(Qt::FocusReason reason);

/// Makes a box show its text from the first character whenever the program writes the text,
/// whenever the focus leaves the box for another control, as edit boxes always did, and when the
/// focus comes in by Tab, Shift+Tab or a shortcut (the whole text selected, the cursor home): a
/// narrow box shows the leading digits of a number, never a tail such as "718" of 2.718. A menu
/// or another window taking the focus for a while leaves the cursor where the user was typing.
void ShowTextFromStart(QLineEdit* box);

/// ShowTextFromStart for every edit box inside `window`.
void ShowTextFromStartInEveryBox(QWidget* window);

/// Gives the focus back to a box whose text did not convert, with the text selected, so the user
/// sees which box to correct.
void ReturnFocusTo(QLineEdit* box);

/// A box's text that does not convert, with the box, so the focus can return to it after the
/// message.
class BoxConversionError : public ConversionError {
  public:
    BoxConversionError(const ConversionError& error, QLineEdit* box)
        : ConversionError(error), box_(box) {}

    QLineEdit* Box() const { return box_; }

  private:
    QLineEdit* box_;
};

}  // namespace kelvarin::ui
