// The editor's commands: Submit ("&Yes"), OK and Save As. Each converts every box it needs
// before it stores anything, so a box that does not convert leaves the state, the files and the
// names as they were and the dialog open.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "storage/scene_record.h"
#include "text/number_text.h"
#include "ui/common/dialog_folders.h"
#include "ui/common/file_messages.h"
#include "ui/common/user_dialogs.h"
#include "ui/editor/edit_dlg.h"
#include "ui/main/session.h"
#include "ui/storage/remembered_scene.h"
#include "ui/storage/scene_names.h"

namespace kelvarin::ui {

namespace {

void StoreParameters(Scene& state, const std::array<Extended, 19>& parameters) {
    const auto targets = ScalarParameters(state);
    for (std::size_t n = 0; n < targets.size(); ++n) {
        *targets[n] = parameters[n];
    }
}

}  // namespace

int EditDlg::ShownTaon() const {
    return shownTaon_;
}

EditDlg::Parameters EditDlg::ReadParameterBoxes() const {
    Parameters parameters{};
    for (std::size_t n = 0; n < parameters.size(); ++n) {
        parameters[n] = boxes_.Read(controls_.ParameterBoxes[n]);
    }
    return parameters;
}

std::optional<std::string> EditDlg::WriteSceneWith(const Parameters& parameters) {
    const std::optional<QString> chosen =
        dialogs_.ChooseSceneToSave(DialogFolders::SaveScene(session_));
    if (!chosen) {
        return std::nullopt;
    }
    const std::string name = chosen->toStdString();
    RefuseSceneNameOfItsOwnCommentary(name);
    // The scene as it will be once the parameters are taken over; the state itself changes only
    // after the file is written.
    Scene scene = session_.State();
    StoreParameters(scene, parameters);
    Writing(name, [&] { storage::WriteSceneFile(name, scene, session_.Record()); });
    return name;
}

void EditDlg::SubmitClick() {
    const int n = ShownTaon();
    std::array<Extended, 6> values{};
    for (std::size_t k = 0; k < values.size(); ++k) {
        values[k] = boxes_.Read(controls_.TaonBoxes[k]);
    }

    Scene& s = session_.ChangeState(Change::Taons);
    // The next step advances the submitted values, and the view shows where the taon now is
    // (in image mode the shown points are the figure's).
    SetTaon(s, n, {values[0], values[1], values[2], values[3], values[4], values[5]},
            session_.ImageMode() ? ShownPosition::Keep : ShownPosition::Follow);
    s.Present[n] = controls_.DaoTrue->isChecked() ? 1 : 0;
    // The main window and the diagnostics show the submitted taon at once, behind the dialog:
    // the command ends, and announces, before the dialog goes on.
    stateChanged_ = true;

    FillEditorGrid();
    ShowGridTaon();
}

void EditDlg::OKBtnClick() {
    const Parameters parameters = ReadParameterBoxes();
    const std::optional<std::string> name = WriteSceneWith(parameters);
    Scene& s = session_.ChangeState(Change::Taons | Change::Parameters);
    if (!name) {
        // No file chosen: nothing is applied or written, and the dialog closes with OK all the
        // same. Over the figure, the view is to show the taons where they are.
        if (session_.ImageMode()) {
            for (int i = 1; i <= MaxTaons; ++i) {
                SetTaon(s, i, TaonAt(s, i));
            }
        }
        accept();
        return;
    }
    StoreParameters(s, parameters);
    session_.SetSceneFileName(*name);
    session_.SetSceneHasFile(true);
    for (int i = 1; i <= MaxTaons; ++i) {
        if (s.IsPresent(i)) {
            SetTaon(s, i, TaonAt(s, i));
        }
    }
    stateChanged_ = true;
    // The start file is only a memory: the scene is current whether or not it can keep it.
    RememberScene(session_, dialogs_, *name);
    accept();
}

void EditDlg::SaveasClick() {
    const Parameters parameters = ReadParameterBoxes();
    const std::optional<std::string> name = WriteSceneWith(parameters);
    if (!name) {
        return;
    }
    StoreParameters(session_.ChangeState(Change::Parameters), parameters);
    stateChanged_ = true;
    controls_.EditFileName->setText(QString::fromStdString(*name));
    ShowParameterBoxes();
}

}  // namespace kelvarin::ui
