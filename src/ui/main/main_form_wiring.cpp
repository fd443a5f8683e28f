// The main window's wiring: every control and menu command connected to its handler, each
// behind the guard.

#include <QAction>
#include <QCheckBox>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QToolButton>
#include <functional>

#include "ui/common/small_widgets.h"
#include "ui/diagnostics/diagnostics_controller.h"
#include "ui/engine/run_control.h"
#include "ui/figures/image_commands.h"
#include "ui/history/session_recording.h"
#include "ui/history/undo_commands.h"
#include "ui/main/main_form.h"
#include "ui/main/session.h"
#include "ui/storage/export_commands.h"
#include "ui/storage/file_commands.h"
#include "ui/view/view_canvas.h"
#include "ui/view/view_navigation.h"

namespace kelvarin::ui {

// Connects signals to handlers so that a user's action passes through Run on its way to the object
// that carries it out; only the time label's double click and Exit call their handlers directly.
// The buttons, boxes, keys, timer and a few menu items are connected here, and three further
// methods take the rest, mostly from tables of action and handler. Controls, menu actions and the
// helper objects must all exist before this is called, because their pointers are read here and
// kept in the connections.
void MainForm::WireControls() {
    MainFormControls& c = controls_;
    connect(c.Go, &QPushButton::clicked, this, [this] {
        Run([this] {
            // From an earlier step of the history, the run goes on from there if the user agrees.
            if (session_.Stopped() && !recording_->ConfirmGoingOn()) {
                return;
            }
            // The same click both starts and stops a run, so the question above is put only when
            // the session is stopped; a click during a run comes straight here.
            runControl_->GoClick();
        });
    });
    // The boxes' ticks are the session's; logic reads them from there.
    connect(c.Cool, &QCheckBox::toggled, this,
            [this](bool on) { Run([this, on] { session_.SetCool(on); }); });
    connect(c.ShowList, &QCheckBox::toggled, this,
            [this](bool on) { Run([this, on] { session_.SetShowListing(on); }); });
    connect(c.LTime, &ClickableLabel::DoubleClicked, this,
            [this] { runControl_->LTimeDblClick(); });

    // Enter starts a run and Esc stops it, wherever the focus is in the window.
    auto* enter = new QShortcut(QKeySequence(Qt::Key_Return), this);
    // Qt gives the main Enter key and the keypad's different key codes, so each needs its own
    // shortcut.
    auto* keypadEnter = new QShortcut(QKeySequence(Qt::Key_Enter), this);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Pressing the button, rather than calling the handler, takes the keys through the same
    // question and the same Run as the mouse. During a run Enter must do nothing, since that click
    // would stop it.
    auto start = [this] {
        if (session_.Stopped() && controls_.Go->isEnabled()) {
            controls_.Go->click();
        }
    };
    connect(enter, &QShortcut::activated, this, start);
    connect(keypadEnter, &QShortcut::activated, this, start);
    // The test is the reverse of the one for Enter: with the session stopped, Esc would otherwise
    // start a run.
    connect(escape, &QShortcut::activated, this, [this] {
        if (!session_.Stopped()) {
            controls_.Go->click();
        }
    });

    connect(c.View, &ViewCanvas::Resized, this, [this] { Run([this] { FormResize(); }); });

    // The timer repeats about three times a second, whether or not a run is going. Starting it
    // only arms it: the first tick comes later from the event loop, not within this call.
    timer_.setInterval(300);
    connect(&timer_, &QTimer::timeout, this, [this] { Run([this] { TimerTimer(); }); });
    timer_.start();

    MainMenuActions& m = menu_;
    // Qt flips a checkable item before it emits triggered, so the handler already finds the new
    // tick. Setting the tick from code does not emit this signal.
    connect(m.ShowSpin, &QAction::triggered, this, [this] { Run([this] { ShowSpinClick(); }); });
    connect(m.ShowNumbersOfPoints, &QAction::triggered, this,
            [this] { Run([this] { ShowNumbersOfPointsClick(); }); });
    connect(m.New1, &QAction::triggered, this, [this] { Run([this] { New1Click(); }); });
    connect(m.Exit1, &QAction::triggered, this, [this] { Exit1Click(); });
    connect(m.About1, &QAction::triggered, this, [this] { Run([this] { About1Click(); }); });
    // The three help items share one handler and differ only in the name they pass to it.
    connect(m.Help1, &QAction::triggered, this,
            [this] { Run([this] { ShowHelp(QStringLiteral("HlpArtUk")); }); });
    connect(m.RusHelp, &QAction::triggered, this,
            [this] { Run([this] { ShowHelp(QStringLiteral("HlpArtRu")); }); });
    connect(m.PolHelp, &QAction::triggered, this,
            [this] { Run([this] { ShowHelp(QStringLiteral("HlpArtPl")); }); });
    WireFileAndImageCommands();
    WireViewNavigation();
    WireAdditions();
}

// Commands beyond the classic program: diagnostics, single steps, pace, trajectory and image
// export, undo and redo, the session's history.
void MainForm::WireAdditions() {
    const MainMenuActions& m = menu_;
    // The handlers below outlive this method, so they capture copies of these pointers, not
    // references to the locals. The objects must therefore stay in place for as long as the
    // actions can fire.
    RunControl* run = runControl_.get();
    DiagnosticsController* diagnostics = diagnostics_.get();
    ExportCommands* exports = exportCommands_.get();
    UndoCommands* undo = undoCommands_.get();
    SessionRecording* recording = recording_.get();
    const Session* session = &session_;
    // One row for each command; a new one needs only its action and handler here. The row for the
    // automatic pace reads the item's tick when it fires, after Qt has flipped it.
    const struct {
        QAction* action;
        std::function<void()> handler;
    } commands[] = {
        {m.Diagnostics, [diagnostics] { diagnostics->DiagnosticsClick(); }},
        {m.SingleStep,
         [run, recording, session] {
             // The question comes last in the condition, so it is not asked during a run or in
             // image mode; the step then goes ahead at once. Only a refusal ends the command here.
             if (!run->Running() && !session->ImageMode() && !recording->ConfirmGoingOn()) {
                 return;
             }
             run->SingleStepClick();
         }},
        {m.StepBack, [recording] { recording->StepBackClick(); }},
        {m.History, [this] { HistoryClick(); }},
        {m.SaveHistory, [recording] { recording->SaveHistoryClick(); }},
        {m.OpenHistory, [recording] { recording->OpenHistoryClick(); }},
        {m.StepsPerRedraw, [run] { run->StepsPerRedrawClick(); }},
        {m.AutoStepsPerRedraw,
         [run, item = m.AutoStepsPerRedraw] { run->SetAutoStepsPerRedraw(item->isChecked()); }},
        {m.RecordTrajectory, [exports] { exports->RecordTrajectoryClick(); }},
        {m.RecordVideo, [exports] { exports->RecordVideoClick(); }},
        {m.ExportImage, [exports] { exports->ExportImageClick(); }},
        {m.Undo, [undo] { undo->UndoClick(); }},
        {m.Redo, [undo] { undo->RedoClick(); }},
    };
    // The table is gone when this method returns, so each connection keeps its own copy of the
    // handler.
    for (const auto& command : commands) {
        connect(command.action, &QAction::triggered, this,
                [this, handler = command.handler] { Run(handler); });
    }
}

void MainForm::WireFileAndImageCommands() {
    const MainMenuActions& m = menu_;
    FileCommands* files = fileCommands_.get();
    ImageCommands* images = imageCommands_.get();
    const struct {
        QAction* action;
        std::function<void()> handler;
    } commands[] = {
        {m.Open1, [files] { files->Open1Click(); }},
        {m.Save1, [files] { files->Save1Click(); }},
        {m.Saveas1, [files] { files->Saveas1Click(); }},
        {m.Daons1, [images] { images->Daons1Click(); }},
        {m.Spiral1, [images] { images->Spiral1Click(); }},
    };
    for (const auto& command : commands) {
        connect(command.action, &QAction::triggered, this,
                [this, handler = command.handler] { Run(handler); });
    }
    // A button has no QAction, so it cannot be a row of the table above and is connected by
    // itself.
    connect(controls_.Null00, &QToolButton::clicked, this, [this, files] {
        Run([this, files] {
            // Asked before the zeroed scene is offered for saving, not after.
            if (session_.Stopped() && !session_.ImageMode() && !recording_->ConfirmGoingOn()) {
                return;
            }
            files->Null00Click();
        });
    });
}

void MainForm::WireViewNavigation() {
    ViewNavigation* nav = viewNavigation_.get();
    const MainFormControls& c = controls_;
    // These handlers all belong to one object and take no arguments, so plain member pointers are
    // enough, where the other tables need std::function.
    const struct {
        QToolButton* button;
        void (ViewNavigation::*handler)();
    } pad[] = {
        {c.DaoTeta, &ViewNavigation::DaoTetaClick},
        {c.DaoTeta1, &ViewNavigation::DaoTeta1Click},
        {c.DaoPsi, &ViewNavigation::DaoPsiClick},
        {c.DaoPsi1, &ViewNavigation::DaoPsi1Click},
        {c.DaoPhi, &ViewNavigation::DaoPhiClick},
        {c.DaoPhi1, &ViewNavigation::DaoPhi1Click},
        {c.DaoStop, &ViewNavigation::DaoStopClick},
        {c.DaoBack, &ViewNavigation::DaoBackClick},
        {c.DaoForvard, &ViewNavigation::DaoForvardClick},
    };
    for (const auto& button : pad) {
        connect(button.button, &QToolButton::clicked, this, [this, nav, handler = button.handler] {
            Run([nav, handler] { (nav->*handler)(); });
        });
    }
    // The four directions sit in a menu that is not shown, so they are reached by Ctrl with the
    // arrow keys; a shortcut emits triggered just as a click does.
    const MainMenuActions& m = menu_;
    const struct {
        QAction* action;
        void (ViewNavigation::*handler)();
    } commands[] = {
        {m.Left1, &ViewNavigation::Left1Click},
        {m.Right1, &ViewNavigation::Right1Click},
        {m.Up1, &ViewNavigation::Up1Click},
        {m.Down1, &ViewNavigation::Down1Click},
        {m.MoveToCenter, &ViewNavigation::MoveToCenterClick},
    };
    for (const auto& command : commands) {
        connect(command.action, &QAction::triggered, this, [this, nav, handler = command.handler] {
            Run([nav, handler] { (nav->*handler)(); });
        });
    }
    // This signal follows any change of the value, including one made by code, not only a drag.
    // The starting value of 5 was set while the slider was built, before this connection, so it
    // does not reach the handler.
    connect(c.TrackBar, &QSlider::valueChanged, this,
            [this, nav](int position) { Run([nav, position] { nav->TrackBarChange(position); }); });
    connect(c.View, &ViewCanvas::MousePressed, this, [this, nav](Qt::MouseButton b, QPoint at) {
        Run([nav, b, at] { nav->FormMouseDown(b, at); });
    });
    connect(c.View, &ViewCanvas::MouseReleased, this, [this, nav](Qt::MouseButton b, QPoint at) {
        Run([nav, b, at] { nav->FormMouseUp(b, at); });
    });
    connect(c.View, &ViewCanvas::WheelTurned, this,
            [this, nav](int notches) { Run([nav, notches] { nav->WheelZoom(notches); }); });
}

}  // namespace kelvarin::ui
