// The main window: start-up, the parameter panel, the listing, drawing, runs and help.

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <filesystem>

#include "engine/step_engine.h"
#include "engine/time_step.h"
#include "storage/comment_file.h"
#include "text/number_text.h"
#include "ui/common/small_widgets.h"
#include "ui/engine/run_control.h"
#include "ui/main/help_window.h"
#include "ui/main/main_form_controls.h"
#include "ui/view/view_canvas.h"
#include "window_fixture.h"

using namespace kelvarin;
using kelvarin::testing::PlaceTaon;
using kelvarin::testing::RunnableScene;
using kelvarin::testing::WindowFixture;

namespace {

// Drives the real main window through a WindowFixture and checks what a user would see: control
// texts, listing cells, drawn pixels, messages and the state held by the session. Each test builds
// its own fixture, writes a scene and a start file where it needs them, and then calls Open, so
// the files must be in place before the window starts. After that, controls are found by object
// name and worked with clicks and keys, and runs go forward while the test waits in the event
// loop. The helpers here read cells and pixels, move the focus, and measure whether controls
// overlap or are cut.
QString CellText(QTableView* table, int row, int column) {
    return table->model()->index(row, column).data().toString();
}

// Reads a horizontal caption through the model, so it shows which set of columns the listing is on
// at that moment.
QString HeaderText(QTableView* table, int column) {
    return table->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

// Moves the focus away from a box, as the user does by clicking elsewhere.
void LeaveBox(WindowFixture& w, QLineEdit* box) {
    // The box takes the focus first, so that moving on gives it a real focus-out event even if it
    // was not focused before the call.
    box->setFocus(Qt::OtherFocusReason);
    // The box that receives the focus must differ from the one being left: leaving EditG3 goes to
    // EditG2, leaving any other goes to EditG3.
    QWidget* other = w.Find<QLineEdit>(box->objectName() == "EditG3" ? "EditG2" : "EditG3");
    other->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
}

// Replaces the text by real key events, so the keys pass the window's key filter and the box is
// marked as modified. With empty `keys` the Delete still empties the box, which counts as an edit.
// The focus stays in the box; LeaveBox has to follow for the value to be taken.
void TypeInto(WindowFixture& w, const char* name, const QString& keys) {
    auto* box = w.Find<QLineEdit>(name);
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, keys);
}

// Waits until the run has done at least `steps` steps.
bool WaitForSteps(WindowFixture& w, int steps) {
    // qWaitFor keeps processing events while it waits, which lets the run go on. It gives up with
    // false after 20000 ms, and the count may already be past `steps` when it returns true.
    return QTest::qWaitFor([&] { return w.session->StepCount() >= steps; }, 20000);
}

// Looks in the canvas's own image and not on the screen, so x and y are image pixels, the same
// units as ViewState's ScreenX and ScreenY.
QColor PixelAt(WindowFixture& w, int x, int y) {
    return QColor(w.Find<ui::ViewCanvas>("View")->Image().pixel(x, y));
}

// Where a control shows in `area`: a label only where its text inks, any other control whole.
QRect Covered(QWidget* control, QWidget* area) {
    // Both panels' controls are brought into the coordinates of `area`, since rectangles from
    // different parents cannot be compared directly. `area` must be an ancestor of the control.
    QRect place(control->mapTo(area, QPoint(0, 0)), control->size());
    auto* label = qobject_cast<QLabel*>(control);
    if (label == nullptr || label->text().isEmpty()) {
        return place;
    }
    // Rebuilds the place of the text line inside the label from its font, alignment and contents
    // rectangle, because the label itself may be much larger than its text.
    const QFontMetrics metrics(label->font());
    const QSize line(metrics.horizontalAdvance(label->text()), metrics.height());
    const QRect text = QStyle::alignedRect(label->layoutDirection(), label->alignment(), line,
                                           label->contentsRect());
    // tightBoundingRect measures from the baseline, with negative values above it, so the ascent
    // is added to the line's top. With the line at 3, an ascent of 12 and a tight top of -9, the
    // ink starts at 3 + 12 - 9 = 6.
    return metrics.tightBoundingRect(label->text())
        .translated(text.left(), text.top() + metrics.ascent())
        .translated(place.topLeft());
}

// Every pair of the bottom panel's controls that overlap, and every control not wholly in the
// window's area below the menu. The "dt=" caption is wider than the room before its box, which
// covers its end by design.
QStringList OverlapsAndCuts(WindowFixture& w) {
    // An empty result means the layout is good; otherwise each entry names the controls at fault,
    // ready to be joined into a failure message.
    QWidget* area = w.form->centralWidget();
    QList<QWidget*> controls;
    for (const char* parent : {"Pan", "Panel1"}) {
        // Direct children are enough here: the inner parts of a compound control, such as a
        // table's header, lie over their parent by nature and would be reported as overlaps.
        for (QWidget* control : w.Find<QWidget>(parent)->findChildren<QWidget*>(
                 QString(), Qt::FindDirectChildrenOnly)) {
            // Panel1 is left out as a control because its own children are in the list and would
            // all overlap it. Hidden controls take no part either.
            if (control->objectName() != "Panel1" && control->isVisibleTo(area)) {
                controls << control;
            }
        }
    }
    QStringList problems;
    for (int i = 0; i < controls.size(); ++i) {
        const QRect a = Covered(controls[i], area);
        if (!area->rect().contains(a)) {
            problems << controls[i]->objectName() + " is cut";
        }
        // Starting at i + 1 visits each pair once and never compares a control with itself: three
        // controls give 0-1, 0-2 and 1-2.
        for (int j = i + 1; j < controls.size(); ++j) {
            // A set has no order, so the permitted pair is recognised whichever of the two
            // controls comes first in the list.
            const QSet<QString> pair{controls[i]->objectName(), controls[j]->objectName()};
            if (a.intersects(Covered(controls[j], area)) &&
                pair != QSet<QString>{"DtLabel", "EditDT"}) {
                problems << controls[i]->objectName() + " overlaps " + controls[j]->objectName();
            }
        }
    }
    return problems;
}

// How far the listing's third column reaches past the grid's visible part; 0 or less: it shows.
int LastColumnOverhang(QTableView* table) {
    // The section position is relative to the viewport and so takes horizontal scrolling into
    // account. A third column starting at 160 and 80 wide in a viewport of 239 gives 160 + 80 -
    // 239 = 1, one pixel cut.
    const QHeaderView* header = table->horizontalHeader();
    return header->sectionViewportPosition(2) + header->sectionSize(2) - table->viewport()->width();
}

}  // namespace

