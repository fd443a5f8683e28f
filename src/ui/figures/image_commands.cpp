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
    session_.SetImageMode(true);
    // The figure takes the shown positions; the taons stay as they were.
    figures::BuildImageFigure(session_.ChangeState(Change::Mode), session_.FigureKind());
}

void ImageCommands::Daons1Click() {
    edits_.CommitEdits();
    const std::optional<std::string> firstLine = session_.StartFile().ReadFirstLine();
    if (!firstLine) {
        dialogs_.ShowInformation(QStringLiteral("The start File not found."));
        return;
    }
    // Every other branch shows a scene, its taons and its parameters.
    Scene& s = session_.ChangeState(Change::Taons | Change::Parameters);

    if (firstLine->empty()) {
        session_.SetLastFileName("");
        session_.SetImageMode(false);
        figures::BuildEasySquare(s);
        session_.SetSceneFileName("This is a stabil structur of taons");
        session_.SetSceneHasFile(false);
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
    session_.SetLastFileName(*firstLine);
    session_.SetImageMode(false);
    session_.SetSceneFileName(session_.LastFileName());
    session_.SetSceneHasFile(true);
    if (record) {
        session_.Record() = *record;
        storage::UnpackSceneRecord(session_.Record(), s);
    } else {
        figures::BuildEasySquare(s);
    }
    ShowScene();
}

void ImageCommands::ShowScene() {
    session_.SetShownFileName(session_.SceneFileName());
}

}  // namespace kelvarin::ui
