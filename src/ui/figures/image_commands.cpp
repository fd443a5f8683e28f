#include "figures/image_commands.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "engine/errors.h"
#include "figures/figure_builder.h"
#include "main/main_form.h"
#include "main/session.h"
#include "storage/scene_record.h"
#include "storage/start_file.h"

namespace kelvarin::ui {

void ImageCommands::Spiral1Click() {
    SimulationState& s = form_.session().State;
    s.ImageMode = true;
    figures::BuildFigure(s);
    form_.controls().Go->setEnabled(false);
    form_.controls().Null00->setEnabled(false);
    form_.DrawFigure();
}

void ImageCommands::Daons1Click() {
    Session& session = form_.session();
    SimulationState& s = session.State;
    const std::optional<std::string> firstLine = session.StartFile.ReadFirstLine();
    if (!firstLine) {
        form_.dialogs().ShowInformation(QStringLiteral("The start File not found."));
        return;
    }
    MainFormControls& c = form_.controls();

    if (firstLine->empty()) {
        s.LastFileName.clear();
        s.ImageMode = false;
        figures::BuildFigure(s);
        s.SceneFileName = "This is a stabil structur of taons";
        session.SceneHasFile = false;
        c.FName->setText(QString::fromStdString(s.SceneFileName));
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
    s.LastFileName = *firstLine;
    s.ImageMode = false;
    s.SceneFileName = s.LastFileName;
    session.SceneHasFile = true;
    c.FName->setText(QString::fromStdString(s.SceneFileName));
    if (record) {
        session.Record = *record;
        storage::UnpackSceneRecord(session.Record, s);
    } else {
        figures::BuildFigure(s);
    }
    ShowScene();
}

void ImageCommands::ShowScene() {
    MainFormControls& c = form_.controls();
    c.Go->setEnabled(true);
    c.Null00->setEnabled(true);
    form_.DrawScene();
    form_.FillListing();
    form_.ShowParameters();
}

}  // namespace kelvarin::ui
