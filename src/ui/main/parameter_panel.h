#pragma once

#include <QObject>
#include <QString>
#include <array>

#include "ui/common/pending_edits.h"

class QKeyEvent;
class QLineEdit;
class QWidget;

namespace kelvarin::ui {

class Session;
class UserDialogs;

/// The 19 number boxes of DT and the group parameters: the key filter while typing, the commit
/// when a box loses the focus, and showing the parameters in force.
class ParameterPanel : public QObject, public PendingEdits {
    Q_OBJECT

  public:
    ParameterPanel(const std::array<QLineEdit*, 19>& boxes, Session& session, UserDialogs& dialogs,
                   QObject* parent = nullptr);

    /// Writes DT and the 18 parameters into their boxes in the general number format.
    void ShowParameters();

    /// Takes a box's text over into its parameter. A box the user has not edited since it was
    /// filled keeps the exact value behind it. Throws ConversionError for a text that does not
    /// convert; the parameter keeps its value and the box its text. A value that changed is
    /// recorded as a change of the parameters, which the command announces.
    void CommitParameter(QLineEdit* box);

    /// Commits every box edited since it was filled or committed: the one being typed into, and
    /// one whose text failed. Commands that use the parameters call it first, so that they use
    /// the values on the screen. Throws ConversionError for the first box that does not convert;
    /// the focus then returns to that box with its text selected.
    void CommitEdits() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    int IndexOf(const QObject* box) const;
    /// Takes the box over (CommitParameter); true when the parameter's value changed.
    bool TakeOverBox(QLineEdit* box);
    /// The box has lost the focus to another control: commits it, and reports a failure once
    /// the focus has settled.
    void LeaveBox(QLineEdit* box);
    /// The focus has moved to `now`: a box left for a menu is left for good when the focus goes
    /// on from the menu to another control.
    void FocusMoved(QWidget* now);
    /// Shows why a box left by the focus did not convert and returns the focus to it.
    void ReportFailedLeave(QLineEdit* box);

    std::array<QLineEdit*, 19> boxes_;
    Session& session_;
    UserDialogs& dialogs_;
    /// The box whose failed commit on leaving is still to be reported, with the message.
    QLineEdit* failedLeave_ = nullptr;
    QString failedLeaveMessage_;
    /// The box the focus left for a menu, still being edited.
    QLineEdit* leftForMenu_ = nullptr;
};

/// Whether a key typed into a number box may reach it. Only typed characters are filtered:
/// navigation, deletion, shortcuts, focus keys, Enter and Esc pass; the box inserts nothing for
/// Enter and Esc and leaves them to its window (a dialog's default button and Cancel).
bool NumberBoxAcceptsKey(const QKeyEvent& event);

/// Installs the number key filter on an edit box (the editor's boxes use it too).
void InstallNumberKeyFilter(QLineEdit* box);

}  // namespace kelvarin::ui