// Qt Test finds the private slots through the meta-object and runs them one by one, so a new test
// needs its declaration in this section. No slot depends on what another left behind, as the
// fixtures are local to them.
class MainWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void firstStartShowsTheFigureAndCreatesTheStartFile();
    void emptyStartFileShowsTheFigure();
    void namedSceneLoadsWithItsTimeStepAndComment();
    void missingSceneGivesTheEasySquare();
    void unreadableSceneOrStartFileStillGivesAUsableWindow();
    void menuHasEveryCommandAndShortcut();

    void keyFilterLetsOnlyNumberCharactersThrough();
    // The `_data` ending ties this slot to the test of the same name: Qt Test calls it first and
    // then runs the test once for each row.
    void commitTakesTheTypedValueFromTheNextStep_data();
    void commitTakesTheTypedValueFromTheNextStep();
    void textThatDoesNotConvertIsReportedAndChangesNothing();
    void untouchedBoxKeepsTheExactValue();

    void listingShowsPresentTaonsAndTogglesOnDoubleClick();
    void listingFollowsARunOnlyWhenShown();

    void sceneIsDrawnInGroupColoursWithNumbers();
    void figureIsDrawnWithWhiteAndRedEdges();

    void goStartsAndStopsARunThatCountsOn();
    void enterStartsAndEscapeStops();
    void failedStepEndsTheRunAndKeepsTheStateBeforeIt();
    void timeLabelFollowsTheCountOnlyAfterADoubleClick();
    void autoFromTheViewMenuFillsEachRedrawWithSteps();

    void helpAndAboutOpenTheirWindows();
    void smallestWindowKeepsEveryControlWholeAndApart();
};

// Opens with no start file written beforehand. The window must create an empty one without a
// message and fall back to the figure, in which a run cannot be started.
void MainWindowTest::firstStartShowsTheFigureAndCreatesTheStartFile() {
    WindowFixture w;
    w.Open();
    QVERIFY(std::filesystem::exists(w.StartFilePath()));
    QCOMPARE(std::filesystem::file_size(w.StartFilePath()), 0u);
    QVERIFY(w.session->ImageMode());
    QVERIFY(!w.Find<QPushButton>("Go")->isEnabled());
    QVERIFY(w.Find<QToolButton>("Null00")->isEnabled());
    // The name box and the session differ here: the box shows a placeholder text, while the
    // session already holds a file name.
    QCOMPARE(w.Find<QLineEdit>("FName")->text(), QString("File Name"));
    QCOMPARE(w.session->SceneFileName(), std::string("ThetraSpiral"));
    QCOMPARE(w.Find<QPlainTextEdit>("Comment")->toPlainText(), QString("No Comment"));
    // The L suffix matters: where long double is wider than double, 0.001 and 0.001L are different
    // numbers, and the state is compared exactly.
    QCOMPARE(w.State().DT, 0.001L);
    QCOMPARE(w.Find<QLineEdit>("EditDT")->text(), QString("0.001"));
    QCOMPARE(w.Find<QLineEdit>("EditA1")->text(), QString("0"));
    QVERIFY(w.session->Stopped());
    QVERIFY(w.dialogs.errors.isEmpty());
    QCOMPARE(w.form->windowTitle(), QString("Kelvarin"));
}

void MainWindowTest::emptyStartFileShowsTheFigure() {
    WindowFixture w;
    // An empty first line names no scene, whatever follows it. The text is one line break and 11
    // characters, the 12 bytes checked at the end.
    w.WriteStartFile("\nsecond line");
    w.Open();
    QVERIFY(w.session->ImageMode());
    QVERIFY(!w.Find<QPushButton>("Go")->isEnabled());
    QCOMPARE(w.session->SceneFileName(), std::string("ThetraSpiral"));
    QCOMPARE(testing::ReadBytes(w.StartFilePath()).size(), 12u);  // left as it was
}

void MainWindowTest::namedSceneLoadsWithItsTimeStepAndComment() {
    WindowFixture w;
    Scene scene = RunnableScene();
    // Differs from the 0.001 that the window has without a scene, so the checks below can tell
    // that the step came from the file.
    scene.DT = 0.01L;
    PlaceTaon(scene, 1, 0.5L, 0, 0);
    PlaceTaon(scene, 60, -0.5L, 0, 0);
    const std::string path = w.WriteScene("orbit.kvrn", scene);
    // The comment is saved under the scene's path and as separate lines; the window has to find it
    // from that path and show the lines joined by a line break.
    storage::SaveCommentText(path, {"Two taons", "far apart"});
    // The path ends before the \r\n, so neither character may become part of the file name, and
    // the second line must have no effect.
    w.WriteStartFile(path + "\r\nignored");
    w.Open();

    QVERIFY(!w.session->ImageMode());
    QVERIFY(w.Find<QPushButton>("Go")->isEnabled());
    QCOMPARE(w.Find<QLineEdit>("FName")->text(), QString::fromStdString(path));
    QCOMPARE(w.session->SceneFileName(), path);
    QCOMPARE(w.State().DT, 0.01L);  // the scene's own step is the one in force
    QCOMPARE(w.Find<QLineEdit>("EditDT")->text(), QString("0.01"));
    QCOMPARE(w.Find<QLineEdit>("EditB2")->text(), QString("2.718"));
    QCOMPARE(w.Find<QPlainTextEdit>("Comment")->toPlainText(), QString("Two taons\nfar apart"));
    QVERIFY(w.State().IsPresent(60));
    QVERIFY(w.dialogs.errors.isEmpty());
}

