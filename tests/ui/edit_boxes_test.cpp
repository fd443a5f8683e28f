// Edit boxes as the user reads and leaves them: a text shows from its start, a command takes the
// value a box shows, and a text that does not convert keeps the user in its box.

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <functional>

#include "storage/scene_record.h"
#include "ui/editor/edit_dlg.h"
#include "window_fixture.h"

using namespace kelvarin;
using kelvarin::testing::PlaceTaon;
using kelvarin::testing::RunnableScene;
using kelvarin::testing::Trigger;
using kelvarin::testing::UseEditor;
using kelvarin::testing::WindowFixture;

namespace {

// A window on a runnable scene of two taons, saved as "s.kvrn" and named in the start file.
std::string OpenOnScene(WindowFixture& w, const std::string& name = "s.kvrn") {
    // Other tests lean on this layout: taon 1 at the origin and taon 2 at (0.1, 0.2, 0.3) give the
    // editor its expected distance, and slot 9 must stay empty for the last message in
    // editorReturnsToTheBoxThatDoesNotConvert.
    Scene scene = RunnableScene();
    PlaceTaon(scene, 1, 0, 0, 0);
    PlaceTaon(scene, 2, 0.1L, 0.2L, 0.3L);
    const std::string path = w.WriteScene(name, scene);
    // The start file has to name the scene before Open, because nothing afterwards asks the window
    // to load it.
    w.WriteStartFile(path);
    w.Open();
    return path;
}

// Replaces a box's text key by key; the focus stays in the box.
void Type(QLineEdit* box, const QString& keys) {
    box->setFocus(Qt::OtherFocusReason);
    // Delete is pressed even when keys is empty, so Type(box, "") leaves an emptied box. Going
    // through key events also marks the box as modified, which setText() would not do.
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, keys);
}

// Leaves a box for the next control with Tab, then lets queued work run.
void TabOut(QLineEdit* box) {
    QTest::keyClick(box, Qt::Key_Tab);
    // A text that does not convert is reported from queued work after the focus has moved, so
    // tests can look at errors and focus only once the events have run.
    QCoreApplication::processEvents();
}

// The position found among the window's boxes is then used to index ScalarParameters, so both
// lists must keep the same order. A box that is not in ParameterBoxes yields the list's size, one
// past the last valid index.
int ParameterIndex(WindowFixture& w, const QLineEdit* box) {
    const auto& boxes = w.form->controls().ParameterBoxes;
    return static_cast<int>(std::find(boxes.begin(), boxes.end(), box) - boxes.begin());
}

// ScalarParameters gives pointers into the scene; the value is copied out here, so the result does
// not depend on how long the scene lives. The index is not range-checked.
Extended ParameterOf(const Scene& s, int index) {
    return *ScalarParameters(s)[static_cast<std::size_t>(index)];
}

// Unpacks the saved file into a fresh scene, so a test sees what reached the disk and not what the
// window holds in memory.
Extended ParameterInFile(const std::string& path, int index) {
    Scene scene;
    storage::UnpackSceneRecord(storage::ReadSceneFile(path), scene);
    return ParameterOf(scene, index);
}

// Tests compare the whole list of errors with this text, so a change of wording in the program has
// to be made here as well as in the messages spelled out in the editor test.
QString NotAFloat(const QString& text) {
    return QString("'%1' is not a valid floating point value").arg(text);
}

// Whether the box holds the focus with its whole text selected and shows the text's start.
QString FocusProblem(QLineEdit* box, const QString& text) {
    // The result is empty when all is well, else it describes the first mismatch, ready for
    // QVERIFY2 to print. For an emptied box the selected text "" equals the expected "", so only
    // focus and cursor tell.
    if (QApplication::focusWidget() != box) {
        const QWidget* focus = QApplication::focusWidget();
        return "the focus is in " + (focus != nullptr ? focus->objectName() : QString("nothing"));
    }
    if (box->selectedText() != text) {
        return "selected: \"" + box->selectedText() + "\"";
    }
    // selectAll() would leave the cursor behind the last character. A full selection with the
    // cursor at 0 is one that runs backward, from the end to the start.
    if (box->cursorPosition() != 0) {
        return "cursor at " + QString::number(box->cursorPosition());
    }
    return {};
}

