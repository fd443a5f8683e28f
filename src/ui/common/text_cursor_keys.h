#pragma once

#include <QObject>

class QKeyEvent;
class QPlainTextEdit;

namespace kelvarin::ui {

/// Keeps a text editor's cursor keys with Ctrl (word, paragraph and document moves, with Shift
/// extending the selection) for the editor while it has the focus, so that window shortcuts on
/// the same keys do not take them. Ctrl+Up and Ctrl+Down move to the start of the paragraph
/// before and after, as in a word processor.
class TextCursorKeys : public QObject {
    Q_OBJECT

  public:
    /// Installs the keys on `editor`; the editor owns them.
    static void KeepFor(QPlainTextEdit& editor);
    /// Whether `object` keeps its cursor keys this way.
    static bool KeptBy(const QObject* object);
    /// Ctrl or Ctrl+Shift with an arrow, Home or End.
    static bool IsCursorKey(const QKeyEvent& key);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    using QObject::QObject;
};

}  // namespace kelvarin::ui