// A scene that does not exist is no error: there is no message, and a built-in scene that can be
// run takes its place. Compare the next test, where the file exists but cannot be read.
void MainWindowTest::missingSceneGivesTheEasySquare() {
    WindowFixture w;
    const std::string missing = w.folder.File("deleted.kvrn");
    w.WriteStartFile(missing);
    w.Open();
    QVERIFY(!w.session->ImageMode());
    QVERIFY(w.Find<QPushButton>("Go")->isEnabled());
    QCOMPARE(w.Find<QLineEdit>("FName")->text(), QString("The easy square"));
    // The session keeps the name from the start file, although the box shows the name of the
    // built-in scene.
    QCOMPARE(w.session->SceneFileName(), missing);
    QCOMPARE(w.State().ShownX[1], 0.212L);
    QCOMPARE(w.State().B3, 2.718L);
    QCOMPARE(w.State().DT, 0.001L);
    QCOMPARE(w.Find<QLineEdit>("EditDT")->text(), QString("0.001"));
    QVERIFY(w.dialogs.errors.isEmpty());
}

// Each case has a block of its own, so the first window and its fixture are gone before the second
// is made.
void MainWindowTest::unreadableSceneOrStartFileStillGivesAUsableWindow() {
    {
        WindowFixture w;
        // The file exists but ends before the reader has all it asks for, which the expected
        // message below confirms.
        testing::WriteBytes(w.folder.File("short.kvrn"), std::vector<unsigned char>(6295, 0));
        w.WriteStartFile(w.folder.File("short.kvrn"));
        w.Open();
        // Comparing the whole list checks the wording and also that the failure is reported
        // exactly once.
        QCOMPARE(w.dialogs.errors,
                 QStringList{QString::fromStdString("Cannot read " + w.folder.File("short.kvrn") +
                                                    ": Read beyond end of file")});
        QVERIFY(w.session->ImageMode());  // the figure, so nothing can overwrite the broken file
        QVERIFY(!w.Find<QPushButton>("Go")->isEnabled());
        QCOMPARE(w.Find<QLineEdit>("EditDT")->text(), QString("0.001"));
        QVERIFY(w.session->Stopped());
    }
    {
        WindowFixture w;
        // The configuration folder is a file, so the start file cannot be created.
        testing::WriteBytes(w.folder.File("config"), {'x'});
        w.Open();
        // One message is required, but its wording is left open. The window must still come up
        // with the figure and its default step.
        QCOMPARE(w.dialogs.errors.size(), 1);
        QVERIFY(w.session->ImageMode());
        QCOMPARE(w.State().DT, 0.001L);
        QCOMPARE(w.Find<QLineEdit>("EditDT")->text(), QString("0.001"));
        QVERIFY(w.form->isVisible());
    }
}

// Looks up each action by object name and compares caption and shortcut. An empty QKeySequence in
// the table demands that the action has no shortcut, so adding one to such an item needs a change
// here too.
void MainWindowTest::menuHasEveryCommandAndShortcut() {
    WindowFixture w;
    w.Open();
    const struct {
        const char* name;
        const char* caption;
        QKeySequence shortcut;
    } items[] = {
        {"New1", "New", QKeySequence(Qt::Key_F2)},
        {"Open1", "Open", QKeySequence(Qt::Key_F3)},
        {"Save1", "Save", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"Saveas1", "Save As ...", QKeySequence()},
        {"Exit1", "Exit", QKeySequence(Qt::ALT | Qt::Key_X)},
        {"Daons1", "Taons", QKeySequence(Qt::Key_F5)},
        {"Spiral1", "Spiral", QKeySequence()},
        {"ShowSpin", "ShowSpin", QKeySequence(Qt::Key_F6)},
        {"ShowNumbersOfPoints", "Show Numbers of Points", QKeySequence(Qt::Key_F7)},
        {"MoveToCenter", "Move to center", QKeySequence(Qt::Key_F8)},
        {"Left1", "Left", QKeySequence(Qt::CTRL | Qt::Key_Left)},
        {"Right1", "Right", QKeySequence(Qt::CTRL | Qt::Key_Right)},
        {"Up1", "Up", QKeySequence(Qt::CTRL | Qt::Key_Up)},
        {"Down1", "Down", QKeySequence(Qt::CTRL | Qt::Key_Down)},
        {"Help1", "English Help", QKeySequence(Qt::Key_F1)},
        {"RusHelp", "Russian Help", QKeySequence(Qt::CTRL | Qt::Key_F1)},
        {"PolHelp", "Poland Help", QKeySequence(Qt::SHIFT | Qt::Key_F1)},
        {"About1", "About", QKeySequence()},
    };
    for (const auto& item : items) {
        auto* action = w.form->findChild<QAction*>(item.name);
        // Ends the test with the missing name in the message; without this check the next line
        // would use a null pointer.
        QVERIFY2(action != nullptr, item.name);
        QCOMPARE(action->text(), QString(item.caption));
        QCOMPARE(action->shortcut(), item.shortcut);
    }
    auto* manager = w.form->findChild<QMenu*>("Manager1");
    // This menu has to exist and yet stay hidden, so both are checked: removing it fails here,
    // showing it fails on the next line.
    QVERIFY(manager != nullptr);
    QVERIFY(!manager->menuAction()->isVisible());
    QCOMPARE(w.form->findChild<QMenu*>("Images")->title(), QString("Show Images"));
}

