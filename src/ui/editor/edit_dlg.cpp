/*
 * Runs the taon editor dialog: fills its boxes and grid from the session's scene, switches the
 * grid's view and connects the buttons to their handlers. The grid's current row decides which
 * taon the boxes show, and moving to another row reloads them. Handlers that may fail pass through
 * Run, which has the failure reported and then returns the focus to the box at fault. The dialog
 * outlives a single use, so PrepareToOpen has to reload it before it is shown again.
 */
#include "ui/editor/edit_dlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <algorithm>
#include <utility>

#include "ui/common/edit_boxes.h"
#include "ui/common/guard.h"
#include "ui/common/user_dialogs.h"
#include "ui/common/widget_helpers.h"
#include "ui/main/session.h"

namespace kelvarin::ui {

namespace {

// The controls sit at fixed coordinates laid out for this size: the grid, for example, ends at 386
// + 397 = 783 of the 787 pixels.
constexpr int ClientWidth = 787;
constexpr int ClientHeight = 447;

}  // namespace

EditDlg::EditDlg(Session& session, UserDialogs& dialogs, QWidget* parent)
    : QDialog(parent), session_(session), dialogs_(dialogs), boxes_(session.DecimalSeparator()) {
    setObjectName(QStringLiteral("EditDlg"));
    setWindowTitle(QStringLiteral(" Editing of gravon's values"));
    // Has to come before the controls are built, because their labels derive font and pixel size
    // from the dialog's font at that moment.
    setFont(ProgramFont(QStringLiteral("MS Sans Serif"), 11));
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);

    controls_ = BuildEditDlgControls(*this);
    ShowTextFromStartInEveryBox(this);
    setFixedSize(ClientWidth, ClientHeight);
    // Centring uses the dialog's own rectangle, so the fixed size must already be set. Without a
    // screen the position is left alone.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }

    QTableView* table = controls_.DaonsTable;
    table->setModel(&grid_);
    corner_ = InstallCornerCaption(table);
    FillEditorGrid();
    // Taon 1 the first time; afterwards the taon selected last.
    table->setCurrentIndex(grid_.index(0, 0));
    // setModel gives the table a new selection model, so this connection must come after it.
    // Coming after setCurrentIndex too, it does not fire for the initial row; PrepareToOpen loads
    // the boxes.
    connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        Run([this] {
            ShowGridTaon();
            FillEditorGrid();
        });
    });
    // A double click anywhere on the grid, headers included, switches the view.
    table->viewport()->installEventFilter(this);
    // A scroll area's mouse events arrive at its viewport, so the filter is installed there and
    // not on the header itself.
    table->horizontalHeader()->viewport()->installEventFilter(this);
    table->verticalHeader()->viewport()->installEventFilter(this);

    EditDlgControls& c = controls_;
    connect(c.Submit, &QPushButton::clicked, this, [this] { Run([this] { SubmitClick(); }); });
    connect(c.Saveas, &QPushButton::clicked, this, [this] { Run([this] { SaveasClick(); }); });
    connect(c.OKBtn, &QPushButton::clicked, this, [this] { Run([this] { OKBtnClick(); }); });
    connect(c.CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    for (const DistanceCalculator& calculator : c.Calculators) {
        // The calculator is captured by value: the copied pointers stay good as long as the
        // dialog's widgets do, whatever becomes of the loop variable.
        connect(calculator.Calculate, &QPushButton::clicked, this, [this, calculator] {
            Run([&] { CalculateDistance(calculator, grid_, session_.DecimalSeparator()); });
        });
        connect(calculator.Reset, &QPushButton::clicked, this,
                [calculator] { ResetCalculator(calculator); });
    }
    // Enter presses "&Yes" while the focus is on the selected taon, and OK elsewhere.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { ChooseDefaultButton(now); });
    // Distances measured in one scene say nothing of the next: another scene opened, rebuilt or
    // replaced by the figure starts the calculators afresh.
    connect(&session_, &Session::changed, this, [this](Changes what) {
        // The flag is used up by the next announcement of any kind, so one ExpectOwnResult call
        // covers just one change. The Mode change after that resets the calculators again.
        const bool own = std::exchange(ownResultExpected_, false);
        if ((what & Change::Mode) && !own) {
            for (const DistanceCalculator& calculator : controls_.Calculators) {
                ResetCalculator(calculator);
            }
        }
    });
}

