#pragma once

#include <QObject>
#include <array>

class QKeyEvent;
class QLineEdit;

namespace kelvarin::ui {

class Session;
class UserDialogs;

/// The 19 number boxes of DT and the group parameters: the key filter while typing, the commit
/// when a box loses the focus, and showing the parameters in force.
class ParameterPanel : public QObject {
    Q_OBJECT

  public:
    ParameterPanel(const std::array<QLineEdit*, 19>& boxes, Session& session, UserDialogs& dialogs,
                   QObject* parent = nullptr);

    /// Writes DT and the 18 parameters into their boxes in the general number format.
    void ShowParameters();

    /// Takes a box's text over into its parameter. A box the user has not edited since it was
    /// filled keeps the exact value behind it. Throws ConversionError for a text that does not
    /// convert; the parameter keeps its value and the box its text.
    void CommitParameter(QLineEdit* box);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    int IndexOf(const QObject* box) const;

    std::array<QLineEdit*, 19> boxes_;
    Session& session_;
    UserDialogs& dialogs_;
};

/// Whether a key typed into a number box may reach it. Only typed characters are filtered:
/// navigation, deletion, shortcuts and focus keys pass.
bool NumberBoxAcceptsKey(const QKeyEvent& event);

/// Installs the number key filter on an edit box (the editor's boxes use it too).
void InstallNumberKeyFilter(QLineEdit* box);

}  // namespace kelvarin::ui