void MainWindowTest::keyFilterLetsOnlyNumberCharactersThrough() {
    WindowFixture w;
    w.Open();
    // The filter must work alike in different boxes of the panel, so the same keys are sent to
    // three of them.
    for (const char* name : {"EditDT", "EditA1", "EditG3"}) {
        auto* box = w.Find<QLineEdit>(name);
        box->setFocus();
        box->clear();
        // Letters, spaces, E and + are dropped; digits, the minus sign, the full stop and the
        // comma stay, in the order typed. This leaves "-0,5.", which is not a number: the filter
        // looks at single characters, and the conversion judges the whole text later.
        QTest::keyClicks(box, "a -0,5 x.E+");
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(box->text(), QString("-0,5.+").remove('+'));
        // The editing keys must get past the filter. Backspace takes the last full stop, giving
        // "-0,5"; Home and Delete then take the minus sign, giving "0,5".
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClick(box, Qt::Key_Home);
        QTest::keyClick(box, Qt::Key_Delete);
        QCOMPARE(box->text(), QString("0,5"));
    }
}

void MainWindowTest::commitTakesTheTypedValueFromTheNextStep_data() {
    QTest::addColumn<char>("separator");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("expected");
    // Each row gives the decimal separator the fixture is opened with, the text put into the box
    // and the value it must convert to.
    QTest::newRow("full stop") << '.' << "2.5" << 2.5;
    QTest::newRow("comma") << ',' << "0,25" << 0.25;
    QTest::newRow("shown exponent form") << '.' << "1E-5" << 1e-5;
}

// Leaving the box is what commits its text. The state must then hold the new value, and the box
// must still show the text exactly as entered.
void MainWindowTest::commitTakesTheTypedValueFromTheNextStep() {
    QFETCH(char, separator);
    QFETCH(QString, typed);
    QFETCH(double, expected);
    WindowFixture w(separator);
    w.WriteStartFile(w.WriteScene("s.kvrn", RunnableScene()));
    w.Open();
    auto* box = w.Find<QLineEdit>("EditC2");
    box->setFocus();
    // setText clears the modified flag, so the flag has to be set after it; in the opposite order
    // the mark would be lost again.
    box->setText(typed);
    box->setModified(true);  // what typing does; "E" itself cannot be typed
    LeaveBox(w, box);
    // The expected value comes from the table as a double, so the state's value is narrowed to the
    // same type before the comparison.
    QCOMPARE(static_cast<double>(w.State().C2), expected);
    QCOMPARE(box->text(), typed);
    QVERIFY(w.dialogs.errors.isEmpty());
}

void MainWindowTest::textThatDoesNotConvertIsReportedAndChangesNothing() {
    const struct {
        char separator;
        // All these texts can get past the key filter, yet none converts. A separator of the other
        // kind fails too: "0,5" under a full stop and "0.5" under a comma, with no silent
        // replacement.
        const char* typed;
    } cases[] = {{'.', ""}, {'.', "-"}, {'.', "1.2.3"}, {'.', "0,5"}, {',', "0.5"}, {',', "1,2,3"}};
    for (const auto& c : cases) {
        WindowFixture w(c.separator);
        w.Open();
        const Extended before = w.State().DT;
        auto* box = w.Find<QLineEdit>("EditDT");
        TypeInto(w, "EditDT", QString::fromLatin1(c.typed));
        LeaveBox(w, box);
        // The message quotes the text as typed, so the empty case reads '' at its start. The list
        // also proves that leaving the box reports once and not twice.
        QCOMPARE(w.dialogs.errors,
                 QStringList{QString("'%1' is not a valid floating point value").arg(c.typed)});
        // The old value stays in force while the rejected text stays in the box, so the two differ
        // until the user corrects it.
        QCOMPARE(w.State().DT, before);
        QCOMPARE(box->text(), QString::fromLatin1(c.typed));
    }
}

// Guards against a loss of digits: if merely leaving a box converted its text, the 15 digits shown
// for 1/3 would replace the stored value and change it by about 3E-16.
void MainWindowTest::untouchedBoxKeepsTheExactValue() {
    WindowFixture w;
    Scene scene = RunnableScene();
    scene.A2 = 1.0L / 3.0L;  // more digits than the box shows
    w.WriteStartFile(w.WriteScene("third.kvrn", scene));
    w.Open();
    auto* box = w.Find<QLineEdit>("EditA2");
    QCOMPARE(box->text(), QString("0.333333333333333"));
    LeaveBox(w, box);
    QCOMPARE(w.State().A2, 1.0L / 3.0L);
    // Once edited, the typed text is what counts.
    TypeInto(w, "EditA2", "0.5");
    LeaveBox(w, box);
    QCOMPARE(w.State().A2, 0.5L);
}

