// The taon editor dialog opened by File > New: its layout, the grid and the selected taon,
// Submit, OK and Save As, and the four distance calculators.

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <functional>
#include <limits>

#include "editor_fixture.h"
#include "text/number_text.h"
#include "ui/common/small_widgets.h"
#include "ui/editor/edit_dlg.h"
#include "ui/engine/run_control.h"
#include "window_fixture.h"

using namespace kelvarin;
using kelvarin::testing::Click;
using kelvarin::testing::ClickRow;
using kelvarin::testing::Grid;
using kelvarin::testing::In;
using kelvarin::testing::PlaceTaon;
using kelvarin::testing::RunnableScene;
using kelvarin::testing::Type;
using kelvarin::testing::UseEditor;
using kelvarin::testing::WindowFixture;

namespace {

// A third has no exact binary or decimal form, so its 15-digit text 0.333333333333333 reads back
// as a different number. A comparison with Third therefore fails if a value took a detour through
// a text box.
const Extended Third = 1.0L / 3.0L;

// The row is scrolled into view first because visualRect gives viewport coordinates, and a click
// can only land on a row that is visible. In the editor's grid a double click switches between
// positions and velocities, so two of them bring the first view back.
void DoubleClickRow(QTableView* table, int row) {
    const QModelIndex index = table->model()->index(row, 0);
    table->scrollTo(index);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(index).center());
}

// Rows and columns count from 0 while taons count from 1: taon 2's Y is row 1, column 1. A cell
// without data gives an empty string, which is what the tests expect for an empty slot.
QString CellText(QTableView* table, int row, int column) {
    return table->model()->index(row, column).data().toString();
}

// Reads the title the model gives for a column. The titles change with the view, X, Y, Z or u(x),
// u(y), u(z), so the tests use them to tell which one is on.
QString HeaderText(QTableView* table, int column) {
    return table->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

// The button in the grid's corner names the view: "Gravons" over positions, "Velo" over
// velocities.
QString CornerText(QDialog& dialog) {
    return In<QAbstractButton>(dialog, "DaonsTableCorner")->text();
}

// Formats a value with the program's own number formatting, for expected texts that can't be
// written down in advance, such as a coordinate after some steps of a run.
QString Shown(Extended value) {
    return QString::fromStdString(text::FormatGeneral(value));
}

// Takes the bytes over unchanged, so comparing the result with a path also proves that nothing
// else, not even a line end, stands in the file.
std::string FileText(const std::string& path) {
    const auto bytes = testing::ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

// Three taons of group 1: 1 at the origin, 2 at (3, 4, 0) and 4 with a third in x; 3 is empty.
Scene ThreeTaons() {
    // The numbers are chosen for easy distances. Between taons 1 and 2 the positions differ by (3,
    // 4, 0), which makes 5, and the velocities by (0, 5, 12), which makes 13. Many expected
    // results below rest on these two, so changing a coordinate here changes them too.
    Scene s = RunnableScene();
    s.A2 = Third;
    PlaceTaon(s, 1, 0, 0, 0, 1, 1, 1);
    PlaceTaon(s, 2, 3, 4, 0, 1, 6, 13);
    s.X[3] = 7;  // kept although the slot is empty
    PlaceTaon(s, 4, Third, -1, 0.5L, 0, 0, 0.25L);
    return s;
}

// A window whose start file names a scene of ThreeTaons with the step count at 5.
std::string OpenThreeTaons(WindowFixture& w, const char* name = "three.kvrn") {
    // The order matters: the scene file must exist before the start file names it, and both before
    // Open, which loads the scene.
    const std::string path = w.WriteScene(name, ThreeTaons());
    w.WriteStartFile(path);
    w.Open();
    // A count other than 0 makes the reset visible: New sets it to 0 after an OK and leaves it at
    // 5 after a cancel. It is set after Open so that loading can't overwrite it.
    w.session->SetStepCount(5);
    // The label is given the same 5 by hand, so that the tests can check label and session
    // separately.
    w.form->controls().LTime->setText(QStringLiteral("5"));
    return path;
}

}  // namespace

// Qt Test calls the private slots one after the other as separate tests; a slot ending in _data
// fills the table for the test of the same name, which then runs once per row. Each test builds
// its own WindowFixture, so none depends on what another left behind. QVERIFY and QCOMPARE return
// from the function they stand in, so a failed check inside a UseEditor lambda ends that lambda,
// and the lines after UseEditor still run.
class EditorTest : public QObject {
    Q_OBJECT

  private slots:
    void editorIsCreatedHiddenWithItsControls();
    void firstOpeningShowsTaonOneAndPositions();
    void gridViewAndSelectionPersistBetweenOpenings();
    void keysMoveTheSelection();
    void numberBoxesFilterKeys();
    void escapeInAnyBoxCancels_data();
    void escapeInAnyBoxCancels();
    void enterInABoxPressesItsDefaultButton_data();
    void enterInABoxPressesItsDefaultButton();
    void defaultButtonFollowsTheFocus();

    void submitStoresTheTaonAndItsCopies();
    void submitOfAnAbsentTaonEmptiesItsRowAndBack();
    void escapeAndCloseBoxKeepWhatWasSubmitted();

    void okWritesTheSceneAndMakesItCurrent();
    void okFromTheFigureSwitchesToSceneMode();
    void okWithTheSaveDialogCancelledClosesWithNothingApplied();
    void saveAsWritesACopyAndKeepsTheNames();
    void boxThatDoesNotConvertStopsTheCommand();
    void failedWriteChangesNothing();
    void runIsHeldWhileTheEditorIsOpen();

    void calculatorsMeasureBetweenGridRows();
    void calculatorsReadTheVelocitiesView();
    void calculatorErrorsKeepTheResult();
    void calculatorOverflowNamesTheCalculator();
    void resetClearsOneCalculatorOnly();
    void anotherSceneClearsTheCalculators();
};

// Looks at the dialog through editDlg() without opening it, so the values checked are those it is
// built with, before any scene data or focus change has touched them.
void EditorTest::editorIsCreatedHiddenWithItsControls() {
    WindowFixture w;
    OpenThreeTaons(w);
    ui::EditDlg& dialog = w.form->editDlg();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.objectName(), QString("EditDlg"));
    QCOMPARE(dialog.windowTitle(), QString(" Editing of gravon's values"));
    QCOMPARE(dialog.size(), QSize(787, 447));

    // Each geometry is x, y, width and height relative to the control's parent, so {8, 32, 25, 21}
    // is a box 25 wide and 21 high at (8, 32).
    const struct {
        const char* name;
        QRect geometry;
    } places[] = {
        {"EditCal1Part1", {8, 32, 25, 21}},    {"EditCal1Part2", {48, 32, 25, 21}},
        {"EditResult1", {80, 32, 97, 21}},     {"Calculate1", {8, 56, 65, 25}},
        {"Reset1", {80, 56, 97, 25}},          {"EditCal2Part1", {8, 112, 25, 21}},
        {"Calculate2", {8, 136, 65, 25}},      {"EditCal3Part2", {232, 32, 25, 21}},
        {"EditResult3", {264, 32, 97, 21}},    {"Reset4", {264, 136, 97, 25}},
        {"EditCal4Part1", {192, 112, 25, 21}}, {"EditDT", {32, 216, 65, 21}},
        {"EditX", {240, 200, 121, 21}},        {"EditY", {240, 224, 121, 21}},
        {"EditZ", {240, 248, 121, 21}},        {"EditV", {240, 288, 121, 21}},
        {"EditU", {240, 312, 121, 21}},        {"EditW", {240, 336, 121, 21}},
        {"Submit", {224, 387, 65, 25}},        {"EditA1", {408, 16, 97, 21}},
        {"EditG1", {408, 136, 97, 21}},        {"EditB2", {536, 40, 97, 21}},
        {"EditF3", {664, 112, 97, 21}},        {"Edit1", {408, 160, 49, 21}},
        {"Edit2", {536, 160, 49, 21}},         {"Edit8", {664, 160, 49, 21}},
        {"DaonsTable", {386, 182, 397, 230}},  {"EditFileName", {8, 419, 593, 24}},
        {"OKBtn", {623, 418, 75, 26}},         {"CancelBtn", {703, 418, 75, 26}},
    };
    // The pointer is checked before it is used, and the control's name is the failure message,
    // since the loop would otherwise not tell which entry is wrong.
    for (const auto& place : places) {
        QWidget* widget = In<QWidget>(dialog, place.name);
        QVERIFY2(widget != nullptr, place.name);
        QCOMPARE(widget->geometry(), place.geometry);
    }
    // For these three the position alone is fixed; their width and height are left open.
    QCOMPARE(In<QWidget>(dialog, "Saveas")->pos(), QPoint(296, 387));
    QCOMPARE(In<QWidget>(dialog, "DaoTrue")->pos(), QPoint(224, 368));
    QCOMPARE(In<QWidget>(dialog, "NumberOfTaon")->pos(), QPoint(320, 165));

    const struct {
        const char* name;
        const char* caption;
    } captions[] = {{"Submit", "&Yes"},
                    {"Saveas", "Save As"},
                    {"OKBtn", "OK"},
                    {"CancelBtn", "Cancel"},
                    {"Calculate4", "Calculate 4"},
                    {"Reset2", "Reset 2"},
                    {"DaoTrue", "There is Gravon"}};
    // text() returns the caption with its mnemonic mark, hence "&Yes" and not "Yes".
    for (const auto& caption : captions) {
        QCOMPARE(In<QAbstractButton>(dialog, caption.name)->text(), QString(caption.caption));
    }
    // The spacing is part of the comparison: three blanks after the 1 in the first text, one after
    // the 51 in the second.
    QCOMPARE(In(dialog, "Edit1")->text(), QString("1   -:-  50"));
    QCOMPARE(In(dialog, "Edit2")->text(), QString("51 -:- 80"));
    QCOMPARE(In(dialog, "Edit8")->text(), QString("81 -:-100"));
    // OK is the default button from the start; later the focus moves that role to other buttons.
    QVERIFY(In<QPushButton>(dialog, "OKBtn")->isDefault());
    for (const char* name : {"EditResult1", "EditFileName", "Edit8"}) {
        QVERIFY2(In(dialog, name)->isReadOnly(), name);
    }
    // Building the dialog must not run it: no modal dialog has been recorded yet.
    QVERIFY(w.dialogs.modalDialogsShown.isEmpty());
}

