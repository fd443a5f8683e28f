#include "editor/edit_dlg.h"

#include "main/main_form.h"

namespace kelvarin::ui {

EditDlg::EditDlg(MainForm& form) : QDialog(&form), form_(form) {
    setObjectName(QStringLiteral("EditDlg"));
}

}  // namespace kelvarin::ui