// Row r of the listing belongs to slot r + 1, so row 0 is taon 1 and the last of the 100 rows is
// headed "100".
void MainWindowTest::listingShowsPresentTaonsAndTogglesOnDoubleClick() {
    WindowFixture w;
    Scene scene = RunnableScene();
    PlaceTaon(scene, 1, 0.00001L, 0, 0, 0, 0, 0);
    PlaceTaon(scene, 2, 0.5L, 0.25L, -1, 0.125L, 0, 0);
    // The slot gets a coordinate but is not marked as present, so its cell must be blank. A
    // present taon with a zero shows "0", as checked after the toggle below.
    scene.X[3] = 7;  // absent
    w.WriteStartFile(w.WriteScene("list.kvrn", scene));
    w.Open();
    auto* table = w.Find<QTableView>("DaonsTable");
    QCOMPARE(table->model()->rowCount(), 100);
    QCOMPARE(HeaderText(table, 0), QString("X"));
    QCOMPARE(table->model()->headerData(99, Qt::Vertical, Qt::DisplayRole).toString(),
             QString("100"));
    QCOMPARE(CellText(table, 0, 0), QString("1E-5"));
    QCOMPARE(CellText(table, 1, 2), QString("-1"));
    QCOMPARE(CellText(table, 2, 0), QString());

    // The event goes to the viewport because that is the widget of a table which receives mouse
    // input over the cells. The columns switch to the second three numbers given to PlaceTaon,
    // 0.125 for taon 2, and another double click brings the coordinates back.
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(HeaderText(table, 0), QString("u(x)"));
    QCOMPARE(CellText(table, 1, 0), QString("0.125"));
    QCOMPARE(CellText(table, 0, 0), QString("0"));
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(HeaderText(table, 2), QString("Z"));
    QCOMPARE(CellText(table, 1, 0), QString("0.5"));
}

void MainWindowTest::listingFollowsARunOnlyWhenShown() {
    WindowFixture w;
    Scene scene = RunnableScene();
    // The motion changes the coordinate with the steps, so a listing that was refreshed would no
    // longer show the starting "0".
    PlaceTaon(scene, 1, 0, 0, 0, 1, 0, 0);  // a lone taon in steady motion
    w.WriteStartFile(w.WriteScene("moving.kvrn", scene));
    w.Open();
    auto* table = w.Find<QTableView>("DaonsTable");
    auto* go = w.Find<QPushButton>("Go");

    go->click();
    QVERIFY(WaitForSteps(w, 3));
    QCOMPARE(CellText(table, 0, 0), QString("0"));  // not refreshed during the run
    go->click();
    // The stop shows the last step.
    QCOMPARE(CellText(table, 0, 0), QString::fromStdString(text::FormatGeneral(w.State().X[1])));

    w.Find<QCheckBox>("ShowList")->setChecked(true);
    go->click();
    // The count goes on from the first run, so the target is set relative to the steps already
    // done; a fixed small number would be met at once.
    QVERIFY(WaitForSteps(w, w.session->StepCount() + 2));
    go->click();
    QCOMPARE(CellText(table, 0, 0), QString::fromStdString(text::FormatGeneral(w.State().X[1])));
}

void MainWindowTest::sceneIsDrawnInGroupColoursWithNumbers() {
    WindowFixture w;
    Scene scene = RunnableScene();
    // One taon from each of three groups: slot 1 is drawn green, 51 yellow and 81 red. They stand
    // a unit apart along x and z, which also lets the scale be measured.
    PlaceTaon(scene, 1, 0, 0, 0);
    PlaceTaon(scene, 51, 1, 0, 0);
    PlaceTaon(scene, 81, 0, 0, 1);
    w.WriteStartFile(w.WriteScene("colours.kvrn", scene));
    auto& form = w.Open();
    const view::ViewState& v = w.session->View();
    // A unit length is 60 pixels at the start-up scale, +x right and +z down.
    QCOMPARE(v.ScreenX[51] - v.ScreenX[1], 60);
    QCOMPARE(v.ScreenY[81] - v.ScreenY[1], 60);
    const struct {
        int slot;
        QColor colour;
    } taons[] = {{1, QColor(0, 255, 0)}, {51, QColor(255, 255, 0)}, {81, QColor(255, 0, 0)}};
    for (const auto& t : taons) {
        // A taon is a block of 2 by 2 pixels with its screen position at the upper left, so
        // offsets 0 and 1 have the colour and offset 3 is background.
        for (int dx = 0; dx <= 1; ++dx) {
            for (int dy = 0; dy <= 1; ++dy) {
                QCOMPARE(PixelAt(w, v.ScreenX[t.slot] + dx, v.ScreenY[t.slot] + dy), t.colour);
            }
        }
        // Has to be checked before the numbers are switched on, because this pixel lies in the
        // area where a number is drawn.
        QCOMPARE(PixelAt(w, v.ScreenX[t.slot] + 3, v.ScreenY[t.slot] + 3), QColor(Qt::black));
    }
    QCOMPARE(PixelAt(w, 0, 0), QColor(Qt::black));

    // Numbers appear below and right of each block, in the group colour.
    form.menu().ShowNumbersOfPoints->trigger();
    QVERIFY(form.menu().ShowNumbersOfPoints->isChecked());
    const QImage& image = w.Find<ui::ViewCanvas>("View")->Image();
    // Starts at offset 2, just outside the block, so the block's own yellow cannot pass for text.
    // It covers offsets 2 to 11 across and 2 to 15 down; right() and bottom() are inclusive, hence
    // the <= in the loops.
    const QRect numberArea(v.ScreenX[51] + 2, v.ScreenY[51] + 2, 10, 14);
    bool yellowText = false;
    for (int x = numberArea.left(); x <= numberArea.right(); ++x) {
        for (int y = numberArea.top(); y <= numberArea.bottom(); ++y) {
            // One pixel in the exact colour is enough, as the shape and place of the digits depend
            // on the font.
            yellowText = yellowText || QColor(image.pixel(x, y)) == QColor(255, 255, 0);
        }
    }
    QVERIFY(yellowText);
}

