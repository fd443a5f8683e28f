// Edit > Undo and Redo: committed parameters, submitted taons and zeroed velocities taken back
// and made again, bit for bit, and what makes the lists forget.

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "editor_fixture.h"
#include "ui/history/scene_bits.h"
#include "ui/history/undo_commands.h"
#include "ui/main/parameter_panel.h"
#include "window_fixture.h"

using namespace kelvarin;
using kelvarin::testing::MovingScene;
using kelvarin::testing::OpenWith;
using kelvarin::testing::PlaceTaon;
using kelvarin::testing::PressInWindow;
using kelvarin::testing::RunnableScene;
using kelvarin::testing::SameTaonState;
using kelvarin::testing::SubmitFirstTaon;
using kelvarin::testing::Trigger;
using kelvarin::testing::TypeIntoBox;
using kelvarin::testing::WindowFixture;

class HistoryUndoTest : public QObject {
    Q_OBJECT

  private slots:
    void editMenuOffersUndoAndRedoWithTheirKeys();
    void eachChangeIsUndoneAndRedoneBitForBit_data();
    void eachChangeIsUndoneAndRedoneBitForBit();
    void changesAreUndoneLastFirstAndANewChangeDropsRedo();
    void undoAndRedoTellTheTaonsChangedOnlyWhenTheyDid();
    void undoCommitsTheBoxBeingTypedAndTakesItBack();
    void stepsRunsAndAnotherSceneForgetTheLists();
    void theListKeepsItsNewestChanges();
    void ctrlZInACommittedBoxUndoesAndWhileTypingUndoesTheTyping();
};

void HistoryUndoTest::editMenuOffersUndoAndRedoWithTheirKeys() {
    WindowFixture w;
    OpenWith(w, MovingScene());
    QCOMPARE(w.Find<QAction>("Undo")->text(), QString("Undo"));
    QCOMPARE(w.Find<QAction>("Undo")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    QCOMPARE(w.Find<QAction>("Redo")->text(), QString("Redo"));
    QCOMPARE(w.Find<QAction>("Redo")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Y));
    // Nothing to take back at the start.
    QVERIFY(!w.Find<QAction>("Undo")->isEnabled());
    QVERIFY(!w.Find<QAction>("Redo")->isEnabled());
}

void HistoryUndoTest::eachChangeIsUndoneAndRedoneBitForBit_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("committed parameter") << "EditA1";
    QTest::newRow("committed time step") << "EditDT";
    QTest::newRow("submitted taon") << "Submit";
    QTest::newRow("zeroed velocities") << "Null00";
}

void HistoryUndoTest::eachChangeIsUndoneAndRedoneBitForBit() {
    QFETCH(QString, change);
    WindowFixture w;
    Scene scene = MovingScene();
    // A value no box shows exactly: undoing must bring back its bits, not its text.
    scene.A1 = 1.0L / 3.0L;
    scene.DT = 0.001L / 3.0L;
    OpenWith(w, scene);
    const QString boxesBefore = w.form->controls().ParameterBoxes[1]->text();

    if (change == "EditA1") {
        TypeIntoBox(w, "EditA1", "1.5");
        QCOMPARE(w.State().A1, 1.5L);
    } else if (change == "EditDT") {
        TypeIntoBox(w, "EditDT", "0.002");
        QCOMPARE(w.State().DT, 0.002L);
    } else if (change == "Submit") {
        SubmitFirstTaon(w, "EditX", "0.35");
        QCOMPARE(w.State().X[1], 0.35L);
    } else {
        w.Find<QToolButton>("Null00")->click();  // its Save As is cancelled
        QCOMPARE(w.State().U[1], 0.0L);
        QVERIFY(w.session->Zeroed());
    }
    Scene changed;
    ui::CopySceneBits(w.State(), changed);
    const bool zeroedAfter = w.session->Zeroed();
    QVERIFY(w.Find<QAction>("Undo")->isEnabled());
    QVERIFY(!w.Find<QAction>("Redo")->isEnabled());

    PressInWindow(w, Qt::CTRL | Qt::Key_Z);
    QVERIFY(SameTaonState(w.State(), scene));
    QVERIFY(SameBits(w.State().A1, scene.A1));
    QVERIFY(SameBits(w.State().DT, scene.DT));
    QVERIFY(SameBits(w.State().NextX[1], scene.NextX[1]));
    QVERIFY(SameBits(w.State().ShownX[1], scene.ShownX[1]));
    QCOMPARE(w.session->Zeroed(), false);
    QCOMPARE(w.form->controls().ParameterBoxes[1]->text(), boxesBefore);
    QVERIFY(!w.Find<QAction>("Undo")->isEnabled());
    QVERIFY(w.Find<QAction>("Redo")->isEnabled());

    PressInWindow(w, Qt::CTRL | Qt::Key_Y);
    QVERIFY(SameTaonState(w.State(), changed));
    QVERIFY(SameBits(w.State().NextU[1], changed.NextU[1]));
    QCOMPARE(w.session->Zeroed(), zeroedAfter);
    QVERIFY(w.Find<QAction>("Undo")->isEnabled());
    QVERIFY(!w.Find<QAction>("Redo")->isEnabled());
    QVERIFY(w.dialogs.errors.isEmpty());
}

