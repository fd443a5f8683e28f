#pragma once

#include <QString>

#include "ui/common/user_dialogs.h"

namespace kelvarin::ui {

class Session;

/// Where the file dialogs open. The scene commands start at the current scene, Save As with its
/// name; before there is any scene, Open starts in the example scenes. Each export command keeps
/// one of these to start in the folder it used last.
class DialogFolders {
  public:
    /// File > Open: the current scene's folder, or the examples when there is none.
    static FileDialogStart OpenScene(const Session& session);
    /// Save As: the current scene's folder and its name.
    static FileDialogStart SaveScene(const Session& session);
    /// The example scenes beside the program (build folder) or installed with it; empty when
    /// neither is there.
    static QString ExamplesFolder();

    /// An export: the folder this command used last, at first the current scene's; the scene's
    /// name with the export's suffix is offered.
    FileDialogStart Export(const QString& title, const Session& session,
                           const QString& suffix) const;
    /// Remembers the folder of a file the user chose for this command.
    void Used(const QString& file);

  private:
    QString lastFolder_;
};

}  // namespace kelvarin::ui
