#include "ui/main/main_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSlider>
#include <QToolButton>
#include <functional>

#include "render/render.h"
#include "ui/common/edit_boxes.h"
#include "ui/common/guard.h"
#include "ui/common/small_widgets.h"
#include "ui/common/widget_helpers.h"
#include "ui/diagnostics/diagnostics_controller.h"
#include "ui/editor/edit_dlg.h"
#include "ui/engine/run_control.h"
#include "ui/engine/run_panel.h"
#include "ui/figures/image_commands.h"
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

    resize(OuterWidth, OuterHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    WireControls();
    connect(&session_, &Session::changed, this, [this](Changes what) { FollowSession(what); });
    FormCreate();
    // The editor exists from start-up on, hidden, so it keeps its state between uses.
    editDlg_ = std::make_unique<EditDlg>(session_, dialogs_, this);
}

MainForm::~MainForm() {
    dialogs_.SetHold(nullptr);
}

void MainForm::WireControls() {
    MainFormControls& c = controls_;
    connect(c.Go, &QPushButton::clicked, this, [this] { Run([this] { runControl_->GoClick(); }); });
    // The boxes' ticks are the session's; logic reads them from there.
    connect(c.Cool, &QCheckBox::toggled, this,
            [this](bool on) { Run([this, on] { session_.SetCool(on); }); });
    connect(c.ShowList, &QCheckBox::toggled, this,
            [this](bool on) { Run([this, on] { session_.SetShowListing(on); }); });
    connect(c.LTime, &ClickableLabel::DoubleClicked, this,
            [this] { runControl_->LTimeDblClick(); });

    // Enter starts a run and Esc stops it, wherever the focus is in the window.
    auto* enter = new QShortcut(QKeySequence(Qt::Key_Return), this);
    auto* keypadEnter = new QShortcut(QKeySequence(Qt::Key_Enter), this);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    auto start = [this] {
        if (session_.Stopped() && controls_.Go->isEnabled()) {
            controls_.Go->click();
        }
    };
    connect(enter, &QShortcut::activated, this, start);
    connect(keypadEnter, &QShortcut::activated, this, start);
    connect(escape, &QShortcut::activated, this, [this] {
        if (!session_.Stopped()) {
            controls_.Go->click();
        }
    });

    connect(c.View, &ViewCanvas::Resized, this, [this] { Run([this] { FormResize(); }); });

    timer_.setInterval(300);
    connect(&timer_, &QTimer::timeout, this, [this] { Run([this] { TimerTimer(); }); });
    timer_.start();

    MainMenuActions& m = menu_;
    connect(m.ShowSpin, &QAction::triggered, this, [this] { Run([this] { ShowSpinClick(); }); });
    connect(m.ShowNumbersOfPoints, &QAction::triggered, this,
            [this] { Run([this] { ShowNumbersOfPointsClick(); }); });
    connect(m.New1, &QAction::triggered, this, [this] { Run([this] { New1Click(); }); });
    connect(m.Exit1, &QAction::triggered, this, [this] { Exit1Click(); });
    connect(m.About1, &QAction::triggered, this, [this] { Run([this] { About1Click(); }); });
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
// export.
void MainForm::WireAdditions() {
    const MainMenuActions& m = menu_;
    RunControl* run = runControl_.get();
    DiagnosticsController* diagnostics = diagnostics_.get();
    ExportCommands* exports = exportCommands_.get();
    const struct {
        QAction* action;
        std::function<void()> handler;
    } commands[] = {
        {m.Diagnostics, [diagnostics] { diagnostics->DiagnosticsClick(); }},
        {m.SingleStep, [run] { run->SingleStepClick(); }},
        {m.StepsPerRedraw, [run] { run->StepsPerRedrawClick(); }},
        {m.AutoStepsPerRedraw,
         [run, item = m.AutoStepsPerRedraw] { run->SetAutoStepsPerRedraw(item->isChecked()); }},
        {m.RecordTrajectory, [exports] { exports->RecordTrajectoryClick(); }},
        {m.RecordVideo, [exports] { exports->RecordVideoClick(); }},
        {m.ExportImage, [exports] { exports->ExportImageClick(); }},
    };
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
    connect(controls_.Null00, &QToolButton::clicked, this,
            [this, files] { Run([files] { files->Null00Click(); }); });
}

void MainForm::WireViewNavigation() {
    ViewNavigation* nav = viewNavigation_.get();
    const MainFormControls& c = controls_;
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
    const int panTop = std::max(0, central->height() - PanHeight);
    controls_.Pan->setGeometry(0, panTop, central->width(), PanHeight);
    if (controls_.View->geometry() != QRect(0, 0, central->width(), panTop)) {
        // The canvas reports its own resize, which lands here again.
        controls_.View->setGeometry(0, 0, central->width(), panTop);
        return;
    }
    LayOutBottomPanel(controls_, central->width());
    listing_->ShareRowWidth();
    if (shown_) {
        // A resize repaints the window, and a paint does the paint handler's work.
        FormPaint();
    }
}

void MainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shown_) {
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
    timer_.stop();
    // A movie being recorded is completed, so closing never leaves a broken one.
    exportCommands_->FinishVideo();
    if (helpWindow_) {
        helpWindow_->close();
    }
    event->accept();
}

void MainForm::TimerTimer() {
    if (session_.SpinOn()) {
        RedrawView();
    }
}

void MainForm::ShowSpinClick() {
    session_.SetSpinOn(!session_.SpinOn());
    menu_.ShowSpin->setChecked(session_.SpinOn());
}

void MainForm::ShowNumbersOfPointsClick() {
    session_.SetShowNumbers(!session_.ShowNumbers());
    menu_.ShowNumbersOfPoints->setChecked(session_.ShowNumbers());
}

void MainForm::Exit1Click() {
    close();
}

void MainForm::About1Click() {
    AboutBox about(this);
    dialogs_.ExecDialog(about);
}

void MainForm::ShowHelp(const QString& page) {
    if (!helpWindow_) {
        helpWindow_ = std::make_unique<HelpWindow>(this);
    }
    helpWindow_->ShowPage(page);
}

}  // namespace kelvarin::ui