// Where a box draws its cursor once painted: a box scrolled to show its end draws the cursor at
// the start of its text left of its edge.
int CursorLeft(QLineEdit* box) {
    box->grab();  // the box works out how far it scrolls when it paints
    return box->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
}

// The ways the focus comes into a box from the control before or after it, or by a shortcut.
struct FocusWay {
    const char* name;
    // Gets all three widgets, though each way uses only the one it sends its event to. Tab goes to
    // the control before, Shift+Tab to the one after.
    std::function<void(QLineEdit* box, QWidget* before, QWidget* after)> come;
};

// The order counts: focusComingInShowsTheStart tests for way == 1, Shift+Tab, to start from the
// control after the box. A new way belongs at the end, or that test must change too.
const FocusWay FocusWays[] = {
    {"Tab", [](QLineEdit*, QWidget* before, QWidget*) { QTest::keyClick(before, Qt::Key_Tab); }},
    {"Shift+Tab", [](QLineEdit*, QWidget*,
                     QWidget* after) { QTest::keyClick(after, Qt::Key_Tab, Qt::ShiftModifier); }},
    {"shortcut",
     [](QLineEdit* box, QWidget*, QWidget*) { box->setFocus(Qt::ShortcutFocusReason); }},
};

// The ways a menu takes the focus from the box being typed into, and gives it back.
struct MenuWay {
    const char* name;
    // Only sends the input; the caller runs the event loop afterwards and checks that a menu
    // really took the focus.
    std::function<void(QMainWindow& window, QLineEdit* box)> open;
};

QMenuBar* BarOf(QMainWindow& window) {
    return window.menuBar();
}

const MenuWay MenuWays[] = {
    {"click on the menu bar",
     [](QMainWindow& window, QLineEdit*) {
         QMenuBar* bar = BarOf(window);
         QAction* file = bar->actions().at(0);
         // The bar is a single widget that draws all its titles, so the click must be aimed at the
         // middle of the first title's rectangle.
         QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file).center());
     }},
    {"Alt+F",
     [](QMainWindow&, QLineEdit* box) { QTest::keyClick(box, Qt::Key_F, Qt::AltModifier); }},
    {"Alt alone",
     [](QMainWindow&, QLineEdit* box) {
         // Alt pressed and released with no key in between moves the focus to the bar without
         // opening a popup. That is why the test accepts either an active popup or a focused bar.
         QTest::keyPress(box, Qt::Key_Alt, Qt::AltModifier);
         QTest::keyRelease(box, Qt::Key_Alt);
     }},
};

// Closes whatever menu is open, as Esc does, until the focus is back in the window's controls.
void CloseMenus(QMainWindow& window) {
    // Each Esc closes the popup on top, which may uncover another one. The limit of four keeps the
    // test from looping forever if a popup refuses to close.
    for (int n = 0; n < 4 && QApplication::activePopupWidget() != nullptr; ++n) {
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    }
    // With the popups gone, or after Alt alone, the bar itself can still hold the focus; one more
    // Esc makes it hand the focus back to the box.
    if (QApplication::focusWidget() == BarOf(window)) {
        QTest::keyClick(BarOf(window), Qt::Key_Escape);
    }
    QCoreApplication::processEvents();
}

// The commands that use the parameters, each started the way the user starts it while the focus
// is still in the box being typed into.
struct Command {
    // More than a row label: commandsTakeTheValueTheBoxShows compares it to pick the check for
    // each command. A renamed command would match no branch there and lose its own check without
    // any failure.
    const char* name;
    std::function<void(WindowFixture&, QLineEdit* box)> start;
};

// click() on a button does not move the focus, unlike a real mouse press. The box therefore never
// loses the focus first, and the command itself has to take the typed text.
const Command ParameterCommands[] = {
    {"Go button", [](WindowFixture& w, QLineEdit*) { w.Find<QPushButton>("Go")->click(); }},
    {"Enter", [](WindowFixture&, QLineEdit* box) { QTest::keyClick(box, Qt::Key_Return); }},
    {"Single Step", [](WindowFixture& w, QLineEdit*) { Trigger(w, "SingleStep"); }},
    {"Save", [](WindowFixture& w, QLineEdit*) { Trigger(w, "Save1"); }},
    {"Save As", [](WindowFixture& w, QLineEdit*) { Trigger(w, "Saveas1"); }},
    {"zeroing", [](WindowFixture& w, QLineEdit*) { w.Find<QToolButton>("Null00")->click(); }},
    {"editor", [](WindowFixture& w, QLineEdit*) { Trigger(w, "New1"); }},
    {"Taons", [](WindowFixture& w, QLineEdit*) { Trigger(w, "Daons1"); }},
};

}  // namespace

