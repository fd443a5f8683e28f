#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <optional>

#include "engine/extended.h"
#include "ui/editor/edit_dlg_controls.h"
#include "ui/editor/editor_grid.h"
#include "ui/editor/exact_number_boxes.h"
#include "ui/main/session.h"

class QAbstractButton;

namespace kelvarin::ui {

class Session;
class UserDialogs;

/// The taon editor dialog, created hidden with the main window and kept between uses, so the
/// grid's view and selected taon persist. It works on the loaded scene directly: Submit stores
/// one taon, Save As writes a copy, OK writes the scene under a chosen name and makes it current.
class EditDlg : public QDialog {
    Q_OBJECT

  public:
    /// `parent` is the main window it opens over.
    EditDlg(Session& session, UserDialogs& dialogs, QWidget* parent = nullptr);
    ~EditDlg() override;

    EditDlgControls& controls() { return controls_; }
    const EditorGridModel& grid() const { return grid_; }
    /// Whether the grid lists velocities rather than positions.
    bool ShowVelocities() const { return showVelocities_; }
    /// Whether Submit or Save As stored anything into the state since the dialog was opened.
    bool StateChanged() const { return stateChanged_; }

    /// Opening the dialog: every box and the grid are loaded from the state and the result is
    /// cleared. Typed text is thrown away only here and by the dialog's own commands.
    void PrepareToOpen();

    /// The header row, and each slot's three values (positions or velocities) or empty cells.
    void FillEditorGrid();
    /// The six boxes, the number and the presence box show the taon of the grid's current row.
    void ShowGridTaon();
    /// The file name, the selected taon, DT and the parameters, and the grid.
    void LoadEditorFields();

    /// Switches the grid between positions and velocities.
    void DaonsTableDblClick();
    /// "&Yes": stores the shown taon's position, velocity and presence.
    void SubmitClick();
    /// "OK": takes the parameters over, writes the scene to a chosen file and makes it current;
    /// the dialog then closes with the OK result, as it does when no file is chosen.
    void OKBtnClick();
    /// "Save As": takes the parameters over and writes a copy of the scene; the current scene
    /// file and the start file stay as they are.
    void SaveasClick();

    /// The next announcement is what the dialog's OK changed: the scene it made current is the
    /// one the calculators measured, so their results stay.
    void ExpectOwnResult() { ownResultExpected_ = true; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    using Parameters = std::array<Extended, 19>;

    /// The slot the boxes show (NumberOfTaon).
    int ShownTaon() const;
    /// DT and the 18 parameters from their boxes, all converted before anything is stored.
    Parameters ReadParameterBoxes() const;
    /// Asks for a file name and writes the scene with the given parameters to it; the state is
    /// not touched. Nothing when the user cancels. Throws FileError when the write fails.
    std::optional<std::string> WriteSceneWith(const Parameters& parameters);
    void ShowParameterBoxes();
    /// The button Enter presses while `focus` has the focus: "&Yes" in the selected taon's boxes
    /// and its presence box, whose values "&Yes" stores (OK would write the scene without them),
    /// and OK in every other box, whose values OK takes over or which no button reads.
    void ChooseDefaultButton(QWidget* focus);
    /// Runs a handler behind the guard that shows any failure in a message box.
    void Run(const std::function<void()>& handler);

    Session& session_;
    UserDialogs& dialogs_;
    EditDlgControls controls_;
    EditorGridModel grid_;
    QAbstractButton* corner_ = nullptr;
    ExactNumberBoxes boxes_;
    bool showVelocities_ = false;
    bool stateChanged_ = false;
    /// The slot the taon boxes show, as the label above them says.
    int shownTaon_ = 1;
    /// The next change announced is the dialog's own.
    bool ownResultExpected_ = false;
};

}  // namespace kelvarin::ui
