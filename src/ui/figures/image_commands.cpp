#include "ui/figures/image_commands.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "engine/errors.h"
#include "figures/figure_builder.h"
#include "storage/scene_record.h"
#include "storage/start_file.h"
#include "ui/main/main_form.h"
#include "ui/main/parameter_panel.h"
#include "ui/main/session.h"

namespace kelvarin::ui {

void ImageCommands::Spiral1Click() {
    Scene& s = form_.session().State;
    form_.session().ImageMode = true;
    figures::BuildImageFigure(s, form_.session().FigureKind);
    form_.session().Notify(Change::Mode);
}

void ImageCommands::Daons1Click() {
    form_.parameterPanel().CommitEdits();
    Session& session = form_.session();
    Scene& s = session.State;
    const std::optional<std::string> firstLine = session.StartFile.ReadFirstLine();
    if (!firstLine) {
        form_.dialogs().ShowInformation(QStringLiteral("The start File not found."));
        return;
    }
    MainFormControls& c = form_.controls();

    if (firstLine->empty()) {
        session.LastFileName.clear();
        session.ImageMode = false;
        figures::BuildEasySquare(s);
        session.SceneFileName = "This is a stabil structur of taons";
        session.SceneHasFile = false;
        c.FName->setText(QString::fromStdString(session.SceneFileName));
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
    session.LastFileName = *firstLine;
    session.ImageMode = false;
    session.SceneFileName = session.LastFileName;
    session.SceneHasFile = true;
    c.FName->setText(QString::fromStdString(session.SceneFileName));
    if (record) {
        session.Record = *record;
        storage::UnpackSceneRecord(session.Record, s);
    } else {
        figures::BuildEasySquare(s);
    }
    ShowScene();
}

void ImageCommands::ShowScene() {
    form_.session().Notify(Change::Mode | Change::Taons | Change::Parameters);
}

}  // namespace kelvarin::ui