void MainWindowTest::figureIsDrawnWithWhiteAndRedEdges() {
    WindowFixture w;
    w.Open();
    const view::ViewState& v = w.session->View();
    // Edge 1-2 is white (checked at a quarter of its length, clear of the red edge 5-6 that
    // crosses its middle); edge 1-3 is red.
    const QPoint p1(v.ScreenX[1], v.ScreenY[1]);
    const QPoint p2(v.ScreenX[2], v.ScreenY[2]);
    const QPoint p3(v.ScreenX[3], v.ScreenY[3]);
    QCOMPARE(p2.x() - p1.x(), 60);
    // The edge is 60 pixels long, so 15 is the quarter named above.
    QCOMPARE(PixelAt(w, p1.x() + 15, p1.y()), QColor(Qt::white));
    // The midpoint is rounded to whole pixels and a slanting line need not pass exactly through
    // it, so one red pixel among the 3 by 3 around it is accepted.
    const QPoint mid13 = (p1 + p3) / 2;
    bool red = false;
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            red = red || PixelAt(w, mid13.x() + dx, mid13.y() + dy) == QColor(255, 0, 0);
        }
    }
    QVERIFY(red);
}

void MainWindowTest::goStartsAndStopsARunThatCountsOn() {
    // A separate engine that replays the steps at the end, so the window's result is compared with
    // plain calls of AdvanceStep.
    StepEngine engine(1);
    WindowFixture w;
    Scene scene = RunnableScene();
    PlaceTaon(scene, 1, 0.2L, 0, 0);
    PlaceTaon(scene, 2, -0.2L, 0.1L, 0);
    w.WriteStartFile(w.WriteScene("pair.kvrn", scene));
    auto& form = w.Open();
    auto* go = w.Find<QPushButton>("Go");
    auto* null00 = w.Find<QToolButton>("Null00");

    go->click();
    QCOMPARE(go->text(), QString("Stop"));
    // Both lamps stay in view and change brightness: red is bright and green dim during a run, and
    // the reverse after the stop.
    QCOMPARE(w.Find<ui::CircleShape>("ShapeRed")->Colour(), QColor(255, 0, 0));
    QCOMPARE(w.Find<ui::CircleShape>("ShapeLime")->Colour(), QColor(0, 128, 0));
    // Commands that replace the state or the picture are locked during a run and must come back
    // after the stop.
    QVERIFY(!null00->isEnabled());
    QVERIFY(!form.menu().Images->isEnabled());
    QVERIFY(!form.menu().Daons1->isEnabled());
    QVERIFY(WaitForSteps(w, 3));
    go->click();
    QCOMPARE(go->text(), QString("Go"));
    QCOMPARE(w.Find<ui::CircleShape>("ShapeRed")->Colour(), QColor(128, 0, 0));
    QCOMPARE(w.Find<ui::CircleShape>("ShapeLime")->Colour(), QColor(0, 255, 0));
    QVERIFY(null00->isEnabled());
    QVERIFY(form.menu().Images->isEnabled());
    // Remembered so that the second run is seen to continue the count: the wait below asks for two
    // steps more than this.
    const int firstRun = w.session->StepCount();

    go->click();
    QVERIFY(WaitForSteps(w, firstRun + 2));
    go->click();
    // The two runs together equal the same number of steps done straight through.
    Scene expected = scene;
    // StepCount covers both runs, so the replay starts from the untouched scene and does that many
    // steps. A step lost or done twice around the stop and the new start would make the states
    // differ.
    for (int n = 0; n < w.session->StepCount(); ++n) {
        engine.AdvanceStep(expected, CoolFactor(false));
    }
    QVERIFY(testing::SameTaonState(w.State(), expected));
}

void MainWindowTest::enterStartsAndEscapeStops() {
    WindowFixture w;
    Scene scene = RunnableScene();
    PlaceTaon(scene, 1, 0.2L, 0, 0);
    w.WriteStartFile(w.WriteScene("one.kvrn", scene));
    w.Open();
    auto* box = w.Find<QLineEdit>("EditA1");
    box->setFocus();  // the keys work wherever the focus is
    // The key goes to an edit box and not to the Go button, so the window itself must act on it.
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(!w.session->Stopped());
    QVERIFY(WaitForSteps(w, 1));
    QTest::keyClick(box, Qt::Key_Return);  // no second start while running
    QVERIFY(!w.session->Stopped());
    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(w.session->Stopped());
    QCOMPARE(w.Find<QPushButton>("Go")->text(), QString("Go"));
    QTest::keyClick(box, Qt::Key_Escape);  // Esc does nothing while stopped
    QVERIFY(w.session->Stopped());
}

void MainWindowTest::failedStepEndsTheRunAndKeepsTheStateBeforeIt() {
    WindowFixture w;
    Scene scene = RunnableScene();
    // 0.25 is exact in binary, as are the positions and the motion, so the taons meet exactly:
    // from -1 and 1 each moves 0.25 a step and reaches 0 after four steps. The fifth finds no
    // distance between them and divides by zero.
    scene.DT = 0.25L;
    scene.A1 = 0;  // no force: the two taons travel straight into each other
    PlaceTaon(scene, 1, -1, 0, 0, 1, 0, 0);
    PlaceTaon(scene, 2, 1, 0, 0, -1, 0, 0);
    w.WriteStartFile(w.WriteScene("crash.kvrn", scene));
    w.Open();
    w.Find<QPushButton>("Go")->click();
    // Nothing clicks Stop here; the run has to end by itself when the step fails.
    QVERIFY(QTest::qWaitFor([&] { return w.session->Stopped(); }, 20000));

    QCOMPARE(w.dialogs.errors, QStringList{"Floating point division by zero"});
    // The failed fifth step is not counted, and the state stays as the fourth step left it.
    QCOMPARE(w.session->StepCount(), 4);
    QCOMPARE(w.State().X[1], 0.0L);
    QCOMPARE(w.State().NextX[1], 0.0L);  // not advanced by the failed step
    // The controls must return to their stopped state just as after a normal stop, or the user
    // could not go on.
    QCOMPARE(w.Find<QPushButton>("Go")->text(), QString("Go"));
    QVERIFY(w.Find<QToolButton>("Null00")->isEnabled());
}