// Opens the editor once and cancels, checking first what it shows without any click and then that
// the main window and the session came through unchanged.
void EditorTest::firstOpeningShowsTaonOneAndPositions() {
    WindowFixture w;
    const std::string path = OpenThreeTaons(w);
    // Read before the editor opens, to compare with the same box after Cancel.
    const QString mainA1 = w.form->controls().ParameterBoxes[1]->text();
    UseEditor(w, [&](ui::EditDlg& d) {
        // Taon 1 is selected although no row has been clicked.
        QCOMPARE(In<QLabel>(d, "NumberOfTaon")->text(), QString("1"));
        QCOMPARE(In(d, "EditX")->text(), QString("0"));
        QCOMPARE(In(d, "EditW")->text(), QString("1"));
        QVERIFY(In<QCheckBox>(d, "DaoTrue")->isChecked());
        QCOMPARE(In(d, "EditFileName")->text(), QString::fromStdString(path));
        QCOMPARE(In(d, "EditDT")->text(), QString("0.001"));
        QCOMPARE(In(d, "EditB3")->text(), QString("2.718"));
        // A2 holds Third, and the box shows it cut to 15 digits. The exact value stays in the
        // scene as long as the box is not edited.
        QCOMPARE(In(d, "EditA2")->text(), QString("0.333333333333333"));

        QTableView* table = Grid(d);
        // The grid has a row for each of the 100 slots, not only for the three that hold taons.
        QCOMPARE(table->model()->rowCount(), 100);
        QCOMPARE(table->model()->columnCount(), 3);
        QCOMPARE(CornerText(d), QString("Gravons"));
        QCOMPARE(HeaderText(table, 0), QString("X"));
        QCOMPARE(HeaderText(table, 2), QString("Z"));
        // Header section 99 is labelled 100, as the numbers shown start at 1.
        QCOMPARE(table->model()->headerData(99, Qt::Vertical, Qt::DisplayRole).toString(),
                 QString("100"));
        QCOMPARE(CellText(table, 1, 1), QString("4"));
        QCOMPARE(CellText(table, 2, 0), QString());  // an empty slot
        QCOMPARE(CellText(table, 3, 0), QString("0.333333333333333"));
        Click(d, "CancelBtn");
    });
    // Compares the whole list, so a second dialog or a message box shown on the way would fail
    // here too.
    QCOMPARE(w.dialogs.modalDialogsShown, QStringList{"EditDlg"});
    // Cancel with nothing stored leaves the main window as it was.
    QCOMPARE(w.session->StepCount(), 5);
    QCOMPARE(w.form->controls().LTime->text(), QString("5"));
    QCOMPARE(w.form->controls().ParameterBoxes[1]->text(), mainA1);
    QVERIFY(w.dialogs.errors.isEmpty());
}

