#pragma once

#include <QMainWindow>
#include <QTimer>
#include <memory>

#include "ui/common/guard.h"
#include "ui/common/holding_dialogs.h"
#include "ui/main/main_form_controls.h"
#include "ui/main/session.h"

namespace kelvarin::ui {

class UserDialogs;
class ParameterPanel;
class Listing;
class RunControl;
class RunPanel;
class HelpWindow;
class EditDlg;
class FileCommands;
class ImageCommands;
class ViewNavigation;
class DiagnosticsController;
class ExportCommands;
class UndoCommands;
class SessionRecording;
class HistoryWindow;

/// The main window. It builds the controls and the menu, runs start-up and wires every control
/// to the handlers of its subsystem; the drawing, listing, parameter and run handlers it offers
/// here are the ones other subsystems call.
class MainForm : public QMainWindow {
    Q_OBJECT

  public:
    MainForm(Session& session, UserDialogs& dialogs, QWidget* parent = nullptr);
    ~MainForm() override;

    Session& session() { return session_; }
    UserDialogs& dialogs() { return dialogs_; }
    MainFormControls& controls() { return controls_; }
    MainMenuActions& menu() { return menu_; }
    RunControl& runControl() { return *runControl_; }
    RunPanel& runPanel() { return *runPanel_; }
    EditDlg& editDlg() { return *editDlg_; }
    FileCommands& fileCommands() { return *fileCommands_; }
    ImageCommands& imageCommands() { return *imageCommands_; }
    ViewNavigation& viewNavigation() { return *viewNavigation_; }
    DiagnosticsController& diagnostics() { return *diagnostics_; }
    ExportCommands& exportCommands() { return *exportCommands_; }
    ParameterPanel& parameterPanel() { return *parameterPanel_; }
    UndoCommands& undoCommands() { return *undoCommands_; }
    SessionRecording& recording() { return *recording_; }
    /// The History window once it has been opened, else null.
    HistoryWindow* historyWindow() const { return historyWindow_; }

    /// Runs a handler behind the guard that shows any failure in a message box.
    template <typename Handler>
    void Run(Handler&& handler) {
        Guarded(dialogs_, session_, std::forward<Handler>(handler));
    }

    /// Start-up: view values, the start file, and the last scene, the easy square or the figure.
    void FormCreate();

    /// Shows what the session says changed: the view, the listing, the parameter boxes, the
    /// name, and through the run panel the run buttons, the lights and the step counter.
    void FollowSession(Changes what);

    void RedrawView();
    void DrawScene();
    void DrawFigure();
    void FillListing();
    void ShowParameters();

    /// What a paint of the window does besides copying the picture: re-centre, draw (turning
    /// the figure once more), and in scene mode take the start file's name and refresh the listing.
    void FormPaint();
    /// Re-centres and lays out the bottom panel for the window's new size, then redraws.
    void FormResize();

    void TimerTimer();
    void ShowSpinClick();
    void ShowNumbersOfPointsClick();
    void New1Click();
    void Exit1Click();
    void About1Click();
    void ShowHelp(const QString& page);
    /// View > History: the History window beside the main one, showing where the session is.
    void HistoryClick();

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void WireControls();
    void WireFileAndImageCommands();
    void WireViewNavigation();
    void WireAdditions();
    bool ReadLastScene();
    void ShowFigure();

    Session& session_;
    /// The dialogs every command uses: the ones given, with the run held while one is open.
    HoldingDialogs dialogs_;
    MainFormControls controls_;
    MainMenuActions menu_;
    std::unique_ptr<ParameterPanel> parameterPanel_;
    std::unique_ptr<Listing> listing_;
    std::unique_ptr<RunControl> runControl_;
    std::unique_ptr<RunPanel> runPanel_;
    std::unique_ptr<FileCommands> fileCommands_;
    std::unique_ptr<ImageCommands> imageCommands_;
    std::unique_ptr<ViewNavigation> viewNavigation_;
    std::unique_ptr<DiagnosticsController> diagnostics_;
    std::unique_ptr<ExportCommands> exportCommands_;
    std::unique_ptr<UndoCommands> undoCommands_;
    std::unique_ptr<SessionRecording> recording_;
    HistoryWindow* historyWindow_ = nullptr;
    std::unique_ptr<HelpWindow> helpWindow_;
    std::unique_ptr<EditDlg> editDlg_;
    QTimer timer_;
    bool shown_ = false;
};

}  // namespace kelvarin::ui