// Three runs: following is off at first, switched on by a double click, then off again by another.
// Whichever setting is in force, a stop brings the label up to date.
void MainWindowTest::timeLabelFollowsTheCountOnlyAfterADoubleClick() {
    WindowFixture w;
    Scene scene = RunnableScene();
    PlaceTaon(scene, 1, 0.2L, 0, 0);
    w.WriteStartFile(w.WriteScene("one.kvrn", scene));
    w.Open();
    auto* label = w.Find<QLabel>("LTime");
    auto* go = w.Find<QPushButton>("Go");
    go->click();
    QVERIFY(WaitForSteps(w, 2));
    QCOMPARE(label->text(), QString("0"));  // not followed during the run
    go->click();
    QCOMPARE(label->text(), QString::number(w.session->StepCount()));  // the stop shows it

    QTest::mouseDClick(label, Qt::LeftButton);
    go->click();
    QVERIFY(WaitForSteps(w, w.session->StepCount() + 2));
    go->click();
    QCOMPARE(label->text(), QString::number(w.session->StepCount()));

    QTest::mouseDClick(label, Qt::LeftButton);
    // Taken before the run starts, so a single update during the run would make the comparison
    // below fail.
    const QString frozen = label->text();
    go->click();
    QVERIFY(WaitForSteps(w, w.session->StepCount() + 2));
    QCOMPARE(label->text(), frozen);
    go->click();
    QCOMPARE(label->text(), QString::number(w.session->StepCount()));
}

void MainWindowTest::autoFromTheViewMenuFillsEachRedrawWithSteps() {
    WindowFixture w;
    Scene scene = RunnableScene();
    PlaceTaon(scene, 1, 0.2L, 0, 0, 0, 0.3L, 0);
    PlaceTaon(scene, 2, -0.2L, 0, 0);
    w.WriteStartFile(w.WriteScene("pair.kvrn", scene));
    auto& form = w.Open();
    ui::RunControl& run = form.runControl();
    QAction* autoItem = form.findChild<QAction*>("AutoStepsPerRedraw");
    QCOMPARE(autoItem->text(), QString("Auto"));
    QVERIFY(form.findChild<QMenu*>("View1")->actions().contains(autoItem));
    QVERIFY(!autoItem->isChecked());
    QVERIFY(!run.AutoStepsPerRedraw());
    // Without Auto, one step is done for each redraw; the end of the test checks that switching
    // Auto off goes back to this.
    QCOMPARE(run.StepsPerRedrawInForce(), 1);

    autoItem->trigger();
    QVERIFY(autoItem->isChecked());
    QVERIFY(run.AutoStepsPerRedraw());
    // Switches on the time label and the listing for the run as well, so the redraws include these
    // displays.
    QTest::mouseDClick(w.Find<QLabel>("LTime"), Qt::LeftButton);
    w.Find<QCheckBox>("ShowList")->setChecked(true);
    // Counts steps from the signal, so it must be attached before the run starts. The redraw
    // counter is read beforehand too, because it does not start from zero for this run.
    QSignalSpy steps(&run, &ui::RunControl::StepCompleted);
    const long long redraws = run.RedrawCount();
    auto* go = w.Find<QPushButton>("Go");
    go->click();
    QVERIFY(WaitForSteps(w, 2000));
    go->click();
    const long long shown = run.RedrawCount() - redraws;
    // Asks for more than four steps per redraw on average: 2000 steps in 400 redraws pass, since
    // 2000 > 1600, while 500 redraws would fail. One step per redraw is far below this.
    QVERIFY2(steps.count() > 4 * shown,
             qPrintable(QStringLiteral("%1 steps in %2 redraws").arg(steps.count()).arg(shown)));
    // What the window shows after the stop is the state in force.
    QCOMPARE(w.Find<QLabel>("LTime")->text(), QString::number(w.session->StepCount()));
    const QString listed = w.Find<QTableView>("DaonsTable")->model()->index(0, 0).data().toString();
    QCOMPARE(listed, QString::fromStdString(text::FormatGeneral(w.State().X[1], '.')));

    autoItem->trigger();
    QVERIFY(!run.AutoStepsPerRedraw());
    QCOMPARE(run.StepsPerRedrawInForce(), 1);
}