// The selected taon and the grid's view belong to the dialog and survive closing it, while the box
// texts are loaded from the scene at each opening. The first lambda changes all of these and the
// second one tells them apart.
void EditorTest::gridViewAndSelectionPersistBetweenOpenings() {
    WindowFixture w;
    OpenThreeTaons(w);
    UseEditor(w, [&](ui::EditDlg& d) {
        // Row 3 is taon 4, whose X is Third and whose W is 0.25.
        ClickRow(Grid(d), 3);
        QCOMPARE(In<QLabel>(d, "NumberOfTaon")->text(), QString("4"));
        QCOMPARE(In(d, "EditX")->text(), QString("0.333333333333333"));
        QCOMPARE(In(d, "EditW")->text(), QString("0.25"));
        // Switches the grid to velocities; the header, the corner and the cells must all follow.
        DoubleClickRow(Grid(d), 3);
        QVERIFY(d.ShowVelocities());
        QCOMPARE(CornerText(d), QString("Velo"));
        QCOMPARE(HeaderText(Grid(d), 0), QString("u(x)"));
        QCOMPARE(HeaderText(Grid(d), 2), QString("u(z)"));
        // In the velocities view row 1, column 2 is the W of taon 2, which is 13.
        QCOMPARE(CellText(Grid(d), 1, 2), QString("13"));
        Type(d, "EditX", "9");  // never submitted
        // A parameter is taken over by OK or Save As, and Cancel follows instead, so the 8 must be
        // gone at the next opening.
        Type(d, "EditA1", "8");
        Click(d, "CancelBtn");
    });
    UseEditor(w, [&](ui::EditDlg& d) {
        QCOMPARE(In<QLabel>(d, "NumberOfTaon")->text(), QString("4"));
        QCOMPARE(Grid(d)->currentIndex().row(), 3);
        QCOMPARE(CornerText(d), QString("Velo"));
        QCOMPARE(HeaderText(Grid(d), 1), QString("u(y)"));
        QCOMPARE(In(d, "EditX")->text(), QString("0.333333333333333"));  // loaded anew
        QCOMPARE(In(d, "EditA1")->text(), QString("1"));
        // A second double click, this time on another row, leads back to positions: the row
        // doesn't matter for the switch.
        DoubleClickRow(Grid(d), 0);
        QVERIFY(!d.ShowVelocities());
        QCOMPARE(CornerText(d), QString("Gravons"));
        QCOMPARE(HeaderText(Grid(d), 1), QString("Y"));
        QCOMPARE(CellText(Grid(d), 1, 1), QString("4"));
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    // Still the exact third, although its shortened text was shown twice: showing a value never
    // writes it back.
    QCOMPARE(w.State().X[4], Third);
    QCOMPARE(w.State().A1, 1.0L);
}

// Moves the selection with the arrow keys and checks that the boxes follow, through a slot with a
// taon, an empty one and back to the first.
void EditorTest::keysMoveTheSelection() {
    WindowFixture w;
    OpenThreeTaons(w);
    UseEditor(w, [&](ui::EditDlg& d) {
        QTableView* table = Grid(d);
        Type(d, "EditX", "9");  // thrown away when another taon is chosen
        // The key goes straight to the grid, so it works although Type left the focus in EditX.
        QTest::keyClick(table, Qt::Key_Down);
        QCOMPARE(In<QLabel>(d, "NumberOfTaon")->text(), QString("2"));
        QCOMPARE(In(d, "EditX")->text(), QString("3"));
        QCOMPARE(In(d, "EditY")->text(), QString("4"));
        QCOMPARE(In(d, "EditV")->text(), QString("1"));
        QVERIFY(In<QCheckBox>(d, "DaoTrue")->isChecked());
        QTest::keyClick(table, Qt::Key_Down);
        QCOMPARE(In<QLabel>(d, "NumberOfTaon")->text(), QString("3"));
        QCOMPARE(In(d, "EditX")->text(), QString("7"));  // an empty slot keeps its values
        QVERIFY(!In<QCheckBox>(d, "DaoTrue")->isChecked());
        // Twice up from slot 3 ends at taon 1. Its X is 0 again and not the 9 typed at the start,
        // so leaving a taon dropped the unsubmitted text.
        QTest::keyClick(table, Qt::Key_Up);
        QTest::keyClick(table, Qt::Key_Up);
        QCOMPARE(In<QLabel>(d, "NumberOfTaon")->text(), QString("1"));
        QCOMPARE(In(d, "EditX")->text(), QString("0"));
    });
    QCOMPARE(w.State().X[1], 0.0L);
}

namespace {

// Every number box of the editor: the parameters, the selected taon and the calculators.
const char* const NumberBoxNames[] = {
    "EditDT",        "EditA1",        "EditB1",        "EditC1",        "EditD1",
    "EditF1",        "EditG1",        "EditA2",        "EditB2",        "EditC2",
    "EditD2",        "EditF2",        "EditG2",        "EditA3",        "EditB3",
    "EditC3",        "EditD3",        "EditF3",        "EditG3",        "EditX",
    "EditY",         "EditZ",         "EditV",         "EditU",         "EditW",
    "EditCal1Part1", "EditCal1Part2", "EditCal2Part1", "EditCal2Part2", "EditCal3Part1",
    "EditCal3Part2", "EditCal4Part1", "EditCal4Part2"};

// Tells the six boxes that Submit stores from the others, so that the Enter test can work out
// which button should be the default one.
bool IsTaonBox(const QString& name) {
    return QStringList{"EditX", "EditY", "EditZ", "EditV", "EditU", "EditW"}.contains(name);
}

}  // namespace

// Types both wanted and unwanted characters into each number box and checks what got through. The
// filter works on single characters and doesn't ask whether the text makes a number.
void EditorTest::numberBoxesFilterKeys() {
    WindowFixture w;
    OpenThreeTaons(w);
    UseEditor(w, [&](ui::EditDlg& d) {
        for (const char* name : NumberBoxNames) {
            // From "a1 ,x-.eE+" the characters 1, comma, minus and point remain, in the order
            // typed. Both decimal separators pass, whichever one is in force, and the "E" of an
            // exponent does not.
            Type(d, name, "a1 ,x-.eE+");
            for (const char control : {'\t', '\r', '\x01', '\x1b', '\x7f'}) {
                // Control characters typed as such, with no key of their own: nothing goes in.
                QTest::sendKeyEvent(QTest::KeyAction::Click, In(d, name), Qt::Key_unknown,
                                    QString(QChar(control)), Qt::NoModifier);
            }
            QCOMPARE(In(d, name)->text(), QString("1,-."));
        }
        // The carriage return and the escape character sent above were plain text without their
        // key, so neither pressed a button nor cancelled the dialog.
        QVERIFY(d.isVisible());
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    // Leaving with Escape converts nothing, so the texts "1,-." raise no error.
    QVERIFY(w.dialogs.errors.isEmpty());
    QCOMPARE(w.dialogs.saveDialogsShown, 0);
}

// One table row per box gives each a fresh window and puts the box's name into the failure report.
void EditorTest::escapeInAnyBoxCancels_data() {
    QTest::addColumn<QString>("box");
    for (const char* name : NumberBoxNames) {
        QTest::newRow(name) << QString(name);
    }
}

// Sends Escape to the box itself rather than to the dialog, to prove that a box with typed text in
// it lets the key through.
void EditorTest::escapeInAnyBoxCancels() {
    QFETCH(QString, box);
    WindowFixture w;
    OpenThreeTaons(w);
    // A copy, not a reference, so it keeps the values from before the editor opened.
    const Scene before = w.State();
    // Neither Accepted (1) nor Rejected (0), so the check below also fails if the lambda never got
    // as far as storing a result.
    int result = -1;
    UseEditor(w, [&](ui::EditDlg& d) {
        Type(d, qPrintable(box), "7");
        QTest::keyClick(In(d, box), Qt::Key_Escape);
        QVERIFY(!d.isVisible());
        result = d.result();
    });
    QCOMPARE(result, int(QDialog::Rejected));
    // The taons are compared by SameTaonState; the parameter A1 is checked on its own in the next
    // line.
    QVERIFY(testing::SameTaonState(w.State(), before));
    QCOMPARE(w.State().A1, before.A1);
    QCOMPARE(w.session->StepCount(), 5);  // New did not go on
    QCOMPARE(w.dialogs.saveDialogsShown, 0);
    QVERIFY(w.dialogs.errors.isEmpty());
}

// Runs each box with the main Return key, then repeats four of them with the keypad's Enter: two
// taon boxes, a parameter and a calculator box. The suffix in the row name keeps the repeated rows
// apart.
void EditorTest::enterInABoxPressesItsDefaultButton_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("keypad");
    for (const char* name : NumberBoxNames) {
        QTest::addRow("%s", name) << QString(name) << false;
    }
    for (const char* name : {"EditX", "EditW", "EditC2", "EditCal4Part2"}) {
        QTest::addRow("%s, keypad Enter", name) << QString(name) << true;
    }
}

// The selected taon's boxes submit it with "&Yes" and the dialog stays; a calculator's boxes
// measure with its "Calculate" and the dialog stays; every other box presses OK, which takes the
// parameters over, writes the scene and closes the dialog.
void EditorTest::enterInABoxPressesItsDefaultButton() {
    QFETCH(QString, box);
    QFETCH(bool, keypad);
    WindowFixture w;
    OpenThreeTaons(w);
    const std::string saved = w.folder.File("entered.kvrn");
    // The answer is prepared for every box, even where no save dialog may appear; the counter
    // saveDialogsShown tells later whether it was asked for.
    w.dialogs.saveAnswers = {QString::fromStdString(saved)};
    const bool submits = IsTaonBox(box);
    const bool calculator = box.startsWith("EditCal");
    // The character at position 7 is the calculator's number: "EditCal3Part1" gives "3", and from
    // it "Calculate3" and "EditResult3".
    const QString number = calculator ? box.mid(7, 1) : QString();
    const QString calculate = "Calculate" + number;
    const QString result = "EditResult" + number;
    int dialogResult = -1;
    UseEditor(w, [&](ui::EditDlg& d) {
        ClickRow(Grid(d), 1);  // taon 2
        if (calculator) {
            // The other number box of the calculator names taon 1.
            const QString other = box.endsWith("Part1") ? box.left(box.size() - 1) + "2"
                                                        : box.left(box.size() - 1) + "1";
            Type(d, qPrintable(other), "1");
        }
        // Calculator boxes need a taon number; the others get 0.5, which binary holds exactly, so
        // the comparisons below can be exact. It also differs from all six values of taon 2.
        Type(d, qPrintable(box), calculator ? "2" : "0.5");
        // Checked before the key is pressed: typing put the focus into the box, and that alone
        // must have chosen the button.
        QCOMPARE(In<QPushButton>(d, "Submit")->isDefault(), submits);
        QCOMPARE(In<QPushButton>(d, "OKBtn")->isDefault(), !submits && !calculator);
        if (calculator) {
            QVERIFY(In<QPushButton>(d, qPrintable(calculate))->isDefault());
        }
        if (keypad) {
            // Qt knows two keys here, Key_Enter on the keypad and Key_Return on the main block,
            // and both must press the button.
            QTest::keyClick(In(d, box), Qt::Key_Enter, Qt::KeypadModifier);
        } else {
            QTest::keyClick(In(d, box), Qt::Key_Return);
        }
        // OK is the one button of the three that closes the dialog.
        QCOMPARE(d.isVisible(), submits || calculator);
        QCOMPARE(In(d, box)->text(), QString(calculator ? "2" : "0.5"));  // nothing inserted
        dialogResult = d.result();
        if (calculator) {
            // Taons 1 and 2 of the three-taon scene are apart: a distance, not the reset "0".
            QVERIFY(In(d, qPrintable(result))->text() != "0");
        }
        // After OK the dialog is already closed, so there is no focus to check and nothing left to
        // reject.
        if (submits || calculator) {
            QCOMPARE(QApplication::focusWidget(), In(d, box));  // the user goes on editing
            d.reject();
        }
    });
    QVERIFY2(w.dialogs.errors.isEmpty(), qPrintable(w.dialogs.errors.join(" | ")));
    const Scene& s = w.State();
    if (submits || calculator) {
        QCOMPARE(dialogResult, int(QDialog::Rejected));
        QCOMPARE(w.dialogs.saveDialogsShown, 0);
        if (submits) {
            // The array and the list of names share one order, so the box's index in the list
            // finds the field it must have changed.
            const Extended taon[6] = {s.X[2], s.Y[2], s.Z[2], s.V[2], s.U[2], s.W[2]};
            const QStringList names{"EditX", "EditY", "EditZ", "EditV", "EditU", "EditW"};
            QCOMPARE(taon[names.indexOf(box)], 0.5L);
        }
        // What follows concerns the parameter boxes, the ones that press OK.
        return;
    }
    QCOMPARE(dialogResult, int(QDialog::Accepted));
    QCOMPARE(w.dialogs.saveDialogsShown, 1);
    QCOMPARE(w.session->SceneFileName(), saved);
    // The names stand in the order of ScalarParameters: DT, then A to G of the groups 1, 2 and 3.
    // The index found here is used in that list, so the two must be kept in step.
    const QStringList names{"EditDT", "EditA1", "EditB1", "EditC1", "EditD1", "EditF1", "EditG1",
                            "EditA2", "EditB2", "EditC2", "EditD2", "EditF2", "EditG2", "EditA3",
                            "EditB3", "EditC3", "EditD3", "EditF3", "EditG3"};
    const auto at = static_cast<std::size_t>(names.indexOf(box));
    QCOMPARE(*ScalarParameters(s)[at], 0.5L);
    // The file is read back as well, to show that the new value went to disk and not just into the
    // running scene.
    Scene written;
    storage::UnpackSceneRecord(storage::ReadSceneFile(saved), written);
    QCOMPARE(*ScalarParameters(written)[at], 0.5L);
}

// Walks the focus through the dialog and checks the default button at each stop. Boxes and
// controls of the selected taon make it "&Yes"; the grid and the parameters give it back to OK.
void EditorTest::defaultButtonFollowsTheFocus() {
    WindowFixture w;
    OpenThreeTaons(w);
    UseEditor(w, [&](ui::EditDlg& d) {
        auto* ok = In<QPushButton>(d, "OKBtn");
        auto* submit = In<QPushButton>(d, "Submit");
        // Tab from the last taon box to the presence box, to "&Yes", and on to "Save As".
        In(d, "EditW")->setFocus(Qt::TabFocusReason);
        QVERIFY(submit->isDefault() && !ok->isDefault());
        QTest::keyClick(In(d, "EditW"), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), In<QWidget>(d, "DaoTrue"));
        QVERIFY(submit->isDefault());
        // setChecked changes the box without moving the focus, so the next Tab still starts from
        // it.
        In<QCheckBox>(d, "DaoTrue")->setChecked(false);
        QTest::keyClick(In<QWidget>(d, "DaoTrue"), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(submit));
        QVERIFY(submit->isDefault());
        QTest::keyClick(submit, Qt::Key_Return);  // "&Yes" with the presence box cleared
        QVERIFY(d.isVisible());
        // Submit took over the cleared presence box: slot 1 is now empty.
        QVERIFY(!w.State().IsPresent(1));
        // Into the grid: OK again.
        Grid(d)->setFocus(Qt::MouseFocusReason);
        QVERIFY(ok->isDefault() && !submit->isDefault());
        // Puts the focus where the next opening has to find it.
        In(d, "EditX")->setFocus(Qt::MouseFocusReason);
        d.reject();
    });
    // The next opening chooses by the box the focus was left in.
    UseEditor(w, [&](ui::EditDlg& d) {
        // Nothing in this lambda has set the focus yet, so it is the one left from the last
        // opening, and the default button must already match it.
        QVERIFY(QApplication::focusWidget() == In(d, "EditX"));
        QVERIFY(In<QPushButton>(d, "Submit")->isDefault());
        In(d, "EditA1")->setFocus(Qt::MouseFocusReason);
        QVERIFY(In<QPushButton>(d, "OKBtn")->isDefault());
        d.reject();
    });
    QVERIFY(w.dialogs.errors.isEmpty());
}

// Follows one Submit through everything it has to update: the taon's own values, the Next and
// Shown copies, the grid, the boxes and the main window.
void EditorTest::submitStoresTheTaonAndItsCopies() {
    WindowFixture w;
    Scene scene = ThreeTaons();
    // EditY shows only 15 digits of this value and is not touched below, so any writing back of
    // its text would change Y.
    scene.Y[2] = Third;
    scene.Present[2] = 2;  // any byte but 0 is a taon
    w.WriteStartFile(w.WriteScene("s.kvrn", scene));
    w.Open();
    UseEditor(w, [&](ui::EditDlg& d) {
        ClickRow(Grid(d), 1);
        QVERIFY(In<QCheckBox>(d, "DaoTrue")->isChecked());
        Type(d, "EditX", "0.75");
        Type(d, "EditW", "-2");
        Click(d, "Submit");
        const Scene& s = w.State();
        QCOMPARE(s.X[2], 0.75L);
        QCOMPARE(s.Y[2], Third);  // an untouched box keeps the exact value
        QCOMPARE(s.W[2], -2.0L);
        // The presence byte was 2 when loaded; Submit stores a plain 1 for a checked box.
        QCOMPARE(int(s.Present[2]), 1);
        // The Next and Shown copies must agree with the new values, including Y, which was not
        // edited.
        QCOMPARE(s.NextX[2], 0.75L);
        QCOMPARE(s.NextY[2], Third);
        QCOMPARE(s.NextW[2], -2.0L);
        QCOMPARE(s.ShownX[2], 0.75L);
        QCOMPARE(s.ShownY[2], Third);
        QCOMPARE(CellText(Grid(d), 1, 0), QString("0.75"));
        // The boxes show what was stored, again exactly.
        QCOMPARE(In(d, "EditX")->text(), QString("0.75"));
        // A box counts as untouched again after Submit; otherwise the next Submit would read its
        // shortened text instead of keeping the exact value.
        QVERIFY(!In(d, "EditX")->isModified());
        QVERIFY(d.isVisible());
        Click(d, "CancelBtn");
    });
    // Cancel came after Submit and did not undo it.
    QCOMPARE(w.State().X[2], 0.75L);
    // The main window shows the taon where it now is, and nothing else changed there.
    QCOMPARE(CellText(w.form->controls().DaonsTable, 1, 0), QString("0.75"));
    QVERIFY(!w.session->ImageMode());
    QCOMPARE(w.session->StepCount(), 0);
    QVERIFY(w.dialogs.errors.isEmpty());
    QCOMPARE(w.dialogs.saveDialogsShown, 0);
}

// Submit stores the numbers even when the presence box is cleared. The row goes blank while the
// values remain in the slot, ready to return when the taon does.
void EditorTest::submitOfAnAbsentTaonEmptiesItsRowAndBack() {
    WindowFixture w;
    OpenThreeTaons(w);
    UseEditor(w, [&](ui::EditDlg& d) {
        ClickRow(Grid(d), 1);
        In<QCheckBox>(d, "DaoTrue")->setChecked(false);
        Type(d, "EditZ", "2.5");
        Click(d, "Submit");
        QVERIFY(!w.State().IsPresent(2));
        QCOMPARE(w.State().Z[2], 2.5L);
        // X and Z are both blank, although the slot still holds 3 and 2.5.
        QCOMPARE(CellText(Grid(d), 1, 0), QString());
        QCOMPARE(CellText(Grid(d), 1, 2), QString());

        // Only X is typed this time. Y is still the old 4, and Z is the 2.5 submitted while the
        // slot was empty.
        In<QCheckBox>(d, "DaoTrue")->setChecked(true);
        Type(d, "EditX", "-3");
        Click(d, "Submit");
        QVERIFY(w.State().IsPresent(2));
        QCOMPARE(CellText(Grid(d), 1, 0), QString("-3"));
        QCOMPARE(CellText(Grid(d), 1, 1), QString("4"));
        QCOMPARE(CellText(Grid(d), 1, 2), QString("2.5"));

        // A taon placed in an empty slot.
        ClickRow(Grid(d), 2);
        In<QCheckBox>(d, "DaoTrue")->setChecked(true);
        Click(d, "Submit");
        // The 7 is the X that ThreeTaons left in the empty slot; marking it present brings it into
        // the grid.
        QCOMPARE(CellText(Grid(d), 2, 0), QString("7"));
        QCOMPARE(w.State().NextX[3], 7.0L);
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    QVERIFY(w.State().IsPresent(3));
    QCOMPARE(w.State().X[2], -3.0L);
}

// Leaves the editor in two ways, by Escape and by the close box. Both count as a cancel, yet what
// Submit stored before stays in the scene.
void EditorTest::escapeAndCloseBoxKeepWhatWasSubmitted() {
    WindowFixture w;
    OpenThreeTaons(w);
    int result = -1;
    UseEditor(w, [&](ui::EditDlg& d) {
        Type(d, "EditX", "1.5");
        Click(d, "Submit");
        QTest::keyClick(&d, Qt::Key_Escape);
        QVERIFY(!d.isVisible());
        result = d.result();
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(w.State().X[1], 1.5L);

    UseEditor(w, [&](ui::EditDlg& d) {
        // The second opening loads the 1.5 from the scene, where the first one had put it.
        QCOMPARE(In(d, "EditX")->text(), QString("1.5"));
        Type(d, "EditY", "2.5");
        Click(d, "Submit");
        d.close();  // the close box
        QVERIFY(!d.isVisible());
        result = d.result();
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(w.State().Y[1], 2.5L);
    QCOMPARE(w.session->StepCount(), 5);  // New did not go on after a cancel
    QVERIFY(w.dialogs.errors.isEmpty());
}

// The full path of an OK: taon changes already submitted, parameters read from their boxes, the
// file written, the names switched to it and the main window refreshed.
void EditorTest::okWritesTheSceneAndMakesItCurrent() {
    WindowFixture w;
    // The reserved bytes of the file read travel into the file written.
    storage::SceneRecord original{};
    // Different values other than 0, so that bytes lost, cleared or swapped on the way show up in
    // the comparison.
    original[190] = 0xAB;
    original[191] = 0xCD;
    original[6292] = 1;
    original[6295] = 4;
    const std::string opened = w.folder.File("opened.kvrn");
    // From here on original must hold the whole record as written, since the opened file is
    // compared with it at the end.
    storage::WriteSceneFile(opened, ThreeTaons(), original);
    w.WriteStartFile(opened);
    w.Open();
    w.session->SetStepCount(5);
    const std::string saved = w.folder.File("saved.kvrn");
    w.dialogs.saveAnswers = {QString::fromStdString(saved)};

    UseEditor(w, [&](ui::EditDlg& d) {
        ClickRow(Grid(d), 1);
        Type(d, "EditX", "1.5");
        Click(d, "Submit");
        Type(d, "EditDT", "0.01");
        Type(d, "EditA1", "2.5");
        In(d, "EditG3")->setText("-1E-5");  // pasted: "E" cannot be typed
        // setText clears the box's modified flag, and an unmodified box keeps its stored value.
        // The flag is set by hand to leave the box as a paste by the user would.
        In(d, "EditG3")->setModified(true);
        Click(d, "OKBtn");
        QCOMPARE(d.result(), int(QDialog::Accepted));
    });
    QVERIFY(w.dialogs.errors.isEmpty());
    QCOMPARE(w.dialogs.saveDialogsShown, 1);

    const Scene& s = w.State();
    QCOMPARE(s.DT, 0.01L);
    QCOMPARE(s.A1, 2.5L);
    QCOMPARE(s.A2, Third);  // untouched: exact
    QCOMPARE(s.G3, -1e-5L);
    QCOMPARE(s.X[2], 1.5L);
    // Packing on top of the old record keeps the bytes that belong to no scene value, so the
    // comparison covers the entire file, not just the numbers.
    storage::SceneRecord expected = original;
    storage::PackSceneRecord(s, expected);
    QVERIFY(storage::ReadSceneFile(saved) == expected);
    QVERIFY(storage::ReadSceneFile(opened) == original);  // the opened file is left alone

    // The session's current name, its last name and the start file all have to move to the new
    // file, or the next start would open the old one.
    QCOMPARE(w.session->SceneFileName(), saved);
    QCOMPARE(w.session->LastFileName(), saved);
    QCOMPARE(FileText(w.StartFilePath()), saved);
    QVERIFY(w.session->SceneHasFile());
    // These are the slots with a taon. OK brings the copies of all three into line, not just those
    // of taon 2, which was submitted.
    for (int i : {1, 2, 4}) {
        QCOMPARE(s.NextX[i], s.X[i]);
        QCOMPARE(s.ShownX[i], s.X[i]);
        QCOMPARE(s.ShownZ[i], s.Z[i]);
        QCOMPARE(s.NextW[i], s.W[i]);
    }
    ui::MainFormControls& c = w.form->controls();
    QVERIFY(!w.session->ImageMode());
    QVERIFY(c.Go->isEnabled());
    QVERIFY(c.Null00->isEnabled());
    QCOMPARE(c.FName->text(), QString::fromStdString(saved));
    // Down from 5: after an OK, New starts the count again, and the label follows.
    QCOMPARE(w.session->StepCount(), 0);
    QCOMPARE(c.LTime->text(), QString("0"));
    // The main window's boxes use the same order as the scene's parameters: 0 is DT, 1 is A1 and
    // 18 is G3.
    QCOMPARE(c.ParameterBoxes[0]->text(), QString("0.01"));
    QCOMPARE(c.ParameterBoxes[1]->text(), QString("2.5"));
    QCOMPARE(c.ParameterBoxes[18]->text(), QString("-1E-5"));
    QCOMPARE(CellText(c.DaonsTable, 1, 0), QString("1.5"));
}

// At a first start the window shows the figure and no scene file. Submit alone must leave that
// picture standing; OK then turns to the scene and shows its taons.
void EditorTest::okFromTheFigureSwitchesToSceneMode() {
    WindowFixture w;
    w.Open();  // first start: the figure
    QVERIFY(w.session->ImageMode());
    // While the figure is up, the Shown arrays hold its points. One is kept here to compare after
    // Submit.
    const Extended figurePoint = w.State().ShownX[2];
    const std::string saved = w.folder.File("first.kvrn");
    w.dialogs.saveAnswers = {QString::fromStdString(saved)};
    UseEditor(w, [&](ui::EditDlg& d) {
        In<QCheckBox>(d, "DaoTrue")->setChecked(true);
        Type(d, "EditX", "0.5");
        Click(d, "Submit");
        QCOMPARE(w.State().ShownX[2], figurePoint);  // the figure's points stay as they are
        Type(d, "EditA1", "1");
        Click(d, "OKBtn");
    });
    const Scene& s = w.State();
    QVERIFY(!w.session->ImageMode());
    // Now that the scene is on view, the shown point is the X submitted for taon 1.
    QCOMPARE(s.ShownX[1], 0.5L);
    QCOMPARE(s.A1, 1.0L);
    QVERIFY(w.form->controls().Go->isEnabled());
    QCOMPARE(w.form->controls().FName->text(), QString::fromStdString(saved));
    QCOMPARE(FileText(w.StartFilePath()), saved);
    QVERIFY(std::filesystem::exists(saved));
    QVERIFY(w.dialogs.errors.isEmpty());
}

// Cancelling the save dialog is not the same as cancelling the editor. The editor still closes as
// accepted, but no parameter is applied, no file is written and no name changes.
void EditorTest::okWithTheSaveDialogCancelledClosesWithNothingApplied() {
    WindowFixture w;
    const std::string path = OpenThreeTaons(w);
    // The distance from a directory iterator to its end is the number of entries, so comparing it
    // later shows that no new file appeared.
    const auto before = std::distance(std::filesystem::directory_iterator(w.folder.path()),
                                      std::filesystem::directory_iterator());
    // An empty optional makes the fixture's save dialog act as if the user had cancelled it.
    w.dialogs.saveAnswers = {std::nullopt};
    UseEditor(w, [&](ui::EditDlg& d) {
        Type(d, "EditA1", "7");
        Click(d, "OKBtn");
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Accepted));
    });
    QCOMPARE(w.dialogs.saveDialogsShown, 1);
    const Scene& s = w.State();
    QCOMPARE(s.A1, 1.0L);  // not applied
    QCOMPARE(w.session->SceneFileName(), path);
    QCOMPARE(FileText(w.StartFilePath()), path);
    QCOMPARE(std::distance(std::filesystem::directory_iterator(w.folder.path()),
                           std::filesystem::directory_iterator()),
             before);
    // New brings the main window up to date as after any OK.
    QCOMPARE(w.session->StepCount(), 0);
    QCOMPARE(w.form->controls().LTime->text(), QString("0"));
    QCOMPARE(w.form->controls().FName->text(), QString::fromStdString(path));
    QCOMPARE(w.form->controls().ParameterBoxes[1]->text(), QString("1"));
    QVERIFY(w.dialogs.errors.isEmpty());
}

// Save As takes over the parameters and writes a file like OK, but the editor stays open and the
// session goes on with the old file name.
void EditorTest::saveAsWritesACopyAndKeepsTheNames() {
    WindowFixture w;
    const std::string path = OpenThreeTaons(w);
    const std::string copy = w.folder.File("copy.kvrn");
    w.dialogs.saveAnswers = {QString::fromStdString(copy)};
    UseEditor(w, [&](ui::EditDlg& d) {
        Type(d, "EditX", "-0.5");
        Click(d, "Submit");
        // Typed but not confirmed by any button before Save As, which has to read the parameter
        // boxes itself.
        Type(d, "EditB1", "9");
        Click(d, "Saveas");
        QVERIFY(d.isVisible());
        QVERIFY(d.result() != QDialog::Accepted);
        // The name box shows the copy only while this opening lasts; the next opening below shows
        // the session's own file again.
        QCOMPARE(In(d, "EditFileName")->text(), QString::fromStdString(copy));
        QCOMPARE(In(d, "EditB1")->text(), QString("9"));
        Click(d, "CancelBtn");
    });
    const Scene& s = w.State();
    QCOMPARE(s.B1, 9.0L);  // taken over, and kept although the editor was cancelled
    Scene written;
    storage::UnpackSceneRecord(storage::ReadSceneFile(copy), written);
    QCOMPARE(written.B1, 9.0L);
    QCOMPARE(written.X[1], -0.5L);
    QCOMPARE(written.A2, Third);
    QCOMPARE(w.session->SceneFileName(), path);
    QCOMPARE(w.session->LastFileName(), path);
    QCOMPARE(FileText(w.StartFilePath()), path);
    QCOMPARE(w.form->controls().FName->text(), QString::fromStdString(path));
    QCOMPARE(w.session->StepCount(), 5);
    // The main window shows the parameter in force.
    QCOMPARE(w.form->controls().ParameterBoxes[2]->text(), QString("9"));

    UseEditor(w, [&](ui::EditDlg& d) {
        QCOMPARE(In(d, "EditFileName")->text(), QString::fromStdString(path));
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    QVERIFY(w.dialogs.errors.isEmpty());
}

// Each case puts one text that is no number among good ones. The command has to convert all its
// boxes before it stores anything, or the good values ahead of the bad one would already be in the
// scene.
void EditorTest::boxThatDoesNotConvertStopsTheCommand() {
    const struct {
        const char* command;
        const char* box;
        const char* text;
        char separator;
    } cases[] = {{"Submit", "EditY", "1.2.3", '.'}, {"Submit", "EditW", "-", '.'},
                 {"OKBtn", "EditG3", "-", '.'},     {"OKBtn", "EditA1", "0,5", '.'},
                 {"OKBtn", "EditDT", "0.5", ','},   {"Saveas", "EditDT", "", '.'},
                 {"Saveas", "EditC2", "1,2,3", ','}};
    for (const auto& c : cases) {
        const QString label = QString("%1 with %2 '%3'").arg(c.command, c.box, c.text);
        // The fixture takes the decimal separator, as the same kind of text can be right or wrong
        // by it: "0,5" fails under a point and "0.5" under a comma. A new window per case keeps
        // the errors apart.
        WindowFixture w(c.separator);
        const std::string path = OpenThreeTaons(w);
        // An answer that must not be used: conversion comes before the save dialog, so a bad box
        // means the dialog is never shown.
        w.dialogs.saveAnswers = {QString::fromStdString(w.folder.File("new.kvrn"))};
        UseEditor(w, [&](ui::EditDlg& d) {
            In<QCheckBox>(d, "DaoTrue")->setChecked(false);
            // X and Z are on either side of Y for the Submit cases; B1 and F3 do the same for OK
            // and Save As. A plain "4" is valid under both separators.
            Type(d, "EditX", "4");  // good boxes before and after the bad one
            Type(d, "EditZ", "4");
            Type(d, "EditB1", "4");
            Type(d, "EditF3", "4");
            Type(d, c.box, QString::fromLatin1(c.text));
            Click(d, c.command);
            QVERIFY2(d.isVisible(), qPrintable(label));
            QVERIFY(d.result() != QDialog::Accepted);
            // The text is left as typed, so the user can correct it.
            QCOMPARE(In(d, c.box)->text(), QString::fromLatin1(c.text));
            Click(d, "CancelBtn");
        });
        QCOMPARE(w.dialogs.errors,
                 QStringList{QString("'%1' is not a valid floating point value").arg(c.text)});
        const Scene& s = w.State();
        // The cleared presence box was not taken over either; slot 1 still holds its taon at the
        // origin.
        QVERIFY2(s.IsPresent(1), qPrintable(label));
        QCOMPARE(s.X[1], 0.0L);
        QCOMPARE(s.Z[1], 0.0L);
        // The values RunnableScene came with, not the 4 typed into both boxes.
        QCOMPARE(s.B1, 2.718L);
        QCOMPARE(s.F3, 20.0L);
        QCOMPARE(w.dialogs.saveDialogsShown, 0);
        QVERIFY(!std::filesystem::exists(w.folder.File("new.kvrn")));
        QCOMPARE(w.session->SceneFileName(), path);
        QCOMPARE(w.session->StepCount(), 5);
    }
}

// The boxes are fine here and the save dialog is answered, but the write fails. Scene and names
// may change only after a successful write, so both commands have to leave everything as it was.
void EditorTest::failedWriteChangesNothing() {
    for (const char* command : {"OKBtn", "Saveas"}) {
        WindowFixture w;
        const std::string path = OpenThreeTaons(w);
        // The folder in this path doesn't exist, so the file can't be created.
        const std::string unreachable = w.folder.File("no such folder/x.kvrn");
        w.dialogs.saveAnswers = {QString::fromStdString(unreachable)};
        UseEditor(w, [&](ui::EditDlg& d) {
            Type(d, "EditB1", "4");
            Click(d, command);
            QVERIFY2(d.isVisible(), command);
            QVERIFY(d.result() != QDialog::Accepted);
            // The name box also keeps the old path; it may not announce a file that was never
            // written.
            QCOMPARE(In(d, "EditFileName")->text(), QString::fromStdString(path));
            Click(d, "CancelBtn");
        });
        QCOMPARE(w.dialogs.errors.size(), 1);
        const Scene& s = w.State();
        QCOMPARE(s.B1, 2.718L);
        QCOMPARE(w.session->SceneFileName(), path);
        QCOMPARE(w.session->LastFileName(), path);
        QCOMPARE(FileText(w.StartFilePath()), path);
        QCOMPARE(w.form->controls().FName->text(), QString::fromStdString(path));
        QCOMPARE(w.session->StepCount(), 5);
    }
}

// Starts a run, opens the editor in the middle of it and checks that the steps stop for as long as
// it is open and go on afterwards by themselves.
void EditorTest::runIsHeldWhileTheEditorIsOpen() {
    WindowFixture w;
    OpenThreeTaons(w);
    ui::MainForm& form = *w.form;
    form.controls().Go->click();
    // The count starts at 5, so 8 means three steps have been done. qWaitFor keeps the event loop
    // going meanwhile and gives up after 20 seconds.
    QVERIFY(QTest::qWaitFor([&] { return w.session->StepCount() >= 8; }, 20000));
    int heldAt = -1;
    UseEditor(w, [&](ui::EditDlg& d) {
        heldAt = w.session->StepCount();
        const Extended x = w.State().X[1];
        // qWait goes on handling events, so a run that wasn't held would make steps during these
        // 100 milliseconds.
        QTest::qWait(100);
        QCOMPARE(w.session->StepCount(), heldAt);
        QCOMPARE(w.State().X[1], x);
        QCOMPARE(In(d, "EditX")->text(), Shown(x));
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    // The run was held, not ended: it still counts as running, and the button still offers "Stop".
    QVERIFY(form.runControl().Running());
    QCOMPARE(form.controls().Go->text(), QString("Stop"));
    // Several steps beyond the held count show that the run really goes on, and not just that one
    // late step arrived.
    QVERIFY(QTest::qWaitFor([&] { return w.session->StepCount() > heldAt + 2; }, 20000));
    form.controls().Go->click();
    QVERIFY(w.session->Stopped());
    QVERIFY(w.dialogs.errors.isEmpty());
}

void EditorTest::anotherSceneClearsTheCalculators() {
    WindowFixture w;
    Scene scene = RunnableScene();
    PlaceTaon(scene, 1, 0, 0, 0);
    PlaceTaon(scene, 2, 3, 4, 0);
    // Both files hold the same scene, so the calculators can't be cleared because of different
    // contents; opening it must be enough.
    const std::string first = w.WriteScene("first.kvrn", scene);
    const std::string second = w.WriteScene("second.kvrn", scene);
    w.WriteStartFile(first);
    w.Open();
    // Fills all four calculators with taons 1 and 2 and leaves by Escape. The scene in force must
    // have these two 5 apart, as each result is checked.
    const auto measure = [&w] {
        UseEditor(w, [&](ui::EditDlg& d) {
            for (int n = 1; n <= 4; ++n) {
                const QString number = QString::number(n);
                Type(d, qPrintable("EditCal" + number + "Part1"), "1");
                Type(d, qPrintable("EditCal" + number + "Part2"), "2");
                QTest::mouseClick(In<QPushButton>(d, "Calculate" + number), Qt::LeftButton);
                QCOMPARE(In(d, "EditResult" + number)->text(), QString("5"));
            }
            QTest::keyClick(&d, Qt::Key_Escape);
        });
    };
    // Reads the texts from the closed dialog, so no opening can refresh them first. The order is
    // first taon, second taon, result, for each calculator in turn.
    const auto calculatorTexts = [&w] {
        QStringList texts;
        for (int n = 1; n <= 4; ++n) {
            const QString number = QString::number(n);
            for (const QString& box : {"EditCal" + number + "Part1", "EditCal" + number + "Part2",
                                       "EditResult" + number}) {
                texts << w.form->editDlg().findChild<QLineEdit*>(box)->text();
            }
        }
        return texts;
    };
    // Four calculators with three boxes each make the 12 texts.
    const QStringList cleared(12, QStringLiteral("0"));
    const QStringList measured = {"1", "2", "5", "1", "2", "5", "1", "2", "5", "1", "2", "5"};

    // Opening another scene, the easy square or the figure: the old results go.
    const std::function<void()> replacements[] = {
        [&w, second] {
            w.dialogs.openAnswers = {QString::fromStdString(second)};
            w.form->menu().Open1->trigger();
        },
        [&w] { w.form->menu().Daons1->trigger(); },
        [&w] { w.form->menu().Spiral1->trigger(); },
    };
    for (const auto& replace : replacements) {
        // Each round starts from this scene, because the replacement before it may have left the
        // figure, and measure needs its two taons. The round that replaces it with itself shows
        // that loading the same scene again clears the calculators too.
        w.form->menu().Daons1->trigger();
        measure();
        QCOMPARE(calculatorTexts(), measured);
        replace();
        QCOMPARE(calculatorTexts(), cleared);
    }
    // What happens to the same scene keeps them: a run, the editor's own OK.
    w.form->menu().Daons1->trigger();
    measure();
    // A step may move the taons, yet the old results stay: the texts are cleared when a scene is
    // replaced, not when it changes.
    w.form->menu().SingleStep->trigger();
    const std::string saved = w.folder.File("saved.kvrn");
    w.dialogs.saveAnswers = {QString::fromStdString(saved)};
    UseEditor(w, [&](ui::EditDlg& d) { Click(d, "OKBtn"); });
    QCOMPARE(w.session->SceneFileName(), saved);
    QCOMPARE(calculatorTexts(), measured);
    QVERIFY(w.dialogs.errors.isEmpty());
}

// Runs all four calculators with both separators and checks order, a taon against itself and a
// result with a fraction.
void EditorTest::calculatorsMeasureBetweenGridRows() {
    for (const char separator : {'.', ','}) {
        WindowFixture w(separator);
        Scene scene = RunnableScene();
        PlaceTaon(scene, 1, 0, 0, 0);
        PlaceTaon(scene, 2, 3, 4, 0);
        // Halfway between the other two: from the origin to (1.5, 2, 0) is the root of 2.25 + 4,
        // which is 2.5.
        PlaceTaon(scene, 3, 1.5L, 2, 0);
        w.WriteStartFile(w.WriteScene("triangle.kvrn", scene));
        w.Open();
        // The result is written with the separator in force. The grid's texts use it too, so under
        // a comma the calculator has to read "1,5" correctly to get here.
        const QString half = separator == '.' ? "2.5" : "2,5";
        UseEditor(w, [&](ui::EditDlg& d) {
            const struct {
                const char* first;
                // Swapping the two taons must give the same distance, and taon 2 against itself
                // gives 0.
                const char* second;
                QString distance;
            } pairs[] = {{"1", "2", "5"}, {"2", "1", "5"}, {"2", "2", "0"}, {"1", "3", half}};
            for (int n = 1; n <= 4; ++n) {
                const QString number = QString::number(n);
                for (const auto& pair : pairs) {
                    Type(d, qPrintable("EditCal" + number + "Part1"), pair.first);
                    Type(d, qPrintable("EditCal" + number + "Part2"), pair.second);
                    QTest::mouseClick(In<QPushButton>(d, "Calculate" + number), Qt::LeftButton);
                    QCOMPARE(In(d, "EditResult" + number)->text(), pair.distance);
                }
            }
            QTest::keyClick(&d, Qt::Key_Escape);
        });
        QVERIFY(w.dialogs.errors.isEmpty());
    }
}

// The calculators work on what the grid shows. Switching the view changes their result without a
// new taon number, and digits beyond those displayed play no part.
void EditorTest::calculatorsReadTheVelocitiesView() {
    WindowFixture w;
    OpenThreeTaons(w);
    // Taon 5 lies a hair beside taon 4, closer than the grid's 15 digits tell.
    Scene& s = w.ArrangeState();
    PlaceTaon(s, 5, Third + 1e-17L, -1, 0.5L);
    // Makes sure the two X values really differ, so that the 0 expected below comes from the
    // texts. It needs an Extended finer than a double, which would swallow 1e-17 next to a third.
    QVERIFY(s.X[5] != s.X[4]);
    UseEditor(w, [&](ui::EditDlg& d) {
        Type(d, "EditCal2Part1", "1");
        Type(d, "EditCal2Part2", "2");
        Click(d, "Calculate2");
        QCOMPARE(In(d, "EditResult2")->text(), QString("5"));
        DoubleClickRow(Grid(d), 0);
        // Same numbers in the boxes, but the grid now shows velocities.
        Click(d, "Calculate2");
        QCOMPARE(In(d, "EditResult2")->text(), QString("13"));  // (1,1,1) to (1,6,13)
        // The grid's texts count, not the state behind them.
        DoubleClickRow(Grid(d), 0);
        Type(d, "EditCal2Part1", "4");
        Type(d, "EditCal2Part2", "5");
        Click(d, "Calculate2");
        QCOMPARE(In(d, "EditResult2")->text(), QString("0"));
        // The second box still names taon 5, so this measures from the origin to
        // (0.333333333333333, -1, 0.5).
        Type(d, "EditCal2Part1", "1");
        Click(d, "Calculate2");
        // The expected value is built from the 15-digit text, as the calculator does it, and not
        // from Third.
        const Extended shortThird = 0.333333333333333L;
        QCOMPARE(In(d, "EditResult2")->text(),
                 Shown(std::sqrt(shortThird * shortThird + 1 + 0.25L)));
        QTest::keyClick(&d, Qt::Key_Escape);
    });
}

// Feeds one calculator with bad input of each kind. Every time there must be a single message
// naming the calculator and the taon at fault, the old result must stay and the focus must return
// to the box in question.
void EditorTest::calculatorErrorsKeepTheResult() {
    const QString first = "Calculation of distance 3, first taon: ";
    const QString second = "Calculation of distance 3, second taon: ";
    const struct {
        const char* first;
        const char* second;
        bool velocities;
        QString message;
    } cases[] = {
        {"x", "1", false, first + "'x' is not a valid integer value"},
        {"1", "", false, second + "'' is not a valid integer value"},
        {"1,5", "1", false, first + "'1,5' is not a valid integer value"},
        {"2147483648", "1", false, first + "'2147483648' is not a valid integer value"},
        // The taon numbers run from 1 to 100: each bound from both sides.
        {"0", "0", false, first + "0 is not a taon number from 1 to 100"},
        {"1", "0", true, second + "0 is not a taon number from 1 to 100"},
        {"101", "1", false, first + "101 is not a taon number from 1 to 100"},
        {"1", "100", false, second + "slot 100 is empty"},
        {"-1", "1", false, first + "-1 is not a taon number from 1 to 100"},
        {"1", "-7", true, second + "-7 is not a taon number from 1 to 100"},
        {"3", "1", false, first + "slot 3 is empty"},
        {"1", "3", true, second + "slot 3 is empty"},
    };
    WindowFixture w;
    OpenThreeTaons(w);
    UseEditor(w, [&](ui::EditDlg& d) {
        for (const auto& c : cases) {
            // A double click toggles the view, so it is sent only when the view differs from the
            // one the case needs.
            if (d.ShowVelocities() != c.velocities) {
                DoubleClickRow(Grid(d), 0);
            }
            // A good measurement first, so that there is a result to keep: 5 in positions, 13 in
            // velocities.
            Type(d, "EditCal3Part1", "1");
            Type(d, "EditCal3Part2", "2");
            Click(d, "Calculate3");
            const QString before = In(d, "EditResult3")->text();
            QCOMPARE(before, QString(c.velocities ? "13" : "5"));
            // Emptied before each case, so that the comparison with one message also proves that
            // no second one followed. With "0" in both boxes, only the first taon is reported.
            w.dialogs.errors.clear();
            // Pasted, so the key filter does not see them.
            In(d, "EditCal3Part1")->setText(c.first);
            In(d, "EditCal3Part2")->setText(c.second);
            Click(d, "Calculate3");
            QCOMPARE(w.dialogs.errors, QStringList{c.message});
            QCOMPARE(In(d, "EditResult3")->text(), before);
            // Back in the box to correct.
            const bool firstFailed = c.message.startsWith(first);
            QCOMPARE(QApplication::focusWidget(),
                     In<QWidget>(d, firstFailed ? "EditCal3Part1" : "EditCal3Part2"));
        }
        // The design texts "0" and "0" name no taon.
        w.dialogs.errors.clear();
        // Only calculator 3 was used above, so calculator 1 still has the texts it was built with.
        Click(d, "Calculate1");
        QCOMPARE(w.dialogs.errors,
                 QStringList{"Calculation of distance 1, first taon: 0 is not a taon number from "
                             "1 to 100"});
        QCOMPARE(In(d, "EditResult1")->text(), QString("0"));
        QVERIFY(d.isVisible());
        QTest::keyClick(&d, Qt::Key_Escape);
    });
}

// Two taons at the opposite ends of the number range: each can be shown and read, but their
// difference is too large for an Extended. The error must name the calculator and leave the result
// alone.
void EditorTest::calculatorOverflowNamesTheCalculator() {
    WindowFixture w;
    Scene scene = RunnableScene();
    const Extended huge = std::numeric_limits<Extended>::max();
    PlaceTaon(scene, 1, huge, 0, 0);
    PlaceTaon(scene, 2, -huge, 0, 0);
    w.WriteStartFile(w.WriteScene("huge.kvrn", scene));
    w.Open();
    UseEditor(w, [&](ui::EditDlg& d) {
        Type(d, "EditCal4Part1", "1");
        // Taon 1 against itself gives 0, which shows that the huge value alone converts without
        // trouble; the overflow below comes from the pair.
        Type(d, "EditCal4Part2", "1");
        Click(d, "Calculate4");
        QCOMPARE(In(d, "EditResult4")->text(), QString("0"));
        // The result box already shows "0", the same as after a reset, so a 7 is put in to make
        // any overwriting visible.
        In(d, "EditResult4")->setText("7");  // a result from before
        Type(d, "EditCal4Part2", "2");
        Click(d, "Calculate4");
        QCOMPARE(w.dialogs.errors,
                 QStringList{"Calculation of distance 4: Floating point overflow"});
        QCOMPARE(In(d, "EditResult4")->text(), QString("7"));
        QTest::keyClick(&d, Qt::Key_Escape);
    });
}

// Gives all four calculators the same measurement, resets the third and checks that its three
// boxes, and no others, went back to "0".
void EditorTest::resetClearsOneCalculatorOnly() {
    WindowFixture w;
    OpenThreeTaons(w);
    UseEditor(w, [&](ui::EditDlg& d) {
        for (int n = 1; n <= 4; ++n) {
            const QString number = QString::number(n);
            Type(d, qPrintable("EditCal" + number + "Part1"), "1");
            Type(d, qPrintable("EditCal" + number + "Part2"), "2");
            QTest::mouseClick(In<QPushButton>(d, "Calculate" + number), Qt::LeftButton);
        }
        Click(d, "Reset3");
        for (int n = 1; n <= 4; ++n) {
            const QString number = QString::number(n);
            const bool reset = n == 3;
            QCOMPARE(In(d, "EditCal" + number + "Part1")->text(), QString(reset ? "0" : "1"));
            QCOMPARE(In(d, "EditCal" + number + "Part2")->text(), QString(reset ? "0" : "2"));
            QCOMPARE(In(d, "EditResult" + number)->text(), QString(reset ? "0" : "5"));
        }
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    // The calculators keep their texts between openings too.
    UseEditor(w, [&](ui::EditDlg& d) {
        // One result kept and one reset: both states must outlast the closing of the dialog.
        QCOMPARE(In(d, "EditResult1")->text(), QString("5"));
        QCOMPARE(In(d, "EditResult3")->text(), QString("0"));
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    QVERIFY(w.dialogs.errors.isEmpty());
}

// Supplies the main function, which creates the QApplication that the widgets need and runs the
// slots of EditorTest. The include after it is needed because a class with Q_OBJECT is declared in
// this source file and not in a header.
QTEST_MAIN(EditorTest)
#include "editor_test.moc"
