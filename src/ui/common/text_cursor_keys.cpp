/*
 * Gives a text editor the Ctrl and Ctrl+Shift cursor keys ahead of window shortcuts, through an
 * event filter that is a direct child of the editor. Such a key comes first as a ShortcutOverride,
 * which the filter accepts, then as a KeyPress. There the filter moves the cursor by paragraph for
 * Up and Down and leaves Left, Right, Home and End to the editor.
 */
#include "ui/common/text_cursor_keys.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace kelvarin::ui {

void TextCursorKeys::KeepFor(QPlainTextEdit& editor) {
    if (!KeptBy(&editor)) {
        editor.installEventFilter(new TextCursorKeys(&editor));
    }
}

// Only direct children count, so a container with such an editor inside it gives false, as does
// null.
bool TextCursorKeys::KeptBy(const QObject* object) {
    return object != nullptr &&
           object->findChild<TextCursorKeys*>(QString(), Qt::FindDirectChildrenOnly) != nullptr;
}

bool TextCursorKeys::IsCursorKey(const QKeyEvent& key) {
    // Arrows on the numeric pad carry the keypad flag, which would defeat the exact comparisons
    // below.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::ControlModifier &&
        modifiers != (Qt::ControlModifier | Qt::ShiftModifier)) {
        return false;
    }
    switch (key.key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
            return true;
        default:
            return false;
    }
}

bool TextCursorKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (!IsCursorKey(*key)) {
        return false;
    }
    if (event->type() == QEvent::ShortcutOverride) {
        key->accept();  // the key comes to the editor as a key press, not as a shortcut
        return true;
    }
    if (key->key() != Qt::Key_Up && key->key() != Qt::Key_Down) {
        return false;  // the editor's own word and document moves
    }
    // The cast holds because KeepFor installs the filter on a QPlainTextEdit only.
    auto* editor = static_cast<QPlainTextEdit*>(watched);
    QTextCursor cursor = editor->textCursor();
    const QTextCursor::MoveMode mode = key->modifiers().testFlag(Qt::ShiftModifier)
                                           ? QTextCursor::KeepAnchor
                                           : QTextCursor::MoveAnchor;
    if (key->key() == Qt::Key_Up) {
        // To the start of this paragraph, or of the one before when already there.
        if (cursor.atBlockStart()) {
            cursor.movePosition(QTextCursor::PreviousBlock, mode);
        } else {
            cursor.movePosition(QTextCursor::StartOfBlock, mode);
        }
    } else if (!cursor.movePosition(QTextCursor::NextBlock, mode)) {
        cursor.movePosition(QTextCursor::EndOfBlock, mode);  // the last paragraph: to its end
    }
    // textCursor() gave a copy, so the move shows only once it is set back.
    editor->setTextCursor(cursor);
    return true;
}

}  // namespace kelvarin::ui