// Qt Test runs each private slot as a test and calls the slot with the same name plus _data first
// to get its rows. Every test builds its own WindowFixture, so none depends on what another left
// behind.
class EditBoxesTest : public QObject {
    Q_OBJECT

  private slots:
    void textShowsFromItsStart();
    void focusComingInShowsTheStart_data();
    void focusComingInShowsTheStart();
    void openingAMenuLeavesTheBoxBeingEdited_data();
    void openingAMenuLeavesTheBoxBeingEdited();
    void focusGoingOnFromTheMenuToAControlCommits();
    void commandsTakeTheValueTheBoxShows_data();
    void commandsTakeTheValueTheBoxShows();
    void commandsStopAtABoxThatDoesNotConvert_data();
    void commandsStopAtABoxThatDoesNotConvert();
    void leavingABoxThatDoesNotConvertReturnsToIt_data();
    void leavingABoxThatDoesNotConvertReturnsToIt();
    void clickOnGoAfterABadBoxReportsOnceAndDoesNotRun();
    void editorReturnsToTheBoxThatDoesNotConvert();
};

void EditBoxesTest::textShowsFromItsStart() {
    // 120 characters stay within the name length common file systems allow, yet make the full path
    // long for a file name box.
    const std::string longFolder(120, 'f');
    const struct {
        const char* what;
        // Brings the box into the state to check and returns it. The editor cases return a box of
        // the dialog that is read after UseEditor is over, so they rely on the dialog still
        // existing then.
        std::function<QLineEdit*(WindowFixture&)> act;
        const char* text;  // what the box must hold; empty: any text longer than it shows
    } cases[] = {
        {"parameter box typed and left",
         [](WindowFixture& w) {
             auto* box = w.Find<QLineEdit>("EditA1");
             Type(box, "2.718");
             TabOut(box);
             return box;
         },
         "2.718"},
        {"parameter box written by Open while typed into",
         [](WindowFixture& w) {
             Scene scene = RunnableScene();
             scene.B3 = 2.718281828L;
             // The answer must be waiting before Open is triggered, since the file dialog takes it
             // during the command.
             w.dialogs.openAnswers = {QString::fromStdString(w.WriteScene("e.kvrn", scene))};
             auto* box = w.Find<QLineEdit>("EditB3");
             // This 7 is never committed. Open must overwrite it with the file's B3, so the box
             // ends with 2.718281828 although it had the focus and a typed text.
             Type(box, "7");
             Trigger(w, "Open1");
             return box;
         },
         "2.718281828"},
        {"file name of a scene in a deep folder",
         [&](WindowFixture& w) {
             // The folder has to exist before the scene is written into it.
             std::filesystem::create_directories(w.folder.File(longFolder));
             w.dialogs.openAnswers = {
                 QString::fromStdString(w.WriteScene(longFolder + "/deep.kvrn", RunnableScene()))};
             Trigger(w, "Open1");
             return w.Find<QLineEdit>("FName");
         },
         ""},
        {"editor box typed and left",
         [](WindowFixture& w) {
             QLineEdit* box = nullptr;
             UseEditor(w, [&](ui::EditDlg& d) {
                 box = d.findChild<QLineEdit*>("EditX");
                 Type(box, "0.599626550446192");
                 TabOut(box);
             });
             return box;
         },
         "0.599626550446192"},
        {"editor distance result",
         [](WindowFixture& w) {
             QLineEdit* result = nullptr;
             UseEditor(w, [&](ui::EditDlg& d) {
                 const ui::DistanceCalculator& calculator = d.controls().Calculators[0];
                 // These are taon numbers, not coordinates: the two taons placed by OpenOnScene,
                 // whose distance is sqrt(0.01 + 0.04 + 0.09) = sqrt(0.14).
                 calculator.Part1->setText("1");
                 calculator.Part2->setText("2");
                 calculator.Calculate->click();
                 result = calculator.Result;
             });
             return result;
         },
         "0.374165738677394"},  // sqrt(0.1² + 0.2² + 0.3²)
        {"editor file name",
         [](WindowFixture& w) {
             QLineEdit* name = nullptr;
             UseEditor(w, [&](ui::EditDlg& d) { name = d.findChild<QLineEdit*>("EditFileName"); });
             return name;
         },
         ""},
    };
    for (const auto& c : cases) {
        WindowFixture w;
        OpenOnScene(w);
        QLineEdit* box = c.act(w);
        QVERIFY2(w.dialogs.errors.isEmpty(), c.what);
        // The file name cases depend on a temporary folder, so they give no text and only the
        // cursor is checked.
        if (*c.text != '\0') {
            QCOMPARE(box->text(), QString(c.text));
        }
        // A line edit scrolls to keep its cursor in view, so a cursor at 0 means the start of the
        // text is what shows.
        QVERIFY2(box->cursorPosition() == 0, qPrintable(QString("%1: cursor at %2 in \"%3\"")
                                                            .arg(c.what)
                                                            .arg(box->cursorPosition())
                                                            .arg(box->text())));
    }
}

