#include "engine/run_control.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include "common/guard.h"
#include "common/small_widgets.h"
#include "engine/errors.h"
#include "engine/time_step.h"
#include "main/main_form.h"
#include "main/session.h"

namespace kelvarin::ui {

RunControl::RunControl(MainForm& form) : form_(form) {
    passTimer_.setInterval(0);
    connect(&passTimer_, &QTimer::timeout, this,
            [this] { Guarded(form_.dialogs(), [this] { RunPass(); }); });
}

bool RunControl::Running() const {
    return !form_.session().State.Stopped;
}

void RunControl::GoClick() {
    SimulationState& state = form_.session().State;
    if (state.Stopped) {
        ShowRunningLook(true);
        state.Stopped = false;
        MainFormControls& c = form_.controls();
        c.Null00->setText(QStringLiteral("0"));
        QPalette palette = c.Null00->palette();
        palette.setColor(QPalette::ButtonText, QColor(128, 0, 0));
        c.Null00->setPalette(palette);
        count_ = state.StepCount;
        passTimer_.start();
    } else {
        Stop();
    }
}

void RunControl::Stop() {
    passTimer_.stop();
    ShowRunningLook(false);
    form_.session().State.Stopped = true;
}

void RunControl::LTimeDblClick() {
    form_.session().ShowTime = !form_.session().ShowTime;
}

void RunControl::RunPass() {
    Session& session = form_.session();
    if (session.State.Stopped) {
        passTimer_.stop();
        return;
    }
    MainFormControls& c = form_.controls();
    try {
        engine_.AdvanceStep(session.State, CoolFactor(c.Cool->isChecked()));
    } catch (const FloatingPointError&) {
        Stop();
        throw;
    }
    ++count_;
    session.State.StepCount = count_;
    emit StepCompleted();
    if (session.ShowTime) {
        c.LTime->setText(QString::number(count_));
    }
    form_.DrawScene();
    if (c.ShowList->isChecked()) {
        form_.FillListing();
    }
}

void RunControl::SingleStepClick() {}

void RunControl::StepsPerRedrawClick() {}

void RunControl::ShowRunningLook(bool running) {
    MainFormControls& c = form_.controls();
    MainMenuActions& m = form_.menu();
    c.Go->setText(running ? QStringLiteral("Stop") : QStringLiteral("Go"));
    c.Go->setIcon(c.Go->style()->standardIcon(running ? QStyle::SP_DialogCancelButton
                                                      : QStyle::SP_DialogOkButton));
    c.ShapeRed->SetColour(running ? QColor(255, 0, 0) : QColor(128, 0, 0));
    c.ShapeLime->SetColour(running ? QColor(0, 128, 0) : QColor(0, 255, 0));
    // The image commands' shortcuts must not reach them during a run either.
    m.Images->setEnabled(!running);
    m.Daons1->setEnabled(!running);
    m.Spiral1->setEnabled(!running);
    c.Null00->setEnabled(!running);
}

}  // namespace kelvarin::ui