void HistoryUndoTest::changesAreUndoneLastFirstAndANewChangeDropsRedo() {
    WindowFixture w;
    const Scene scene = MovingScene();
    OpenWith(w, scene);
    TypeIntoBox(w, "EditA1", "1.5");
    TypeIntoBox(w, "EditB1", "3");
    SubmitFirstTaon(w, "EditX", "0.35");

    Trigger(w, "Undo");
    QCOMPARE(w.State().X[1], 0.1L);
    QCOMPARE(w.State().B1, 3.0L);
    Trigger(w, "Undo");
    QCOMPARE(w.State().B1, scene.B1);
    QCOMPARE(w.State().A1, 1.5L);
    QCOMPARE(w.Find<QLineEdit>("EditB1")->text(), QString("2.718"));
    Trigger(w, "Redo");
    QCOMPARE(w.State().B1, 3.0L);
    Trigger(w, "Undo");
    Trigger(w, "Undo");
    QVERIFY(SameTaonState(w.State(), scene));
    QVERIFY(!w.Find<QAction>("Undo")->isEnabled());
    // Undo with nothing left to undo leaves the scene alone.
    w.form->Run([&] { w.form->undoCommands().UndoClick(); });
    QVERIFY(SameTaonState(w.State(), scene));

    // A new change after undoing starts afresh: what was undone cannot come back over it.
    TypeIntoBox(w, "EditC1", "6");
    QVERIFY(!w.Find<QAction>("Redo")->isEnabled());
    w.form->Run([&] { w.form->undoCommands().RedoClick(); });
    QCOMPARE(w.State().C1, 6.0L);
    QCOMPARE(w.State().A1, scene.A1);
    Trigger(w, "Undo");
    QVERIFY(SameTaonState(w.State(), scene));
}

void HistoryUndoTest::undoAndRedoTellTheTaonsChangedOnlyWhenTheyDid() {
    WindowFixture w;
    OpenWith(w, MovingScene());
    TypeIntoBox(w, "EditA1", "1.5");
    SubmitFirstTaon(w, "EditX", "0.35");
    ui::Changes told;
    QObject::connect(w.session.get(), &ui::Session::changed,
                     [&](ui::Changes what) { told |= what; });
    const auto command = [&](const char* name) {
        told = {};
        Trigger(w, name);
        return told;
    };
    // The taon submitted last: its undoing and redoing move it.
    QVERIFY(command("Undo") & ui::Change::Taons);
    QVERIFY(command("Redo") & ui::Change::Taons);
    Trigger(w, "Undo");
    // The parameter before it: the taons stay as they are, and nothing says they moved.
    const ui::Changes undone = command("Undo");
    QCOMPARE(w.State().A1, MovingScene().A1);
    QVERIFY(undone & ui::Change::Parameters);
    QVERIFY(!(undone & ui::Change::Taons));
    const ui::Changes redone = command("Redo");
    QCOMPARE(w.State().A1, 1.5L);
    QVERIFY(redone & ui::Change::Parameters);
    QVERIFY(!(redone & ui::Change::Taons));
}

void HistoryUndoTest::undoCommitsTheBoxBeingTypedAndTakesItBack() {
    WindowFixture w;
    const Scene scene = MovingScene();
    OpenWith(w, scene);
    TypeIntoBox(w, "EditA1", "1.5");
    TypeIntoBox(w, "EditA2", "7", false);
    QCOMPARE(w.State().A2, scene.A2);  // still being typed
    // The menu's command: the box keeps the focus, and its text is what is taken back.
    w.form->Run([&] { w.form->undoCommands().UndoClick(); });
    QCOMPARE(w.State().A2, scene.A2);
    QCOMPARE(w.State().A1, 1.5L);
    QCOMPARE(w.Find<QLineEdit>("EditA2")->text(), QString("1"));
    w.form->Run([&] { w.form->undoCommands().RedoClick(); });
    QCOMPARE(w.State().A2, 7.0L);

    // A text that is no number is told, and nothing is undone.
    TypeIntoBox(w, "EditA3", "x", false);
    Trigger(w, "Undo");
    QCOMPARE(w.dialogs.errors.size(), 1);
    QCOMPARE(w.State().A2, 7.0L);
}