void EditBoxesTest::focusComingInShowsTheStart_data() {
    // Holds an index into FocusWays, because the functions in the table cannot be stored in a test
    // data column.
    QTest::addColumn<int>("way");
    QTest::addColumn<bool>("editor");
    for (int n = 0; n < static_cast<int>(std::size(FocusWays)); ++n) {
        QTest::addRow("main window, %s", FocusWays[n].name) << n << false;
        QTest::addRow("editor, %s", FocusWays[n].name) << n << true;
    }
}

// The focus coming into a box by Tab selects its whole text, as it always did, but keeps the
// cursor home, so a narrow box shows 2.7 of 2.718, never 718; typing replaces the text.
void EditBoxesTest::focusComingInShowsTheStart() {
    QFETCH(int, way);
    QFETCH(bool, editor);
    WindowFixture w;
    OpenOnScene(w);
    // A check that fails in this lambda returns from the lambda only, so in the editor case
    // d.reject() still runs and ends the dialog.
    auto check = [&](QWidget* window, const char* before, const char* name, const char* after,
                     const QString& text) {
        auto* box = window->findChild<QLineEdit*>(name);
        auto* previous = window->findChild<QWidget*>(before);
        auto* next = window->findChild<QWidget*>(after);
        QVERIFY(box != nullptr && previous != nullptr && next != nullptr);
        // Guards the premise: if the text fitted the box, nothing would scroll and comparing the
        // cursor's place would prove nothing.
        QVERIFY2(QFontMetrics(box->font()).horizontalAdvance(text) > box->width(),
                 "the text must be longer than the box");
        // Measured before the focus comes in, as the reference for the second measurement.
        // Comparing the two avoids assuming any margin or frame width.
        const int home = CursorLeft(box);
        (way == 1 ? next : previous)->setFocus(Qt::OtherFocusReason);
        FocusWays[way].come(box, previous, next);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box));
        QCOMPARE(box->selectedText(), text);
        QCOMPARE(box->cursorPosition(), 0);
        // The cursor position alone could be 0 while the view is scrolled to the end. The start
        // would then be drawn further left than home, and this comparison would fail.
        QCOMPARE(CursorLeft(box), home);
        // Typing without clearing first shows that the selection is live: the keys replace the
        // whole text and do not go in front of it.
        QTest::keyClicks(box, "3.25");
        QCOMPARE(box->text(), QString("3.25"));
        QVERIFY(box->isModified());
    };
    if (editor) {
        // The value is set before the editor opens so that the editor fills its box from it. It
        // shows as -1.5772673621115E-5, 19 characters with a capital E.
        Scene& s = w.ArrangeState();
        s.A2 = -1.5772673621115e-5L;
        UseEditor(w, [&](ui::EditDlg& d) {
            check(&d, "EditG1", "EditA2", "EditB2", "-1.5772673621115E-5");
            d.reject();
        });
    } else {
        check(w.form.get(), "EditA1", "EditB1", "EditC1", "2.718");
    }
}

void EditBoxesTest::openingAMenuLeavesTheBoxBeingEdited_data() {
    QTest::addColumn<int>("way");
    for (int n = 0; n < static_cast<int>(std::size(MenuWays)); ++n) {
        QTest::addRow("%s", MenuWays[n].name) << n;
    }
}

