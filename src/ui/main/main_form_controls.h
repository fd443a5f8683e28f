#pragma once

#include <array>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSize;
class QSlider;
class QTabWidget;
class QTableView;
class QToolButton;
class QWidget;

namespace kelvarin::ui {

class CircleShape;
class ClickableLabel;
class ViewCanvas;

/// Every control of the main window, named as the program names them (each widget's objectName
/// is its control name). Built once by BuildMainFormControls; the window owns the widgets.
struct MainFormControls {
    ViewCanvas* View = nullptr;
    QWidget* Pan = nullptr;
    QTabWidget* PageControl = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QTableView* DaonsTable = nullptr;
    QPlainTextEdit* Comment = nullptr;
    QLineEdit* FName = nullptr;
    QWidget* Panel1 = nullptr;

    QLabel* Label1 = nullptr;
    ClickableLabel* LTime = nullptr;
    QCheckBox* ShowList = nullptr;
    QLabel* DtLabel = nullptr;
    QCheckBox* Cool = nullptr;
    QSlider* TrackBar = nullptr;
    QToolButton* DaoBack = nullptr;
    QToolButton* DaoTeta = nullptr;
    QToolButton* DaoPsi = nullptr;
    QToolButton* DaoPhi = nullptr;
    QToolButton* DaoStop = nullptr;
    QToolButton* DaoPhi1 = nullptr;
    QToolButton* DaoForvard = nullptr;
    QToolButton* DaoTeta1 = nullptr;
    QToolButton* DaoPsi1 = nullptr;
    QToolButton* Null00 = nullptr;
    CircleShape* ShapeRed = nullptr;
    CircleShape* ShapeLime = nullptr;
    QPushButton* Go = nullptr;
    /// EditDT, then EditA1 .. EditG1, EditA2 .. EditG2, EditA3 .. EditG3.
    std::array<QLineEdit*, 19> ParameterBoxes{};
    /// The group captions "1-50", "51-80", "81-100".
    std::array<QLineEdit*, 3> GroupCaptions{};
};

/// The main menu's commands, named as the program names them.
struct MainMenuActions {
    QAction* New1 = nullptr;
    QAction* Open1 = nullptr;
    QAction* Save1 = nullptr;
    QAction* Saveas1 = nullptr;
    QAction* RecordTrajectory = nullptr;
    QAction* RecordVideo = nullptr;
    QAction* ExportImage = nullptr;
    QAction* SaveHistory = nullptr;
    QAction* OpenHistory = nullptr;
    QAction* Exit1 = nullptr;
    QAction* Undo = nullptr;
    QAction* Redo = nullptr;
    QMenu* Images = nullptr;
    QAction* Daons1 = nullptr;
    QAction* Spiral1 = nullptr;
    QAction* ShowSpin = nullptr;
    QAction* ShowNumbersOfPoints = nullptr;
    QAction* MoveToCenter = nullptr;
    QAction* Diagnostics = nullptr;
    QAction* SingleStep = nullptr;
    QAction* StepBack = nullptr;
    QAction* History = nullptr;
    QAction* StepsPerRedraw = nullptr;
    QAction* AutoStepsPerRedraw = nullptr;
    QAction* Left1 = nullptr;
    QAction* Right1 = nullptr;
    QAction* Up1 = nullptr;
    QAction* Down1 = nullptr;
    QAction* Help1 = nullptr;
    QAction* RusHelp = nullptr;
    QAction* PolHelp = nullptr;
    QAction* About1 = nullptr;
};

/// Creates the view area and the bottom panel with all its controls at their places.
MainFormControls BuildMainFormControls(QMainWindow& window);

/// Creates the main menu; the "Manager" commands are not shown but their shortcuts work.
MainMenuActions BuildMainMenu(QMainWindow& window);

/// Lays out the bottom panel's left half from the left edge of Panel1, as the window resizes, and
/// keeps the window from getting smaller than MinimumCentralSize.
void LayOutBottomPanel(MainFormControls& controls, int panelWidth);

/// The narrowest value column of the listing: it still shows any number with its sign and its
/// exponent.
int MinimumColumnWidth(const QTableView& table);

/// The smallest the window's area below the menu gets: every control of the bottom panel whole
/// and usable (both tabs, the listing's three columns beside its scroll bar, "The easy square" in
/// the name box) and a strip of the view above it.
QSize MinimumCentralSize(const MainFormControls& controls);

}  // namespace kelvarin::ui
