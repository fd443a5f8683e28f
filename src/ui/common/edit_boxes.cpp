#include "ui/common/edit_boxes.h"

#include <QFocusEvent>
#include <QLineEdit>

namespace kelvarin::ui {

namespace {

// Keeps a box's text in sight from its start while the focus comes and goes: the cursor goes home
// when the focus leaves for another control, and the focus coming in by Tab, Shift+Tab or a
// shortcut selects the whole text, as it always did, but from the end back to the start, so the
// cursor stays home and a narrow box shows 2.7 of 2.718, not 718. Typing replaces the text, as
// after any select-all; a click puts the cursor where the user clicked.
class TextFromStart : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = static_cast<QLineEdit*>(watched);
        if (event->type() == QEvent::FocusOut) {
            if (MovesBetweenControls(static_cast<QFocusEvent*>(event)->reason())) {
                box->setCursorPosition(0);
            }
        } else if (event->type() == QEvent::FocusIn) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // The box selects everything itself unless a selection is there already.
            if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                 reason == Qt::ShortcutFocusReason) &&
                !box->hasSelectedText()) {
                const int length = static_cast<int>(box->text().size());
                box->setSelection(length, -length);
            }
        }
        return false;
    }
};

}  // namespace

bool MovesBetweenControls(Qt::FocusReason reason) {
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
           reason != Qt::MenuBarFocusReason;
}

void ShowTextFromStart(QLineEdit* box) {
    box->installEventFilter(new TextFromStart(box));
    // Writing a text clears the modified flag before the change is announced; typing sets it.
    QObject::connect(box, &QLineEdit::textChanged, box, [box] {
        if (!box->isModified()) {
            box->setCursorPosition(0);
        }
    });
    box->setCursorPosition(0);
}

void ShowTextFromStartInEveryBox(QWidget* window) {
    for (QLineEdit* box : window->findChildren<QLineEdit*>()) {
        ShowTextFromStart(box);
    }
}

void ReturnFocusTo(QLineEdit* box) {
    box->setFocus(Qt::OtherFocusReason);
    // Selected from the end back to the start, so the cursor stays home and the box shows the
    // text's beginning.
    const int length = static_cast<int>(box->text().size());
    box->setSelection(length, -length);
}

}  // namespace kelvarin::ui
