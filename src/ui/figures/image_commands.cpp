#include "ui/figures/image_commands.h"

#include "engine/errors.h"
#include "figures/figure_builder.h"
#include "storage/scene_record.h"
#include "storage/start_file.h"
#include "ui/common/pending_edits.h"
#include "ui/common/user_dialogs.h"
#include "ui/main/session.h"

namespace kelvarin::ui {

void ImageCommands::Spiral1Click() {
    session_.ImageMode = true;
    figures::BuildImageFigure(session_.State, session_.FigureKind);
    session_.Notify(Change::Mode);
}

void ImageCommands::Daons1Click() {
    edits_.CommitEdits();
    Scene& s = session_.State;
    const std::optional<std::string> firstLine = session_.StartFile.ReadFirstLine();
    if (!firstLine) {
        dialogs_.ShowInformation(QStringLiteral("The start File not found."));
        return;
    }

    if (firstLine->empty()) {
        session_.LastFileName.clear();
        session_.ImageMode = false;
        figures::BuildEasySquare(s);
        session_.SceneFileName = "This is a stabil structur of taons";
        session_.SceneHasFile = false;
        ShowScene();
        return;
    }

    // The scene is read before anything changes, so a file that opens but cannot be read
    // leaves the window as it was.
    std::optional<storage::SceneRecord> record;
    try {
        record = storage::ReadSceneFile(*firstLine);
    } catch (const FileOpenError&) {
        record.reset();  // a missing scene file gives the easy square under its name
    }
    session_.LastFileName = *firstLine;
    session_.ImageMode = false;
    session_.SceneFileName = session_.LastFileName;
    session_.SceneHasFile = true;
    if (record) {
        session_.Record = *record;
        storage::UnpackSceneRecord(session_.Record, s);
    } else {
        figures::BuildEasySquare(s);
    }
    ShowScene();
}

void ImageCommands::ShowScene() {
    session_.ShownFileName = session_.SceneFileName;
    session_.Notify(Change::Mode | Change::Taons | Change::Parameters | Change::FileName);
}

}  // namespace kelvarin::ui
