// File > New: the editor dialog, and the main window brought up to date after its OK.

#include "ui/editor/edit_dlg.h"
#include "ui/engine/run_control.h"
#include "ui/main/main_form.h"
#include "ui/main/parameter_panel.h"
#include "ui/main/session.h"

namespace kelvarin::ui {

namespace {

// Holds a run while a modal dialog is open: the run's steps would otherwise go on inside the
// dialog's event loop, under the user's edits. The run resumes with the count it had.
class RunHold {
  public:
    RunHold(RunControl& run, Session& session)
        : run_(run), session_(session), held_(run.Running()), count_(session.StepCount()) {
        if (held_) {
            run_.Stop();
        }
    }
    ~RunHold() {
        if (held_) {
            const int shown = session_.StepCount();
            session_.CountStep(count_);  // a run starts counting from StepCount
            run_.GoClick();
            session_.CountStep(shown);
        }
    }
    RunHold(const RunHold&) = delete;
    RunHold& operator=(const RunHold&) = delete;

  private:
    RunControl& run_;
    Session& session_;
    bool held_;
    int count_;
};

}  // namespace

void MainForm::New1Click() {
    // The editor opens on the parameters the main window shows.
    parameterPanel_->CommitEdits();
    RunHold hold(*runControl_, session_);
    EditDlg& dialog = *editDlg_;
    dialog.PrepareToOpen();
    if (dialogs_.ExecDialog(dialog) != QDialog::Accepted) {
        if (dialog.StateChanged()) {
            // Submitted taons and parameters taken over by Save As stay; show them.
            session_.ChangeState(Change::Taons | Change::Parameters);
        }
        return;
    }
    // The editor changed the scene and its parameters.
    session_.ChangeState(Change::Taons | Change::Parameters);
    session_.SetImageMode(false);
    session_.SetShownFileName(session_.SceneFileName());
    session_.SetStepCount(0);
    dialog.ExpectOwnResult();
}

}  // namespace kelvarin::ui
