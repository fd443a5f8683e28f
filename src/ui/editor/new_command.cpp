// File > New: the editor dialog, and the main window brought up to date after its OK.

#include "ui/editor/edit_dlg.h"
#include "ui/main/main_form.h"
#include "ui/main/parameter_panel.h"
#include "ui/main/session.h"

namespace kelvarin::ui {

void MainForm::New1Click() {
    // The editor opens on the parameters the main window shows.
    parameterPanel_->CommitEdits();
    // A run in progress waits while the editor is open (the dialogs hold it) and goes on with
    // the count it had.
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
