#include "ui/common/edit_boxes.h"

#include <QFocusEvent>
#include <QLineEdit>

namespace kelvarin::ui {

namespace {

// Moves the cursor home when the focus goes to another control; switching windows or opening a
// menu leaves it where the user was typing.
class HomeOnLeave : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                static_cast<QLineEdit*>(watched)->setCursorPosition(0);
            }
        }
        return false;
    }
};

}  // namespace

void ShowTextFromStart(QLineEdit* box) {
    box->installEventFilter(new HomeOnLeave(box));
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