// A menu only borrows the focus: the text typed so far stays in the box, uncommitted, with the
// cursor where the user was typing, until the box loses the focus to another control.
void EditBoxesTest::openingAMenuLeavesTheBoxBeingEdited() {
    QFETCH(int, way);
    WindowFixture w;
    OpenOnScene(w);
    // A copy, so that the later comparisons are against the state as it was before typing.
    const Scene before = w.State();
    auto* box = w.Find<QLineEdit>("EditA1");
    Type(box, "0.5");
    // Position 2 in "0.5" lies between the point and the 5. It is neither the start nor the end,
    // so a menu that resets the cursor to 0 or to 3 is caught.
    box->setCursorPosition(2);
    int announcements = 0;
    // Connected after the typing, so the count covers only what the menu and the final Tab cause.
    QObject::connect(w.session.get(), &ui::Session::changed, w.session.get(),
                     [&] { ++announcements; });

    MenuWays[way].open(*w.form, box);
    QCoreApplication::processEvents();
    // Without this check the test would pass for nothing on a platform where the input opens no
    // menu.
    QVERIFY2(QApplication::activePopupWidget() != nullptr ||
                 QApplication::focusWidget() == w.form->menuBar(),
             "no menu took the focus");
    QCOMPARE(w.State().A1, before.A1);
    CloseMenus(*w.form);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box));
    QCOMPARE(w.State().A1, before.A1);
    QCOMPARE(announcements, 0);
    QCOMPARE(box->text(), QString("0.5"));
    QVERIFY(box->isModified());
    QCOMPARE(box->cursorPosition(), 2);
    QVERIFY(w.dialogs.errors.isEmpty());

    TabOut(box);
    QCOMPARE(w.State().A1, 0.5L);
    // Exactly one announcement: the commit on Tab is the first and only one, so neither opening
    // nor closing the menu committed anything.
    QCOMPARE(announcements, 1);
}

