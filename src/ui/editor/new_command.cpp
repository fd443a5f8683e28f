// File > New: the editor dialog, and the main window brought up to date after its OK.

#include "editor/edit_dlg.h"
#include "main/main_form.h"

namespace kelvarin::ui {

void MainForm::New1Click() {}

}  // namespace kelvarin::ui