void HistoryUndoTest::stepsRunsAndAnotherSceneForgetTheLists() {
    WindowFixture w;
    const Scene scene = MovingScene();
    OpenWith(w, scene);

    TypeIntoBox(w, "EditA1", "1.5");
    Trigger(w, "SingleStep");
    QCOMPARE(w.session->StepCount(), 1);
    QVERIFY(!w.Find<QAction>("Undo")->isEnabled());
    Scene stepped;
    ui::CopySceneBits(w.State(), stepped);
    w.form->Run([&] { w.form->undoCommands().UndoClick(); });
    QVERIFY(SameTaonState(w.State(), stepped));

    // During a run nothing is undone, and the run's steps are not taken back after it.
    TypeIntoBox(w, "EditB1", "3");
    QVERIFY(w.Find<QAction>("Undo")->isEnabled());
    w.Find<QPushButton>("Go")->click();
    QVERIFY(!w.Find<QAction>("Undo")->isEnabled());
    QVERIFY(QTest::qWaitFor([&] { return w.session->StepCount() >= 3; }, 20000));
    TypeIntoBox(w, "EditC1", "6");
    QVERIFY(!w.Find<QAction>("Undo")->isEnabled());
    w.Find<QPushButton>("Go")->click();
    QVERIFY(w.session->Stopped());
    QVERIFY(!w.Find<QAction>("Undo")->isEnabled());
    QCOMPARE(w.State().C1, 6.0L);

    // Another scene: an edit of the one before is not undone into it.
    TypeIntoBox(w, "EditD1", "11");
    QVERIFY(w.Find<QAction>("Undo")->isEnabled());
    Trigger(w, "Daons1");
    QVERIFY(SameTaonState(w.State(), scene));
    QVERIFY(!w.Find<QAction>("Undo")->isEnabled());
    TypeIntoBox(w, "EditD1", "11");
    w.dialogs.openAnswers.push_back(QString::fromStdString(w.folder.File("scene.kvrn")));
    Trigger(w, "Open1");
    QVERIFY(SameTaonState(w.State(), scene));
    QVERIFY(!w.Find<QAction>("Undo")->isEnabled());
    // The figure is no scene to edit.
    TypeIntoBox(w, "EditD1", "11");
    Trigger(w, "Spiral1");
    QVERIFY(!w.Find<QAction>("Undo")->isEnabled());
    QVERIFY(w.dialogs.errors.isEmpty());
}

void HistoryUndoTest::theListKeepsItsNewestChanges() {
    WindowFixture w;
    const Scene scene = MovingScene();
    OpenWith(w, scene);
    const int changes = static_cast<int>(ui::UndoCommands::MaxUndoSteps) + 1;
    for (int n = 1; n <= changes; ++n) {
        TypeIntoBox(w, "EditA1", QByteArray::number(n + 1).constData());
    }
    int undone = 0;
    while (w.Find<QAction>("Undo")->isEnabled()) {
        Trigger(w, "Undo");
        ++undone;
    }
    QCOMPARE(undone, changes - 1);
    // The oldest change is the one dropped: undoing ends at the first value typed.
    QCOMPARE(w.State().A1, 2.0L);
}

void HistoryUndoTest::ctrlZInACommittedBoxUndoesAndWhileTypingUndoesTheTyping() {
    WindowFixture w;
    const Scene scene = MovingScene();
    OpenWith(w, scene);
    // Tab commits and leaves the focus in the next box, where Ctrl+Z then goes.
    TypeIntoBox(w, "EditA1", "1.5");
    auto* next = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(next != nullptr);
    QVERIFY(next != w.Find<QLineEdit>("EditA1"));
    QTest::keyClick(next, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.State().A1, scene.A1);
    QTest::keyClick(next, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(w.State().A1, 1.5L);

    // While typing, Ctrl+Z takes back the typing in the box, not the commit before it.
    auto* box = w.Find<QLineEdit>("EditB1");
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
    QTest::keyClicks(box, "7");
    QCOMPARE(box->text(), QString("7"));
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box->text(), QString("2.718"));
    QVERIFY(!w.form->menu().Redo->isEnabled());
    QCOMPARE(w.State().A1, 1.5L);
    QCOMPARE(w.State().B1, scene.B1);
}

QTEST_MAIN(HistoryUndoTest)
#include "history_undo_test.moc"