EditDlg::~EditDlg() = default;

// The inner catch only notes the box and rethrows, leaving the report to Guarded. For any other
// exception no box is noted and the focus is not moved.
void EditDlg::Run(const std::function<void()>& handler) {
    QLineEdit* failed = nullptr;
    Guarded(dialogs_, session_, [&] {
        try {
            handler();
        } catch (const BoxConversionError& error) {
            failed = error.Box();
            throw;
        }
    });
    if (failed != nullptr) {
        ReturnFocusTo(failed);  // after the message: the box to correct
    }
}

void EditDlg::ChooseDefaultButton(QWidget* focus) {
    // focusChanged is sent for the whole application, so the widget may be null or belong to
    // another window.
    if (focus == nullptr || focus->window() != this ||
        qobject_cast<QPushButton*>(focus) != nullptr) {
        return;  // a focused button keeps the choice made before it
    }
    const auto& taon = controls_.TaonBoxes;
    const bool onTaon =
        focus == controls_.DaoTrue || std::find(taon.begin(), taon.end(), focus) != taon.end();
    // OK is the fallback. With the focus in EditCal2Part1, for example, the choice starts as OK
    // and the loop below turns it into Calculate 2.
    QPushButton* button = onTaon ? controls_.Submit : controls_.OKBtn;
    // A calculator's taon numbers are typed to be measured, not to save the scene.
    for (const DistanceCalculator& calculator : controls_.Calculators) {
        if (focus == calculator.Part1 || focus == calculator.Part2) {
            button = calculator.Calculate;
        }
    }
    if (!button->isDefault()) {
        button->setDefault(true);
    }
}

void EditDlg::PrepareToOpen() {
    // A result left from an earlier use must not pass for this one's answer.
    setResult(QDialog::Rejected);
    // The dialog opens with the focus where it was left.
    controls_.OKBtn->setDefault(true);
    // Returns without choosing when nothing has the focus or a push button has it; the OK default
    // set just before then stands.
    ChooseDefaultButton(focusWidget());
    stateChanged_ = false;
    LoadEditorFields();
}

void EditDlg::FillEditorGrid() {
    grid_.Refresh(session_.State(), showVelocities_, session_.DecimalSeparator());
    if (corner_ != nullptr) {
        corner_->setText(grid_.CornerText());
        corner_->update();
    }
}

void EditDlg::ShowGridTaon() {
    const Scene& s = session_.State();
    // Table rows count from 0 and scene slots from 1. With no current row, row() is -1, which max
    // raises to 0, so slot 1 is shown.
    const int r = std::max(0, controls_.DaonsTable->currentIndex().row()) + 1;
    shownTaon_ = r;
    controls_.NumberOfTaon->setText(QString::number(r));
    // Must keep the order of TaonBoxes, where V comes before U.
    const Extended values[6] = {s.X[r], s.Y[r], s.Z[r], s.V[r], s.U[r], s.W[r]};
    for (std::size_t n = 0; n < controls_.TaonBoxes.size(); ++n) {
        boxes_.Show(controls_.TaonBoxes[n], values[n]);
    }
    controls_.DaoTrue->setChecked(s.IsPresent(r));
}

void EditDlg::ShowParameterBoxes() {
    const auto parameters = ScalarParameters(session_.State());
    for (std::size_t n = 0; n < controls_.ParameterBoxes.size(); ++n) {
        // Box and value are paired by index alone, so ScalarParameters and ParameterBoxes must
        // list the parameters in the same order.
        boxes_.Show(controls_.ParameterBoxes[n], *parameters[n]);
    }
}

void EditDlg::LoadEditorFields() {
    controls_.EditFileName->setText(QString::fromStdString(session_.SceneFileName()));
    ShowGridTaon();
    ShowParameterBoxes();
    FillEditorGrid();
}

// The calculators read the grid's text, so the next Calculate measures whichever values are listed
// now. Results already shown stay.
void EditDlg::DaonsTableDblClick() {
    showVelocities_ = !showVelocities_;
    FillEditorGrid();
}

bool EditDlg::eventFilter(QObject* watched, QEvent* event) {
    // Returning true keeps the double click from the table. The first press of the pair has
    // already gone through, so the row under the mouse may have become current.
    if (event->type() == QEvent::MouseButtonDblClick && watched != this) {
        Run([this] { DaonsTableDblClick(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace kelvarin::ui
