// The editor's commands: Submit ("&Yes"), OK and Save As. Each converts every box it needs
// before it stores anything, so a box that does not convert leaves the state, the files and the
// names as they were and the dialog open.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "editor/edit_dlg.h"
#include "main/main_form.h"
#include "main/session.h"
#include "storage/scene_record.h"
#include "storage/start_file.h"
#include "text/number_text.h"

namespace kelvarin::ui {

namespace {

void StoreParameters(SimulationState& state, const std::array<Extended, 19>& parameters) {
    const auto targets = ScalarParameters(state);
    for (std::size_t n = 0; n < targets.size(); ++n) {
        *targets[n] = parameters[n];
    }
}

}  // namespace

int EditDlg::ShownTaon() const {
    return text::ParseInteger(controls_.NumberOfTaon->text().toStdString());
}

EditDlg::Parameters EditDlg::ReadParameterBoxes() const {
    Parameters parameters{};
    for (std::size_t n = 0; n < parameters.size(); ++n) {
        parameters[n] = boxes_.Read(controls_.ParameterBoxes[n]);
    }
    return parameters;
}

std::optional<std::string> EditDlg::WriteSceneWith(const Parameters& parameters) {
    const std::optional<QString> chosen = form_.dialogs().ChooseSceneToSave();
    if (!chosen) {
        return std::nullopt;
    }
    const std::string name = chosen->toStdString();
    Session& session = form_.session();
    // The scene as it will be once the parameters are taken over; the state itself changes only
    // after the file is written.
    SimulationState scene = session.State;
    StoreParameters(scene, parameters);
    storage::WriteSceneFile(name, scene, session.Record);
    return name;
}

void EditDlg::SubmitClick() {
    const int n = ShownTaon();
    std::array<Extended, 6> values{};
    for (std::size_t k = 0; k < values.size(); ++k) {
        values[k] = boxes_.Read(controls_.TaonBoxes[k]);
    }

    SimulationState& s = form_.session().State;
    s.X[n] = values[0];
    s.Y[n] = values[1];
    s.Z[n] = values[2];
    s.V[n] = values[3];
    s.U[n] = values[4];
    s.W[n] = values[5];
    s.Present[n] = controls_.DaoTrue->isChecked() ? 1 : 0;
    // The next step advances the submitted values, and the view shows where the taon now is.
    s.NextX[n] = s.X[n];
    s.NextY[n] = s.Y[n];
    s.NextZ[n] = s.Z[n];
    s.NextV[n] = s.V[n];
    s.NextU[n] = s.U[n];
    s.NextW[n] = s.W[n];
    if (!form_.session().ImageMode) {  // in image mode the shown points are the figure's
        s.ShownX[n] = s.X[n];
        s.ShownY[n] = s.Y[n];
        s.ShownZ[n] = s.Z[n];
    }
    stateChanged_ = true;

    FillEditorGrid();
    ShowGridTaon();
}

void EditDlg::OKBtnClick() {
    const Parameters parameters = ReadParameterBoxes();
    const std::optional<std::string> name = WriteSceneWith(parameters);
    if (!name) {
        return;  // no file chosen: the user goes on editing
    }
    Session& session = form_.session();
    SimulationState& s = session.State;
    // The start file takes the name before the scene becomes current: were it left behind, the
    // next paint would put its old name back under the new one shown, and Save would write there.
    // If it cannot be written, the dialog stays open and the written file is only a copy.
    session.RememberLastScene(*name);
    StoreParameters(s, parameters);
    session.SceneFileName = *name;
    session.SceneHasFile = true;
    for (int i = 1; i <= s.TaonCount; ++i) {
        if (s.IsPresent(i)) {
            s.ShownX[i] = s.NextX[i] = s.X[i];
            s.ShownY[i] = s.NextY[i] = s.Y[i];
            s.ShownZ[i] = s.NextZ[i] = s.Z[i];
            s.NextV[i] = s.V[i];
            s.NextU[i] = s.U[i];
            s.NextW[i] = s.W[i];
        }
    }
    stateChanged_ = true;
    accept();
}

void EditDlg::SaveasClick() {
    const Parameters parameters = ReadParameterBoxes();
    const std::optional<std::string> name = WriteSceneWith(parameters);
    if (!name) {
        return;
    }
    StoreParameters(form_.session().State, parameters);
    stateChanged_ = true;
    controls_.EditFileName->setText(QString::fromStdString(*name));
    ShowParameterBoxes();
}

}  // namespace kelvarin::ui