void EditBoxesTest::focusGoingOnFromTheMenuToAControlCommits() {
    WindowFixture w;
    OpenOnScene(w);
    auto* box = w.Find<QLineEdit>("EditA1");
    auto* other = w.Find<QLineEdit>("EditD3");
    Type(box, "0.5");
    w.form->menuBar()->setFocus(Qt::MenuBarFocusReason);
    // Still the scene's own A1, as the bar has only borrowed the focus.
    QCOMPARE(w.State().A1, 1.0L);
    // The focus now goes from the bar to another box and not back to EditA1, so the commit put off
    // by the menu has to happen here.
    QTest::mouseClick(other, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(other));
    QCOMPARE(w.State().A1, 0.5L);
    // A text that does not convert is reported once the focus has settled, and the user is back
    // in the box.
    Type(box, "0.5.");
    w.form->menuBar()->setFocus(Qt::MenuBarFocusReason);
    QTest::mouseClick(other, Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(w.dialogs.errors, QStringList{NotAFloat("0.5.")});
    // The 0.5 committed in the first half stays; the refused text changes nothing.
    QCOMPARE(w.State().A1, 0.5L);
    const QString problem = FocusProblem(box, "0.5.");
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void EditBoxesTest::commandsTakeTheValueTheBoxShows_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("boxName");
    for (int n = 0; n < static_cast<int>(std::size(ParameterCommands)); ++n) {
        // Each of the eight commands runs with both boxes, which makes 16 rows.
        for (const char* box : {"EditDT", "EditC3"}) {
            QTest::addRow("%s, %s", ParameterCommands[n].name, box) << n << QString(box);
        }
    }
}

void EditBoxesTest::commandsTakeTheValueTheBoxShows() {
    QFETCH(int, command);
    QFETCH(QString, boxName);
    const Command& c = ParameterCommands[command];
    WindowFixture w;
    const std::string path = OpenOnScene(w);
    const std::string copy = w.folder.File("copy.kvrn");
    // Save As and zeroing both write to this copy, while Save writes to the scene's own path. The
    // later checks read the matching file.
    w.dialogs.saveAnswers = {QString::fromStdString(copy)};
    QString shownInEditor;
    // Reads the editor's box of the same name while the dialog is up, then answers Rejected so
    // that the dialog closes and the command can return.
    w.dialogs.onModal = [&](QDialog& dialog) {
        shownInEditor = dialog.findChild<QLineEdit*>(boxName)->text();
        return static_cast<int>(QDialog::Rejected);
    };
    if (QByteArray(c.name) == "Taons") {
        // Without a start file Taons leaves the parameters alone, so what it took stays seen.
        std::filesystem::remove(w.StartFilePath());
    }
    auto* box = w.Find<QLineEdit>(boxName.toLatin1().constData());
    const int index = ParameterIndex(w, box);
    // There is no TabOut between typing and starting, so the value is still uncommitted when the
    // command begins.
    Type(box, "0.0025");
    c.start(w, box);

    QVERIFY2(w.dialogs.errors.isEmpty(), qPrintable(w.dialogs.errors.join(" | ")));
    QCOMPARE(ParameterOf(w.State(), index), 0.0025L);
    QCOMPARE(box->text(), QString("0.0025"));
    // A QByteArray compares characters; comparing the plain char pointers would compare addresses.
    const QByteArray name(c.name);
    if (name == "Save") {
        QCOMPARE(ParameterInFile(path, index), 0.0025L);
    } else if (name == "Save As" || name == "zeroing") {
        QCOMPARE(ParameterInFile(copy, index), 0.0025L);
    } else if (name == "editor") {
        QCOMPARE(shownInEditor, QString("0.0025"));
    } else if (name == "Single Step") {
        QCOMPARE(w.session->StepCount(), 1);
    } else if (name == "Go button" || name == "Enter") {
        // The session keeps running after Go, so the button is clicked again before the window is
        // torn down.
        QVERIFY(!w.session->Stopped());
        w.Find<QPushButton>("Go")->click();
    } else if (name == "Taons") {
        // The message shows that Taons really ran and got as far as looking for the start file.
        QCOMPARE(w.dialogs.informations, QStringList{"The start File not found."});
    }
}

void EditBoxesTest::commandsStopAtABoxThatDoesNotConvert_data() {
    QTest::addColumn<int>("command");
    for (int n = 0; n < static_cast<int>(std::size(ParameterCommands)); ++n) {
        QTest::addRow("%s", ParameterCommands[n].name) << n;
    }
}

void EditBoxesTest::commandsStopAtABoxThatDoesNotConvert() {
    QFETCH(int, command);
    WindowFixture w;
    const std::string path = OpenOnScene(w);
    // Kept to show that Save left the file untouched, byte for byte.
    const auto fileBefore = testing::ReadBytes(path);
    std::filesystem::remove(w.StartFilePath());  // Taons would say so
    w.dialogs.saveAnswers = {QString::fromStdString(w.folder.File("copy.kvrn"))};
    const Scene before = w.State();
    auto* box = w.Find<QLineEdit>("EditB2");
    Type(box, "1.2.3");
    ParameterCommands[command].start(w, box);
    QCoreApplication::processEvents();

    QCOMPARE(w.dialogs.errors, QStringList{NotAFloat("1.2.3")});
    // Each check rules out some commands: Stopped covers Go and Enter, StepCount Single Step, the
    // save dialogs Save As and zeroing, the modal dialogs the editor, the informations Taons, and
    // the file's bytes Save.
    QVERIFY(w.session->Stopped());
    QCOMPARE(w.session->StepCount(), 0);
    QCOMPARE(w.dialogs.saveDialogsShown, 0);
    QVERIFY(w.dialogs.modalDialogsShown.isEmpty());
    QVERIFY(w.dialogs.informations.isEmpty());
    QCOMPARE(w.Find<QToolButton>("Null00")->text(), QString("0"));
    QVERIFY(testing::SameTaonState(w.State(), before));
    QCOMPARE(w.State().B2, before.B2);
    QVERIFY(testing::ReadBytes(path) == fileBefore);
    const QString problem = FocusProblem(box, "1.2.3");
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void EditBoxesTest::leavingABoxThatDoesNotConvertReturnsToIt_data() {
    // The decimal separator the window is set up with. It decides what converts: "0,5" is refused
    // under '.', but is the correct text under ','.
    QTest::addColumn<char>("separator");
    QTest::addColumn<QString>("boxName");
    QTest::addColumn<QString>("text");
    QTest::newRow("two separators") << ',' << "EditA1"
                                    << "1,2,3";
    QTest::newRow("the other separator") << '.' << "EditG3"
                                         << "0,5";
    QTest::newRow("lone minus") << '.' << "EditDT"
                                << "-";
    QTest::newRow("emptied") << '.' << "EditD2"
                             << "";
}

void EditBoxesTest::leavingABoxThatDoesNotConvertReturnsToIt() {
    QFETCH(char, separator);
    QFETCH(QString, boxName);
    QFETCH(QString, text);
    WindowFixture w(separator);
    OpenOnScene(w);
    const Scene before = w.State();
    auto* box = w.Find<QLineEdit>(boxName.toLatin1().constData());
    Type(box, text);
    TabOut(box);
    QCOMPARE(w.dialogs.errors, QStringList{NotAFloat(text)});
    QCOMPARE(box->text(), text);
    // Compares bit for bit, so even a change between values that compare equal, such as 0 and -0,
    // would show.
    QVERIFY(SameBits(*ScalarParameters(w.State())[ParameterIndex(w, box)],
                     *ScalarParameters(before)[ParameterIndex(w, box)]));
    const QString problem = FocusProblem(box, text);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // Correcting the text and leaving again takes the value, with no further message.
    Type(box, separator == ',' ? "0,5" : "0.5");
    TabOut(box);
    // Still one message, the one from the first attempt; a second would mean that the corrected
    // text was refused or the old one reported again.
    QCOMPARE(w.dialogs.errors.size(), 1);
    QCOMPARE(*ScalarParameters(w.State())[ParameterIndex(w, box)], 0.5L);
    QVERIFY(QApplication::focusWidget() != box);
}

void EditBoxesTest::clickOnGoAfterABadBoxReportsOnceAndDoesNotRun() {
    WindowFixture w;
    OpenOnScene(w);
    auto* box = w.Find<QLineEdit>("EditF1");
    Type(box, "--1");
    // The press moves the focus to Go, which commits; the click follows before the message.
    QTest::mouseClick(w.Find<QPushButton>("Go"), Qt::LeftButton);
    QCoreApplication::processEvents();
    // Both the focus loss and the click meet the same bad text, yet the user must see one message.
    QCOMPARE(w.dialogs.errors, QStringList{NotAFloat("--1")});
    QVERIFY(w.session->Stopped());
    const QString problem = FocusProblem(box, "--1");
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void EditBoxesTest::editorReturnsToTheBoxThatDoesNotConvert() {
    const struct {
        const char* box;
        const char* text;
        const char* button;
        const char* message;
    } cases[] = {
        {"EditY", "1..", "Submit", "'1..' is not a valid floating point value"},
        {"EditA2", "", "OKBtn", "'' is not a valid floating point value"},
        {"EditDT", "-", "Saveas", "'-' is not a valid floating point value"},
        {"EditCal3Part2", "1.5", "Calculate3",
         "Calculation of distance 3, second taon: '1.5' is not a valid integer value"},
        {"EditCal3Part2", "0", "Calculate3",
         "Calculation of distance 3, second taon: 0 is not a taon number from 1 to 100"},
        {"EditCal3Part2", "9", "Calculate3",
         "Calculation of distance 3, second taon: slot 9 is empty"},
    };
    for (const auto& c : cases) {
        WindowFixture w;
        OpenOnScene(w);
        // An answer is ready in case Saveas gets as far as its dialog; the count after the editor
        // closes must still be 0.
        w.dialogs.saveAnswers = {QString::fromStdString(w.folder.File("never.kvrn"))};
        UseEditor(w, [&](ui::EditDlg& d) {
            // The first number names a taon, so the second one is the first to fail.
            d.findChild<QLineEdit*>("EditCal3Part1")->setText("1");
            auto* box = d.findChild<QLineEdit*>(c.box);
            Type(box, c.text);
            // The mouse press takes the focus off the box before the button acts, so the focus
            // found in the box afterwards was put back there.
            QTest::mouseClick(d.findChild<QPushButton*>(c.button), Qt::LeftButton);
            QCoreApplication::processEvents();
            QVERIFY2(w.dialogs.errors == QStringList{c.message},
                     qPrintable(QString(c.box) + ": " + w.dialogs.errors.join(" | ")));
            // Matters above all for OKBtn, which would otherwise close the editor and lose the box
            // to correct.
            QVERIFY2(d.isVisible(), c.box);
            const QString problem = FocusProblem(box, c.text);
            QVERIFY2(problem.isEmpty(), qPrintable(QString(c.box) + ": " + problem));
            d.reject();
        });
        QCOMPARE(w.dialogs.saveDialogsShown, 0);
    }
}

// Creates the QApplication that the widgets need and runs the slots. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(EditBoxesTest)
#include "edit_boxes_test.moc"
