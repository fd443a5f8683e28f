// Start-up of the main window: view values, the start file, and then the last scene, the easy
// square or the built-in figure.

#include "engine/errors.h"
#include "figures/figure_builder.h"
#include "storage/start_file.h"
#include "ui/common/file_messages.h"
#include "ui/common/guard.h"
#include "ui/main/main_form.h"
#include "ui/main/session.h"
#include "ui/storage/file_commands.h"
#include "ui/storage/remembered_scene.h"
#include "view/projection.h"

namespace kelvarin::ui {

namespace {

constexpr Extended StartTimeStep = 0.001L;

}  // namespace

void MainForm::FormCreate() {
    // One command, which announces only what differs from the window as it is built.
    Session::ScopedChange startUp(session_);
    Scene& s = session_.ChangeState(Change::Taons | Change::Parameters);
    view::ViewState& v = session_.ChangeView();

    view::UpdateViewCenter(v, frameGeometry().width(), controls_.Pan->y());
    v.ViewScale = 120;
    v.SpinTeta = v.SpinPsi = v.SpinPhi = 0;
    session_.SetImageMode(true);
    session_.SetFigureKind(1);
    view::BuildRotationMatrix(v, v.SpinTeta, v.SpinPsi, v.SpinPhi);

    // The figure comes first: it stays when there is no last scene, and when the start file or
    // the scene named in it cannot be read, so the window is always usable.
    ShowFigure();
    bool sceneLoaded = false;
    // Part of the start-up's command: a failure is shown, and what went before stays.
    Guarded(dialogs_, [&] {
        const std::string& startFile = session_.StartFile().path();
        storage::StartFileReading reading;
        try {
            reading = session_.StartFile().Read();
        } catch (const storage::StartFileNotCreated& error) {
            // Nothing to reopen, and nothing will be remembered: the figure, and the user told.
            TellStartFileNotWritten(session_, dialogs_, error);
            return;
        } catch (const FileError& error) {
            throw CannotRead(startFile, error);
        }
        if (reading.outcome != storage::StartFileOutcome::Missing) {
            session_.SetLastFileName(std::move(reading.name));
        }
        if (reading.outcome == storage::StartFileOutcome::Named) {
            sceneLoaded = ReadLastScene();
        }
    });
    if (!session_.ImageMode()) {
        // The scene's own commentary or none, also for the easy square, which has no file.
        Guarded(dialogs_, [&] {
            fileCommands_->ShowCommentOf(sceneLoaded ? std::optional(session_.SceneFileName())
                                                     : std::nullopt);
        });
    }
    v.ShiftStep = 5;
    v.ZoomStep = 3;
    v.AngleStep = 0.01L;
    // A scene keeps its own time step, so the box shows the step in force; without a scene the
    // program starts with its default step.
    if (!sceneLoaded) {
        s.DT = StartTimeStep;
    }
    session_.SetStopped(true);
    // The window is built for the figure, with Go disabled and the zero button enabled; only a
    // scene changes the mode it shows. Nothing is drawn before the window's first paint.
    Changes shown = Change::Taons | Change::Parameters | Change::FileName;
    if (!session_.ImageMode()) {
        shown |= Change::Mode;
    }
    startUp.EndWith(shown);
}

// The built-in figure, with nothing to run: the first start, an empty start file, or a last
// scene that could not be read.
void MainForm::ShowFigure() {
    Scene& s = session_.ChangeState(Change::Taons | Change::Parameters);
    session_.SetImageMode(true);
    figures::BuildImageFigure(s, session_.FigureKind());
    session_.SetSceneFileName("ThetraSpiral");
    session_.SetSceneHasFile(false);
    session_.SetShownFileName("File Name");
}

// The scene named in the start file; true when it was read. A file that cannot be opened gives
// the easy square under its name; one that opens but cannot be read is reported, naming it, and
// leaves the figure.
bool MainForm::ReadLastScene() {
    Scene& s = session_.ChangeState(Change::Taons | Change::Parameters);
    const std::string name = session_.LastFileName();
    storage::SceneRecord record;
    try {
        record = storage::ReadSceneFile(name);
    } catch (const FileOpenError&) {
        session_.SetImageMode(false);
        figures::BuildEasySquare(s);
        session_.SetSceneFileName(name);
        session_.SetSceneHasFile(true);
        session_.SetShownFileName("The easy square");
        return false;
    } catch (const FileError& error) {
        throw CannotRead(name, error);
    }
    session_.SetImageMode(false);
    session_.Record() = record;
    storage::UnpackSceneRecord(session_.Record(), s);
    session_.SetSceneFileName(name);
    session_.SetSceneHasFile(true);
    session_.SetShownFileName(name);
    return true;
}

}  // namespace kelvarin::ui