void MainWindowTest::helpAndAboutOpenTheirWindows() {
    WindowFixture w;
    auto& form = w.Open();
    const struct {
        QKeySequence keys;
        const char* page;
        const char* word;
    } pages[] = {{QKeySequence(Qt::Key_F1), "HlpArtUk", "taon"},
                 {QKeySequence(Qt::CTRL | Qt::Key_F1), "HlpArtRu", "таон"},
                 {QKeySequence(Qt::SHIFT | Qt::Key_F1), "HlpArtPl", "taon"}};
    for (const auto& p : pages) {
        // The keys are sent to the main window, so this also checks that the shortcuts reach the
        // help commands.
        QTest::keySequence(&form, p.keys);
        // Looked up anew for each page under the same object name; what is found must be visible
        // and already show the page just asked for.
        auto* help = form.findChild<ui::HelpWindow*>("HelpWindow");
        QVERIFY(help != nullptr);
        QVERIFY(help->isVisible());
        auto* browser = help->findChild<QTextBrowser*>("HelpBrowser");
        QVERIFY2(browser->source().toString().endsWith(QString(p.page) + ".html"), p.page);
        // The third field is UTF-8 text with Cyrillic letters in one row, so it is decoded
        // explicitly. Finding the word shows that the page has loaded and not just that its
        // address was set.
        QVERIFY(browser->toPlainText().contains(QString::fromUtf8(p.word), Qt::CaseInsensitive));
    }
    QVERIFY(w.dialogs.errors.isEmpty());

    QString product;
    // The labels are read inside the handler, while the dialog is there; the joined text outlives
    // it and is compared afterwards. The returned code stands for the user's answer.
    w.dialogs.onModal = [&](QDialog& dialog) {
        product = dialog.findChild<QLabel*>("ProductName")->text() + " " +
                  dialog.findChild<QLabel*>("Version")->text() + " " +
                  dialog.findChild<QLabel*>("Software")->text();
        return int(QDialog::Accepted);
    };
    form.menu().About1->trigger();
    QCOMPARE(w.dialogs.modalDialogsShown, QStringList{"AboutBox"});
    QCOMPARE(product, QString("Kelvarin Version 1.1 freeware"));
}

void MainWindowTest::smallestWindowKeepsEveryControlWholeAndApart() {
    WindowFixture w;
    // The named file is never written, so the window falls back to the built-in scene.
    w.WriteStartFile(w.folder.File("gone.kvrn"));  // the easy square, the longest name shown
    ui::MainForm& form = w.Open();
    QCOMPARE(w.Find<QLineEdit>("FName")->text(), QString("The easy square"));
    QVERIFY2(OverlapsAndCuts(w).isEmpty(), qPrintable(OverlapsAndCuts(w).join("; ")));
    QCoreApplication::processEvents();
    QWidget* area = form.centralWidget();
    // The least size is worked out from the controls and not fixed here, so the test asks for it
    // and demands that it is smaller than the first window size of 604 by 431.
    const QSize least = ui::MinimumCentralSize(form.controls());
    QVERIFY(least.width() < 604 && least.height() < 431 - form.menuBar()->height());

    // The window takes the least size, and no less by a pixel either way.
    const QSize below(least.width(), least.height() + form.menuBar()->height());
    // Tries the exact least size, one pixel less in width, one less in height, and far too small.
    // Each time the central area must end up at the least size.
    for (const QSize tried : {below, below - QSize(1, 0), below - QSize(0, 1), QSize(1, 1)}) {
        form.resize(tried);
        QCoreApplication::processEvents();
        QCOMPARE(area->size(), least);
    }
    QCOMPARE(form.minimumSize(), below);
    // The rest of the central area takes 182 pixels of its height, and the view gets what remains
    // even at the least size.
    QCOMPARE(w.Find<QWidget>("View")->height(), least.height() - 182);

    // Nothing overlaps or is cut, and each control is usable: both tabs whole, the listing's
    // three columns beside the scroll bar, each wide enough for any number, the name whole.
    QVERIFY2(OverlapsAndCuts(w).isEmpty(), qPrintable(OverlapsAndCuts(w).join("; ")));
    auto* pages = w.Find<QTabWidget>("PageControl");
    for (int tab = 0; tab < pages->count(); ++tab) {
        QVERIFY(pages->tabBar()->rect().contains(pages->tabBar()->tabRect(tab)));
    }
    QVERIFY(pages->rect().contains(pages->tabBar()->geometry()));
    auto* table = w.Find<QTableView>("DaonsTable");
    QVERIFY2(LastColumnOverhang(table) <= 0,
             qPrintable(QString::number(LastColumnOverhang(table))));
    const QFontMetrics cells(table->font());
    // Text in a cell has this margin on both sides, so it is counted twice in the width demanded
    // below.
    const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
    for (int column = 0; column < 3; ++column) {
        QVERIFY(table->columnWidth(column) >= cells.horizontalAdvance("-8E-4951") + 2 * margin);
    }
    // The bar takes its width from the viewport, so the third column was measured above with less
    // room than the whole table has.
    QVERIFY(table->verticalScrollBar()->isVisible());
    auto* name = w.Find<QLineEdit>("FName");
    QVERIFY(QFontMetrics(name->font()).horizontalAdvance(name->text()) + 8 <= name->width());
    // The comment box is on the second page, which is brought to the front and laid out before its
    // place is checked. The first page returns afterwards, because the listing is measured again
    // below.
    pages->setCurrentIndex(1);
    QCoreApplication::processEvents();
    auto* memo = w.Find<QPlainTextEdit>("Comment");
    QVERIFY(QRect(QPoint(0, 0), memo->parentWidget()->size()).contains(memo->geometry()));
    pages->setCurrentIndex(0);

    // The least size is tight: a pixel narrower, the listing's last column would be cut.
    ui::LayOutBottomPanel(form.controls(), least.width() - 1);
    QCOMPARE(LastColumnOverhang(table), 1);
    ui::LayOutBottomPanel(form.controls(), least.width());
    QCOMPARE(LastColumnOverhang(table), 0);

    // At the first size, too, nothing overlaps.
    form.resize(604, 431);
    QCoreApplication::processEvents();
    QVERIFY2(OverlapsAndCuts(w).isEmpty(), qPrintable(OverlapsAndCuts(w).join("; ")));
}

// Provides main() with the application object and runs the slots. The moc file has to be included
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
