/*
 * Ties the session to the main window: it builds the controls and the objects working on them,
 * then updates the widgets as the session announces changes. Session::changed leads to
 * FollowSession, which draws the scene or the figure depending on ImageMode, but draws nothing
 * before the first show. Resizes lead to FormResize, which places the view and the panel and then
 * has FormPaint redraw. The first show, resizes and steps chosen in the history go through Run, so
 * a failure there ends in a message box.
 */
#include "ui/main/main_form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QScreen>

#include "render/render.h"
#include "ui/common/edit_boxes.h"
#include "ui/common/guard.h"
#include "ui/common/small_widgets.h"
#include "ui/common/widget_helpers.h"
#include "ui/common/window_placement.h"
#include "ui/diagnostics/diagnostics_controller.h"
#include "ui/editor/edit_dlg.h"
#include "ui/engine/run_control.h"
#include "ui/engine/run_panel.h"
#include "ui/figures/image_commands.h"
#include "ui/history/history_window.h"
#include "ui/history/session_recording.h"
#include "ui/history/undo_commands.h"
#include "ui/history/undo_keys.h"
#include "ui/main/help_window.h"
#include "ui/main/listing.h"
#include "ui/main/parameter_panel.h"
#include "ui/main/session.h"
#include "ui/storage/export_commands.h"
#include "ui/storage/file_commands.h"
#include "ui/view/view_canvas.h"
#include "ui/view/view_navigation.h"
#include "view/projection.h"

namespace kelvarin::ui {

namespace {

constexpr int OuterWidth = 604;
constexpr int OuterHeight = 431;
constexpr int PanHeight = 182;

}  // namespace

MainForm::MainForm(Session& session, UserDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), session_(session), dialogs_(dialogs) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Kelvarin"));
    setFont(ProgramFont(QStringLiteral("MS Sans Serif"), 11));

    controls_ = BuildMainFormControls(*this);
    ShowTextFromStartInEveryBox(this);
    menu_ = BuildMainMenu(*this);
    // The order from here on is one of dependency: later objects are handed references to earlier
    // ones, such as RunControl to the parameter panel. Moving one up would dereference a pointer
    // still null.
    parameterPanel_ =
        std::make_unique<ParameterPanel>(controls_.ParameterBoxes, session_, dialogs_);
    listing_ = std::make_unique<Listing>(controls_.DaonsTable, session_);
    runControl_ = std::make_unique<RunControl>(session_, dialogs_, *parameterPanel_);
    dialogs_.SetHold(runControl_.get());
    runPanel_ = std::make_unique<RunPanel>(
        RunPanel::Widgets{controls_.Go, controls_.ShapeRed, controls_.ShapeLime, controls_.Null00,
                          controls_.LTime, menu_.Images, menu_.Daons1, menu_.Spiral1,
                          menu_.SingleStep},
        session_);
    fileCommands_ =
        std::make_unique<FileCommands>(session_, dialogs_, *parameterPanel_, *controls_.Comment);
    imageCommands_ =
        std::make_unique<ImageCommands>(session_, dialogs_, *parameterPanel_, *fileCommands_);
    viewNavigation_ = std::make_unique<ViewNavigation>(session_, this);
    diagnostics_ = std::make_unique<DiagnosticsController>(session_, *runControl_, dialogs_, this);
    exportCommands_ =
        std::make_unique<ExportCommands>(session_, *runControl_, dialogs_, *controls_.View,
                                         menu_.RecordTrajectory, menu_.RecordVideo);
    undoCommands_ =
        std::make_unique<UndoCommands>(session_, *parameterPanel_, *menu_.Undo, *menu_.Redo);
    for (QLineEdit* box : controls_.ParameterBoxes) {
        PassUndoKeysWhenNotTyping(*box);
    }
    recording_ =
        std::make_unique<SessionRecording>(session_, *runControl_, *parameterPanel_, dialogs_);

