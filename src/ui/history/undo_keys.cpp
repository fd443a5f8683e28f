/*
 * Leaves the undo and redo keys to the window's shortcuts while a line edit's text is unmodified,
 * by filtering the event with which Qt offers a key to the focused widget first.
 */
#include "ui/history/undo_keys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace kelvarin::ui {

namespace {

class UndoKeyPassing : public QObject {
  public:
    explicit UndoKeyPassing(QLineEdit& box) : QObject(&box), box_(box) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &box_ && event->type() == QEvent::ShortcutOverride && !box_.isModified()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
                // Not taken by the box: the key goes on to the window's shortcut.
                event->ignore();
                // Stops the box from seeing the event; it would accept it and keep the key.
                return true;
            }
        }
        return false;
    }

  private:
    QLineEdit& box_;
};

}  // namespace

void PassUndoKeysWhenNotTyping(QLineEdit& box) {
    box.installEventFilter(new UndoKeyPassing(box));
}

}  // namespace kelvarin::ui
