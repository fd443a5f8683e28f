// File > New: the editor dialog, and the main window brought up to date after its OK.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "common/small_widgets.h"
#include "editor/edit_dlg.h"
#include "engine/run_control.h"
#include "main/main_form.h"
#include "main/session.h"

namespace kelvarin::ui {

namespace {

// Holds a run while a modal dialog is open: the run's steps would otherwise go on inside the
// dialog's event loop, under the user's edits. The run resumes with the count it had.
class RunHold {
  public:
    RunHold(RunControl& run, SimulationState& state)
        : run_(run), state_(state), held_(run.Running()), count_(state.StepCount) {
        if (held_) {
            run_.Stop();
        }
    }
    ~RunHold() {
        if (held_) {
            const int shown = state_.StepCount;
            state_.StepCount = count_;  // a run starts counting from StepCount
            run_.GoClick();
            state_.StepCount = shown;
        }
    }
    RunHold(const RunHold&) = delete;
    RunHold& operator=(const RunHold&) = delete;

  private:
    RunControl& run_;
    SimulationState& state_;
    bool held_;
    int count_;
};

}  // namespace

void MainForm::New1Click() {
    SimulationState& s = session_.State;
    RunHold hold(*runControl_, s);
    EditDlg& dialog = *editDlg_;
    dialog.PrepareToOpen();
    if (dialogs_.ExecDialog(dialog) != QDialog::Accepted) {
        if (dialog.StateChanged()) {
            // Submitted taons and parameters taken over by Save As stay; show them.
            if (!s.ImageMode) {
                DrawScene();
            }
            FillListing();
            ShowParameters();
        }
        return;
    }
    s.ImageMode = false;
    controls_.Go->setEnabled(true);
    controls_.Null00->setEnabled(true);
    controls_.FName->setText(QString::fromStdString(s.SceneFileName));
    s.StepCount = 0;
    controls_.LTime->setText(QStringLiteral("0"));
    DrawScene();
    FillListing();
    ShowParameters();
}

}  // namespace kelvarin::ui