    resize(OuterWidth, OuterHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    WireControls();
    // Connected before FormCreate, so what start-up announces already reaches the widgets. The
    // editor is made only after that, so nothing on this path may use editDlg_.
    connect(&session_, &Session::changed, this, [this](Changes what) { FollowSession(what); });
    FormCreate();
    // The editor exists from start-up on, hidden, so it keeps its state between uses.
    editDlg_ = std::make_unique<EditDlg>(session_, dialogs_, this);
}

// runControl_ is declared after dialogs_ and so is destroyed before it; clearing the hold keeps
// dialogs_ from being left with a pointer to a deleted object.
MainForm::~MainForm() {
    dialogs_.SetHold(nullptr);
}

// `what` may carry several flags at once, so the name, the picture, the listing and the boxes are
// tested separately.
void MainForm::FollowSession(Changes what) {
    runPanel_->Follow(what);
    if (what & Change::FileName) {
        controls_.FName->setText(QString::fromStdString(session_.ShownFileName()));
    }
    if (!shown_) {
        // The window's first paint draws.
    } else if (session_.ImageMode()) {
        // The figure's shown points are its own: taons changed meanwhile do not move them.
        if (what & (Change::Mode | Change::View)) {
            DrawFigure();
        }
    } else if (what & (Change::Mode | Change::Taons | Change::View | Change::Steps)) {
        DrawScene();
    }
    // During a run the listing follows only while Show Listing is ticked; once no run goes on
    // it shows the step in force.
    const bool stepsShown = what & (Change::Steps | Change::RunState);
    // With Show Listing unticked, a step during a run leaves the listing alone; a RunState change
    // that finds the session stopped fills it.
    if ((what & (Change::Mode | Change::Taons)) ||
        (stepsShown && (session_.ShowListing() || session_.Stopped()))) {
        FillListing();
    }
    if (what & Change::Parameters) {
        ShowParameters();
    }
}

void MainForm::RedrawView() {
    if (session_.ImageMode()) {
        DrawFigure();
    } else {
        DrawScene();
    }
}

void MainForm::DrawScene() {
    // Drawn into the canvas's image first; Present comes last, when the picture is complete.
    render::DrawScene(controls_.View->Image(), session_.State(), session_.ViewForPainter(),
                      session_.ShowNumbers());
    controls_.View->Present();
}

void MainForm::DrawFigure() {
    render::DrawFigure(controls_.View->Image(), session_.StateForPainter(), session_.FigureKind(),
                       session_.ViewForPainter(), session_.ShowNumbers());
    controls_.View->Present();
}

void MainForm::FillListing() {
    listing_->FillListing();
}

void MainForm::ShowParameters() {
    parameterPanel_->ShowParameters();
}

// The centre is updated before drawing because both painters use the same view. It depends on the
// top of Pan, so FormResize has to place the panel first.
void MainForm::FormPaint() {
    // The paint handler's own work: it draws here, and the centre is the painters' business.
    view::UpdateViewCenter(session_.ViewForPainter(), frameGeometry().width(), controls_.Pan->y());
    if (session_.ImageMode()) {
        DrawFigure();
    } else {
        session_.SetSceneFileName(session_.LastFileName());
        DrawScene();
        FillListing();
    }
}

void MainForm::FormResize() {
    const QWidget* central = centralWidget();
    // A central area 400 high puts the panel at 400 - 182 = 218, and the view gets the 218 above
    // it. Below 182 the panel starts at 0 and the view has no height.
    const int panTop = std::max(0, central->height() - PanHeight);
    controls_.Pan->setGeometry(0, panTop, central->width(), PanHeight);
    // The layout and the redraw below wait until the view has its final geometry, so they are not
    // done for a pass that still changes it.
    if (controls_.View->geometry() != QRect(0, 0, central->width(), panTop)) {
        // The canvas reports its own resize, which lands here again.
        controls_.View->setGeometry(0, 0, central->width(), panTop);
        return;
    }
    LayOutBottomPanel(controls_, central->width());
    // After the layout, which sets the column width this reads as its minimum.
    listing_->ShareRowWidth();
    if (shown_) {
        // A resize repaints the window, and a paint does the paint handler's work.
        FormPaint();
    }
}

void MainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shown_) {
        // Set before the calls below, since FormResize and FollowSession draw only when it is
        // true. FormPaint is called as well because FormResize returns early when it moves the
        // view.
        shown_ = true;
        Run([this] {
            FormResize();
            FormPaint();
        });
    }
}

void MainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    Run([this] { FormResize(); });
}

void MainForm::closeEvent(QCloseEvent* event) {
    // Closing ends a run in progress and then the program; nothing is saved or asked.
    if (!session_.Stopped()) {
        runControl_->Stop();
    }
    // Stopped after the run and before the movie is completed, so no further tick asks for a
    // redraw.
    timer_.stop();
    // A movie being recorded is completed, so closing never leaves a broken one.
    exportCommands_->FinishVideo();
    if (helpWindow_) {
        helpWindow_->close();
    }
    event->accept();
}

// With spin off a tick does nothing, so ShowSpinClick need not touch the timer.
void MainForm::TimerTimer() {
    if (session_.SpinOn()) {
        RedrawView();
    }
}

void MainForm::ShowSpinClick() {
    session_.SetSpinOn(!session_.SpinOn());
    // Set from the session after the switch, so the menu's tick matches the state in force.
    menu_.ShowSpin->setChecked(session_.SpinOn());
}

void MainForm::ShowNumbersOfPointsClick() {
    session_.SetShowNumbers(!session_.ShowNumbers());
    menu_.ShowNumbersOfPoints->setChecked(session_.ShowNumbers());
}

void MainForm::Exit1Click() {
    // Goes through closeEvent, so leaving by the menu also ends the run and completes a movie.
    close();
}

void MainForm::About1Click() {
    AboutBox about(this);
    dialogs_.ExecDialog(about);
}

void MainForm::ShowHelp(const QString& page) {
    if (!helpWindow_) {
        // Made on first use and kept. It has both a parent and a unique_ptr, which is no double
        // delete: members are destroyed before the base class deletes its remaining children.
        helpWindow_ = std::make_unique<HelpWindow>(this);
    }
    helpWindow_->ShowPage(page);
}

void MainForm::HistoryClick() {
    if (historyWindow_ == nullptr) {
        // Created and connected once, so a chosen step is handled once however often the window is
        // reopened. The parent owns it, hence the plain pointer.
        historyWindow_ = new HistoryWindow(*recording_, session_.DecimalSeparator(), this);
        connect(historyWindow_, &HistoryWindow::StepChosen, this,
                [this](const HistoryPoint& point) {
                    Run([this, point] { recording_->ShowStep(point); });
                });
        // Stepping through the history from its own window: its keys work there too.
        historyWindow_->addActions(
            {menu_.StepBack, menu_.SingleStep, menu_.Undo, menu_.Redo, menu_.Diagnostics});
    }
    // Refreshed at every opening, since the session may have moved on since the last one.
    historyWindow_->Refresh();
    ShowInFrontBeside(*historyWindow_, this);
}

}  // namespace kelvarin::ui
