#include "storage/export_commands.h"

#include "main/main_form.h"

namespace kelvarin::ui {

ExportCommands::ExportCommands(MainForm& form) : form_(form) {}

void ExportCommands::RecordTrajectoryClick() {}

void ExportCommands::ExportImageClick() {}

}  // namespace kelvarin::ui
