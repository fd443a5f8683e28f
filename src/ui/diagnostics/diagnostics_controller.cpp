#include "diagnostics/diagnostics_controller.h"

#include "main/main_form.h"

namespace kelvarin::ui {

DiagnosticsController::DiagnosticsController(MainForm& form) : form_(form) {}

void DiagnosticsController::DiagnosticsClick() {}

}  // namespace kelvarin::ui
