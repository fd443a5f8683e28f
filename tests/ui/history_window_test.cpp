// The session's history in the window: the timeline shows the exact state of a step, Step
// Back, Go from an earlier step asks first, and Save History / Open History.

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <map>
#include <random>

#include "editor_fixture.h"
#include "engine/step_engine.h"
#include "engine/time_step.h"
#include "history/history_file.h"
#include "history/replayer.h"
#include "storage/scene_record.h"
#include "ui/engine/run_control.h"
#include "ui/history/history_timeline.h"
#include "ui/history/history_window.h"
#include "ui/history/session_recording.h"
#include "ui/main/parameter_panel.h"
#include "window_fixture.h"

using namespace kelvarin;
using kelvarin::testing::MovingScene;
using kelvarin::testing::OpenWith;
using kelvarin::testing::PlaceTaon;
using kelvarin::testing::PressInWindow;
using kelvarin::testing::RecordOf;
using kelvarin::testing::RunnableScene;
using kelvarin::testing::SubmitFirstTaon;
using kelvarin::testing::Trigger;
using kelvarin::testing::TypeIntoBox;
using kelvarin::testing::WindowFixture;

namespace {

// The window is fetched only after the command has been triggered. If it is not exposed in time
// this only warns, because QVERIFY ends a test with a plain return and so cannot be used in a
// function that returns a reference. A test may call this again while the window is already open.
ui::HistoryWindow& OpenHistoryWindow(WindowFixture& w) {
    Trigger(w, "History");
    ui::HistoryWindow* window = w.form->historyWindow();
    if (!QTest::qWaitForWindowExposed(window)) {
        qWarning("history window not exposed");
    }
    return *window;
}

// Clicks the timeline where it draws `step` of `segment`.
void ClickStep(ui::HistoryWindow& window, std::size_t segment, long long step) {
    ui::HistoryTimeline& timeline = window.Timeline();
    // The timeline itself says where it draws a step, so tests need not know its scale. The events
    // are processed before returning because callers compare the scene straight after the click.
    const int x = timeline.XOf({segment, step});
    QTest::mouseClick(&timeline, Qt::LeftButton, {}, QPoint(x, timeline.height() / 2));
    QCoreApplication::processEvents();
}

// A fresh run of the same scene with the same changes at the same steps: what each step of the
// session must have been.
struct FreshRun {
    Scene state;
    StepEngine engine{1};
    // Keyed by step number, step 0 being the start. A record holds the state a step ends with,
    // changes made at that step included, which is what the timeline has to show for it.
    std::map<long long, storage::SceneRecord> records;
    long long steps = 0;

    explicit FreshRun(const Scene& start) : state(start) { records[0] = RecordOf(state); }
    void Step(bool cool) {
        // The scene advances in place, so a test that sets a field of `state` between two calls
        // has it take effect from the next step on.
        engine.AdvanceStep(state, CoolFactor(cool));
        records[++steps] = RecordOf(state);
    }
    // Called after a test has altered `state` by hand: it overwrites the current step's record and
    // does not move the count. After two steps, A1 = 1.5 and this call, records[2] holds 1.5 and
    // records[1] still the old value.
    void Changed() { records[steps] = RecordOf(state); }
};

// Both halves are needed: the same state can occur at different counts, as when a reloaded scene
// keeps the count of the run before it, and two segments can hold different states at the same
// count.
bool Shows(WindowFixture& w, const storage::SceneRecord& record, long long step) {
    return RecordOf(w.State()) == record && w.session->StepCount() == step;
}

}  // namespace

// Every test opens a window of its own, so none depends on what another left behind. Qt Test calls
// the slot ending in _data first and runs its namesake once for each row.
class HistoryWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void menuOffersTheHistoryCommands();
    void theTimelineShowsTheStateOfAFreshRunAtEveryStep();
    void stepBackGoesOneStepBackExactly();
    void whatIsTypedIsAChangeOfTheStepItWasTypedAt();
    void goFromAnEarlierStepAsksWhetherToDropTheLaterPart();
    void aChangeAtAnEarlierStepAsksToo();
    void changesAreListedAndChosenFromTheList();
    void savedHistoryReplaysToTheSessionsBitsAndOpensAgain();
    void aFileThatIsNoHistoryChangesNothing();
    void aTaonSubmittedDuringARunAndNewScenesAreRecorded();
    void eachPartOfASubmittedTaonIsRecorded_data();
    void eachPartOfASubmittedTaonIsRecorded();
    void aSmallBudgetThinsTheHistoryAndKeepsEveryStepReachable();
    void aBoxThatSingleStepCommitsTakesEffectBeforeTheStep();
};

void HistoryWindowTest::menuOffersTheHistoryCommands() {
    WindowFixture w;
    OpenWith(w, MovingScene());
    // An empty shortcut in a row is checked as well: the two file commands must have no key.
    const struct {
        const char* name;
        const char* caption;
        QKeySequence shortcut;
    } commands[] = {
        {"History", "History", QKeySequence(Qt::SHIFT | Qt::Key_F6)},
        {"StepBack", "Step Back", QKeySequence(Qt::SHIFT | Qt::Key_F9)},
        {"SaveHistory", "Save History...", {}},
        {"OpenHistory", "Open History...", {}},
    };
    for (const auto& command : commands) {
        auto* action = w.Find<QAction>(command.name);
        QVERIFY2(action != nullptr, command.name);
        QCOMPARE(action->text(), QString::fromLatin1(command.caption));
        QCOMPARE(action->shortcut(), command.shortcut);
    }
    // ShowSpin keeps its own key.
    QCOMPARE(w.form->menu().ShowSpin->shortcut(), QKeySequence(Qt::Key_F6));
    ui::HistoryWindow& window = OpenHistoryWindow(w);
    QVERIFY(window.isVisible());
    QVERIFY(!window.isModal());
    QCOMPARE(window.findChild<QLabel*>("HistoryPosition")->text(), QString("Step 0 of 0"));
}

// The session is compared with a second run that never touches the history. Every change must be
// made in the fresh run at the same step count and with the same cooling, or all the records after
// it differ.
void HistoryWindowTest::theTimelineShowsTheStateOfAFreshRunAtEveryStep() {
    WindowFixture w;
    const Scene scene = MovingScene();
    OpenWith(w, scene);
    FreshRun fresh(scene);

    // Two cooled single steps, a committed parameter, a third step.
    w.Find<QCheckBox>("Cool")->setChecked(true);
    Trigger(w, "SingleStep");
    Trigger(w, "SingleStep");
    fresh.Step(true);
    fresh.Step(true);
    TypeIntoBox(w, "EditA1", "1.5");
    fresh.state.A1 = 1.5L;
    // The edit was typed after step 2, so it belongs to step 2. Without this call records[2] would
    // keep the old A1 and the click on step 2 further down would fail.
    fresh.Changed();
    Trigger(w, "SingleStep");
    fresh.Step(true);
    w.Find<QCheckBox>("Cool")->setChecked(false);

    // A run with a parameter committed while it goes on.
    w.Find<QPushButton>("Go")->click();
    QVERIFY(QTest::qWaitFor([&] { return w.session->StepCount() >= 10; }, 20000));
    // The step at which the commit took effect, as the session announced it.
    long long changedAt = -1;
    const auto watch =
        QObject::connect(w.session.get(), &ui::Session::changed, [&](ui::Changes what) {
            // Only the first parameter change is kept. The count at that moment is the number of
            // steps already taken without the new value, so the fresh run must apply it before its
            // next step.
            if ((what & ui::Change::Parameters) && changedAt < 0) {
                changedAt = w.session->StepCount();
            }
        });
    TypeIntoBox(w, "EditB2", "2.5");
    QObject::disconnect(watch);
    QVERIFY(changedAt >= 10);
    // Ten more steps make sure that changedAt + 1 exists and lies before the end, and that the
    // replay loop below reaches the change.
    QVERIFY(QTest::qWaitFor([&] { return w.session->StepCount() >= changedAt + 10; }, 20000));
    w.Find<QPushButton>("Go")->click();
    // Read after the run has been stopped, so the count no longer moves while the fresh run
    // catches up.
    const long long last = w.session->StepCount();
    while (fresh.steps < last) {
        // The fresh run enters this loop at step 3. If the change came at 12, the pass that finds
        // steps == 12 sets B2, rewrites records[12] and then takes step 13 with the new value.
        if (fresh.steps == changedAt) {
            fresh.state.B2 = 2.5L;
            fresh.Changed();
        }
        fresh.Step(false);
    }
    // The live end is checked before the timeline is used. A mismatch here comes from the runs
    // themselves, one further down from what the history gives back.
    QCOMPARE(RecordOf(w.State()), fresh.records[last]);

    ui::HistoryWindow& window = OpenHistoryWindow(w);
    // The steps around the places where something can go wrong by one: the start, the single steps
    // with their edit, both neighbours of the change made during the run, and the last step but
    // one.
    for (const long long step :
         {0LL, 1LL, 2LL, 3LL, changedAt - 1, changedAt, changedAt + 1, last - 1}) {
        ClickStep(window, 0, step);
        QVERIFY2(Shows(w, fresh.records[step], step), qPrintable(QString::number(step)));
    }
    // The boxes and the counter show the step too.
    ClickStep(window, 0, 1);
    QCOMPARE(w.Find<QLineEdit>("EditA1")->text(), QString("1"));
    QCOMPARE(window.findChild<QLabel*>("HistoryPosition")->text(),
             QString("Step 1 of %1 (an earlier step)").arg(last));
    ClickStep(window, 0, 2);
    QCOMPARE(w.Find<QLineEdit>("EditA1")->text(), QString("1.5"));

    // A drag shows every step it passes; where it ends is what stays.
    ui::HistoryTimeline& timeline = window.Timeline();
    const int y = timeline.height() / 2;
    QTest::mousePress(&timeline, Qt::LeftButton, {}, QPoint(timeline.XOf({0, 0}), y));
    QVERIFY(Shows(w, fresh.records[0], 0));
    // A move event has no button of its own; the left button stands among the buttons held down,
    // which makes it part of the drag. sendEvent delivers at once, so the event can live on the
    // stack.
    QMouseEvent move(QEvent::MouseMove, QPointF(timeline.XOf({0, 5}), y),
                     timeline.mapToGlobal(QPointF(timeline.XOf({0, 5}), y)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&timeline, &move);
    QTest::mouseRelease(&timeline, Qt::LeftButton, {}, QPoint(timeline.XOf({0, 5}), y));
    QVERIFY(Shows(w, fresh.records[5], 5));

    // The end is the state the session reached.
    ClickStep(window, 0, last);
    QVERIFY(Shows(w, fresh.records[last], last));
    QVERIFY(!w.form->recording().ShownEarlier());
    QVERIFY(w.dialogs.errors.isEmpty());
}

// The index into `live` is the step number: the opening state is live[0], and each single step
// appends one record.
void HistoryWindowTest::stepBackGoesOneStepBackExactly() {
    WindowFixture w;
    const Scene scene = MovingScene();
    OpenWith(w, scene);
    std::vector<storage::SceneRecord> live{RecordOf(w.State())};
    for (int n = 0; n < 4; ++n) {
        Trigger(w, "SingleStep");
        live.push_back(RecordOf(w.State()));
    }
    // Shift+F9 in the window, as the user presses it.
    PressInWindow(w, Qt::SHIFT | Qt::Key_F9);
    QVERIFY(Shows(w, live[3], 3));
    // And in the History window, where the user looks at the timeline.
    ui::HistoryWindow& history = OpenHistoryWindow(w);
    // The key is sent to the History window itself, so the shortcut has to work there and not just
    // in the main window.
    QTest::keyClick(&history, Qt::Key_F9, Qt::ShiftModifier);
    QVERIFY(Shows(w, live[2], 2));
    for (int step = 1; step >= 0; --step) {
        Trigger(w, "StepBack");
        QVERIFY(Shows(w, live[static_cast<std::size_t>(step)], step));
    }
    // Nothing comes before the first step.
    Trigger(w, "StepBack");
    QVERIFY(Shows(w, live[0], 0));

    // From the start of a scene, Step Back goes to the end of the scene before it.
    ClickStep(OpenHistoryWindow(w), 0, 4);
    QVERIFY(Shows(w, live[4], 4));
    // The answer is queued before the command because the file dialog asks for it while the
    // command runs.
    w.dialogs.openAnswers.push_back(QString::fromStdString(w.folder.File("scene.kvrn")));
    Trigger(w, "Open1");
    QVERIFY(Shows(w, live[0], 0));
    Trigger(w, "StepBack");
    // The reopened scene stands at step 0 of a second segment, so one step back crosses into the
    // first segment and lands on its end, step 4.
    QVERIFY(Shows(w, live[4], 4));
    QVERIFY(w.dialogs.errors.isEmpty());
}

void HistoryWindowTest::whatIsTypedIsAChangeOfTheStepItWasTypedAt() {
    WindowFixture w;
    const Scene scene = MovingScene();
    OpenWith(w, scene);
    for (int n = 0; n < 3; ++n) {
        Trigger(w, "SingleStep");
    }
    // Typed at the end, not left: Step Back commits it there before it goes back.
    TypeIntoBox(w, "EditA1", "1.5", false);
    Trigger(w, "StepBack");
    QCOMPARE(w.session->StepCount(), 2);
    // The edit was committed at step 3, so step 2 still has the old A1. No question was asked
    // because step 3 was the end and nothing later could be lost.
    QCOMPARE(w.State().A1, scene.A1);
    QVERIFY(w.dialogs.questions.isEmpty());
    w.form->Run([&] { w.form->recording().ShowStep({0, 3}); });
    QCOMPARE(w.State().A1, 1.5L);
    w.form->Run([&] { w.form->recording().ShowStep({0, 2}); });
    // Typed at step 2 and the timeline clicked: the change is of step 2, which asks first.
    TypeIntoBox(w, "EditB1", "3", false);
    w.dialogs.yesNoAnswers.push_back(true);
    // Step 2 is already the one shown, yet the click must still commit the typed text. That commit
    // is what uses up the queued yes.
    ClickStep(OpenHistoryWindow(w), 0, 2);
    QCOMPARE(w.dialogs.questions.size(), 1);
    QCOMPARE(w.State().B1, 3.0L);
    // Agreeing dropped step 3 together with the A1 edit made there, which is why A1 has its first
    // value again when step 2 is shown below.
    QCOMPARE(w.form->recording().End(), (ui::HistoryPoint{0, 2}));
    w.form->Run([&] { w.form->recording().ShowStep({0, 1}); });
    QCOMPARE(w.State().B1, scene.B1);
    w.form->Run([&] { w.form->recording().ShowStep({0, 2}); });
    QCOMPARE(w.State().A1, scene.A1);
    QCOMPARE(w.State().B1, 3.0L);
    QVERIFY(w.dialogs.errors.isEmpty());
}

void HistoryWindowTest::goFromAnEarlierStepAsksWhetherToDropTheLaterPart() {
    WindowFixture w;
    OpenWith(w, MovingScene());
    std::vector<storage::SceneRecord> live{RecordOf(w.State())};
    for (int n = 0; n < 5; ++n) {
        Trigger(w, "SingleStep");
        live.push_back(RecordOf(w.State()));
    }
    Trigger(w, "StepBack");
    Trigger(w, "StepBack");
    QVERIFY(Shows(w, live[3], 3));

    // No: nothing runs and the history keeps its later part.
    w.dialogs.yesNoAnswers.push_back(false);
    w.Find<QPushButton>("Go")->click();
    // The question names the step shown, 3, and not the end of the history, 5.
    QCOMPARE(w.dialogs.questions,
             QStringList{"Drop the history after step 3 and go on from there?"});
    QVERIFY(w.session->Stopped());
    QVERIFY(Shows(w, live[3], 3));
    QCOMPARE(w.form->recording().End(), (ui::HistoryPoint{0, 5}));
    w.dialogs.yesNoAnswers.push_back(false);
    Trigger(w, "SingleStep");
    // The list of questions is not cleared in this test, so the sizes are running totals: one from
    // Go, one from this step.
    QCOMPARE(w.dialogs.questions.size(), 2);
    QVERIFY(Shows(w, live[3], 3));

    // Yes: the history goes on from step 3, and the step taken is step 4 again.
    w.dialogs.yesNoAnswers.push_back(true);
    Trigger(w, "SingleStep");
    // The old step 4 was dropped and computed anew. From the same state at step 3 it must come out
    // equal to the record taken the first time.
    QVERIFY(Shows(w, live[4], 4));
    QCOMPARE(w.form->recording().End(), (ui::HistoryPoint{0, 4}));
    QVERIFY(!w.form->recording().ShownEarlier());
    Trigger(w, "SingleStep");
    QCOMPARE(w.dialogs.questions.size(), 3);  // at the end, nothing is asked
    QVERIFY(Shows(w, live[5], 5));
    // The shortened history still replays every step it holds.
    for (int step = 0; step <= 5; ++step) {
        // The replay now covers steps kept from before the cut, 0 to 3, and steps taken after it,
        // 4 and 5.
        w.form->Run([&] { w.form->recording().ShowStep({0, step}); });
        QVERIFY(Shows(w, live[static_cast<std::size_t>(step)], step));
    }

    // Go from an earlier step, agreed to, runs on from there.
    Trigger(w, "StepBack");
    w.dialogs.yesNoAnswers.push_back(true);
    w.Find<QPushButton>("Go")->click();
    QVERIFY(!w.session->Stopped());
    // The run starts at step 4, so reaching 7 takes at least three new steps. Step 5 is among them
    // and must match its first record again.
    QVERIFY(QTest::qWaitFor([&] { return w.session->StepCount() >= 7; }, 20000));
    w.Find<QPushButton>("Go")->click();
    QVERIFY(w.form->recording().End().step >= 7);
    w.form->Run([&] { w.form->recording().ShowStep({0, 5}); });
    QVERIFY(Shows(w, live[5], 5));
    QVERIFY(w.dialogs.errors.isEmpty());
}

// The window is taken back from step 3 to step 1. An edit there would contradict steps 2 and 3, so
// it needs the user's consent just as running on does.
void HistoryWindowTest::aChangeAtAnEarlierStepAsksToo() {
    WindowFixture w;
    const Scene scene = MovingScene();
    OpenWith(w, scene);
    for (int n = 0; n < 3; ++n) {
        Trigger(w, "SingleStep");
    }
    Trigger(w, "StepBack");
    Trigger(w, "StepBack");
    const storage::SceneRecord atOne = RecordOf(w.State());

    // No takes the change back.
    w.dialogs.yesNoAnswers.push_back(false);
    TypeIntoBox(w, "EditA1", "1.5");
    QCOMPARE(w.dialogs.questions.size(), 1);
    QVERIFY(Shows(w, atOne, 1));
    // Refusing must restore the text in the box as well as the value in the scene; otherwise the
    // box would show a number the scene does not have.
    QCOMPARE(w.Find<QLineEdit>("EditA1")->text(), QString("1"));
    QCOMPARE(w.form->recording().End(), (ui::HistoryPoint{0, 3}));

    // Yes drops steps 2 and 3 and records the change at step 1.
    w.dialogs.yesNoAnswers.push_back(true);
    TypeIntoBox(w, "EditA1", "1.5");
    QCOMPARE(w.State().A1, 1.5L);
    QCOMPARE(w.form->recording().End(), (ui::HistoryPoint{0, 1}));
    Trigger(w, "SingleStep");
    // Changed() is not needed here, since only records[2] is compared and the second step already
    // computes with the new A1.
    FreshRun fresh(scene);
    fresh.Step(false);
    fresh.state.A1 = 1.5L;
    fresh.Step(false);
    QVERIFY(Shows(w, fresh.records[2], 2));
    w.form->Run([&] { w.form->recording().ShowStep({0, 1}); });
    QCOMPARE(w.State().A1, 1.5L);

    // Zeroing asks before its scene is offered for saving: No, and nothing is zeroed or saved.
    const storage::SceneRecord shownOne = RecordOf(w.State());
    // The count so far serves as the base, so that the checks see only the dialogs that zeroing
    // opens.
    const int saveDialogs = w.dialogs.saveDialogsShown;
    w.dialogs.yesNoAnswers.push_back(false);
    w.Find<QToolButton>("Null00")->click();
    QCOMPARE(w.dialogs.questions.size(), 3);
    QCOMPARE(w.dialogs.saveDialogsShown, saveDialogs);
    QVERIFY(Shows(w, shownOne, 1));
    QVERIFY(!w.session->Zeroed());
    // The single step taken after the A1 edit made 2 the end again. The refusal leaves it there;
    // the agreement below cuts it back to 1, where the zeroing is recorded.
    QCOMPARE(w.form->recording().End(), (ui::HistoryPoint{0, 2}));
    w.dialogs.yesNoAnswers.push_back(true);
    w.Find<QToolButton>("Null00")->click();  // its Save As is cancelled
    QCOMPARE(w.dialogs.questions.size(), 4);
    // Once agreed to, the Save As dialog comes up exactly once. Cancelling it does not stop the
    // zeroing.
    QCOMPARE(w.dialogs.saveDialogsShown, saveDialogs + 1);
    QVERIFY(w.session->Zeroed());
    QCOMPARE(w.form->recording().End(), (ui::HistoryPoint{0, 1}));
    const history::Event& zeroed = w.form->recording().History().events().back();
    QVERIFY(std::holds_alternative<history::ZeroVelocitiesEvent>(zeroed.body));
    QCOMPARE(zeroed.step, 1LL);
    QVERIFY(w.dialogs.errors.isEmpty());
}

void HistoryWindowTest::changesAreListedAndChosenFromTheList() {
    WindowFixture w;
    const Scene scene = MovingScene();
    OpenWith(w, scene);
    Trigger(w, "SingleStep");
    TypeIntoBox(w, "EditDT", "0.002");
    // Taken after DT was committed, so it is the state that choosing the second entry of the list
    // must bring back.
    const storage::SceneRecord atOne = RecordOf(w.State());
    Trigger(w, "SingleStep");
    w.Find<QToolButton>("Null00")->click();  // its Save As is cancelled
    Trigger(w, "SingleStep");
    ui::HistoryWindow& window = OpenHistoryWindow(w);
    auto* list = window.findChild<QListWidget*>("HistoryChanges");
    QStringList shown;
    for (int n = 0; n < list->count(); ++n) {
        shown << list->item(n)->text();
    }
    QCOMPARE(shown, (QStringList{"Step 0: a new scene", "Step 1: DT set to 0.002",
                                 "Step 2: velocities zeroed"}));
    // Zeroing is one event, not a hundred taons.
    std::size_t taonEvents = 0;
    for (const history::Event& event : w.form->recording().History().events()) {
        taonEvents += std::holds_alternative<history::TaonEvent>(event.body) ? 1 : 0;
    }
    QCOMPARE(taonEvents, std::size_t{0});

    // An item view receives its mouse events through the viewport, and visualItemRect is in the
    // viewport's coordinates. Item 1 is the second entry, the DT change at step 1.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(1)).center());
    QVERIFY(Shows(w, atOne, 1));
}

void HistoryWindowTest::savedHistoryReplaysToTheSessionsBitsAndOpensAgain() {
    WindowFixture w;
    const Scene scene = MovingScene();
    OpenWith(w, scene);
    std::vector<storage::SceneRecord> live{RecordOf(w.State())};
    for (int n = 0; n < 3; ++n) {
        Trigger(w, "SingleStep");
        live.push_back(RecordOf(w.State()));
    }
    TypeIntoBox(w, "EditC1", "4.5");
    // The edit changes the state of step 3, which is already recorded, so that record is replaced
    // and not followed by another. `live` then has five entries, for steps 0 to 4.
    live.back() = RecordOf(w.State());
    Trigger(w, "SingleStep");
    live.push_back(RecordOf(w.State()));

    const std::string path = w.folder.File("session.kvrh");
    w.dialogs.historySaveAnswers.push_back(QString::fromStdString(path));
    Trigger(w, "SaveHistory");
    QVERIFY(w.dialogs.errors.isEmpty());
    QCOMPARE(w.dialogs.fileDialogs.back().kind, QString("history save"));
    QCOMPARE(w.dialogs.fileDialogs.back().start.title, QString("Save History"));

    const history::EventLog log = history::ReadHistoryFile(path);
    // The replay uses a log read from the file and an engine apart from the window's, so the
    // states can come only from what was saved.
    StepEngine engine(2);
    history::Replayer replayer(log, engine, path);
    for (std::size_t step = 0; step < live.size(); ++step) {
        const history::ReplayedState state = replayer.At(0, static_cast<long long>(step));
        QCOMPARE(RecordOf(state.scene), live[step]);
    }

    // Another window opens it: the last state, and every earlier one on its timeline.
    WindowFixture other;
    OpenWith(other, RunnableScene());
    other.dialogs.historyOpenAnswers.push_back(QString::fromStdString(path));
    Trigger(other, "OpenHistory");
    QVERIFY2(other.dialogs.errors.isEmpty(), qPrintable(other.dialogs.errors.join('\n')));
    // The opened history holds four steps, and the window stands at its end, not at its start.
    QVERIFY(Shows(other, live.back(), 4));
    ui::HistoryWindow& window = OpenHistoryWindow(other);
    ClickStep(window, 0, 2);
    QVERIFY(Shows(other, live[2], 2));
    // Back to the end first: a step taken from step 2 would ask whether to drop the later part,
    // and the check below wants no question.
    ClickStep(window, 0, 4);
    // The opened history goes on from its end, as the session it came from did.
    Trigger(other, "SingleStep");
    QVERIFY(other.dialogs.questions.isEmpty());
    Trigger(w, "SingleStep");
    // Both windows take their fifth step independently, one from the opened file and one from the
    // session that wrote it, and must arrive at the same bits.
    QVERIFY(Shows(other, RecordOf(w.State()), 5));
}

void HistoryWindowTest::aFileThatIsNoHistoryChangesNothing() {
    WindowFixture w;
    const Scene scene = MovingScene();
    OpenWith(w, scene);
    Trigger(w, "SingleStep");
    const storage::SceneRecord before = RecordOf(w.State());
    const auto eventsBefore = w.form->recording().History().events().size();

    const std::string scenePath = w.folder.File("scene.kvrn");
    const std::string missing = w.folder.File("missing.kvrh");
    // One path is a file of another kind, the other does not exist. Either must give exactly one
    // error naming the path; the errors are cleared in each pass so that the next one counts from
    // zero.
    for (const std::string& path : {scenePath, missing}) {
        w.dialogs.historyOpenAnswers.push_back(QString::fromStdString(path));
        Trigger(w, "OpenHistory");
        QCOMPARE(w.dialogs.errors.size(), 1);
        QVERIFY2(w.dialogs.errors.front().contains(QString::fromStdString(path)),
                 qPrintable(w.dialogs.errors.front()));
        w.dialogs.errors.clear();
        QVERIFY(Shows(w, before, 1));
        QCOMPARE(w.form->recording().History().events().size(), eventsBefore);
    }
    // A history that cannot be written is told, naming the file.
    const std::string unwritable = w.folder.File("no/such/folder/session.kvrh");
    w.dialogs.historySaveAnswers.push_back(QString::fromStdString(unwritable));
    Trigger(w, "SaveHistory");
    QCOMPARE(w.dialogs.errors.size(), 1);
    // Only the beginning of the message is fixed. The reason after the colon is left open.
    QVERIFY2(w.dialogs.errors.front().startsWith(
                 QString::fromStdString("Cannot write " + unwritable + ": ")),
             qPrintable(w.dialogs.errors.front()));
}

void HistoryWindowTest::aTaonSubmittedDuringARunAndNewScenesAreRecorded() {
    WindowFixture w;
    const Scene scene = MovingScene();
    OpenWith(w, scene);
    w.Find<QPushButton>("Go")->click();
    QVERIFY(QTest::qWaitFor([&] { return w.session->StepCount() >= 5; }, 20000));

    // The editor holds the run: the taon is set between two of its steps.
    long long submittedAt = -1;
    TaonMotion submitted;
    // The callback notes the step count and taon 1's whole motion while the run is held. The fresh
    // run needs both: the motion to set and the step at which to set it.
    SubmitFirstTaon(w, "EditX", "0.35", [&] {
        submittedAt = w.session->StepCount();
        submitted = TaonAt(w.State(), 1);
    });
    // Shows that the callback ran after the new X had reached the scene; a motion noted too early
    // would make the fresh run repeat the old one.
    QCOMPARE(submitted.x, 0.35L);
    QVERIFY(QTest::qWaitFor([&] { return w.session->StepCount() >= submittedAt + 5; }, 20000));
    w.Find<QPushButton>("Go")->click();
    const long long last = w.session->StepCount();

    FreshRun fresh(scene);
    while (fresh.steps < last) {
        if (fresh.steps == submittedAt) {
            SetTaon(fresh.state, 1, submitted);
            fresh.Changed();
        }
        fresh.Step(false);
    }
    for (const long long step : {submittedAt - 1, submittedAt, submittedAt + 1, last}) {
        w.form->Run([&] { w.form->recording().ShowStep({0, step}); });
        QVERIFY2(Shows(w, fresh.records[step], step), qPrintable(QString::number(step)));
    }
    std::vector<long long> taonSteps;
    for (const history::Event& event : w.form->recording().History().events()) {
        if (const auto* taon = std::get_if<history::TaonEvent>(&event.body)) {
            QCOMPARE(taon->slot, 1);
            taonSteps.push_back(event.step);
        }
    }
    // Comparing the whole list proves two things at once: there is just one taon event, and it
    // carries the step of the submission.
    QCOMPARE(taonSteps, std::vector<long long>{submittedAt});

    // The figure is no scene: nothing is recorded while it is shown, and the scene that comes
    // back starts a stretch of its own at the step count it keeps.
    const std::size_t events = w.form->recording().History().events().size();
    Trigger(w, "Spiral1");
    QVERIFY(w.session->ImageMode());
    QCOMPARE(w.form->recording().History().events().size(), events);
    Trigger(w, "Daons1");
    QVERIFY(!w.session->ImageMode());
    QCOMPARE(w.form->recording().Segments().size(), std::size_t{2});
    // Segment 1 begins at `last` and not at 0, because reloading the scene does not reset the step
    // count.
    QCOMPARE(w.form->recording().End(), (ui::HistoryPoint{1, last}));
    Trigger(w, "SingleStep");
    FreshRun reloaded(scene);
    reloaded.Step(false);
    // Only the states are compared: the session stands at last + 1, the fresh run of the reloaded
    // scene at 1.
    QCOMPARE(RecordOf(w.State()), reloaded.records[1]);
    Trigger(w, "StepBack");
    QVERIFY(Shows(w, reloaded.records[0], last));
    Trigger(w, "StepBack");
    // The end of segment 0 and the start of segment 1 have the same count, `last`. The record
    // tells which of the two is shown.
    QVERIFY(Shows(w, fresh.records[last], last));
    QVERIFY(w.dialogs.errors.isEmpty());
}

void HistoryWindowTest::eachPartOfASubmittedTaonIsRecorded_data() {
    QTest::addColumn<QString>("box");
    // One row for each box, so a part of the motion that is not recorded fails under the name of
    // its box.
    for (const char* box : {"EditX", "EditY", "EditZ", "EditV", "EditU", "EditW"}) {
        QTest::newRow(box) << QString::fromLatin1(box);
    }
}

void HistoryWindowTest::eachPartOfASubmittedTaonIsRecorded() {
    QFETCH(QString, box);
    WindowFixture w;
    const Scene scene = MovingScene();
    OpenWith(w, scene);
    // Only this one part of taon 1 changes.
    SubmitFirstTaon(w, qPrintable(box), "0.375");
    // Makes sure the typed value really altered the taon; without a change the checks on the event
    // would prove nothing.
    QVERIFY(!testing::SameTaonState(w.State(), scene));
    const history::Event& last = w.form->recording().History().events().back();
    const auto* taon = std::get_if<history::TaonEvent>(&last.body);
    QVERIFY(taon != nullptr);
    QCOMPARE(taon->slot, 1);
    QVERIFY(history::SameMotion(taon->motion, TaonAt(w.State(), 1)));
    // And the step it was made at shows it again.
    const storage::SceneRecord submitted = RecordOf(w.State());
    // Moving on to step 1 first means that step 0 has to be brought back from the history and is
    // not simply still on show.
    Trigger(w, "SingleStep");
    w.form->Run([&] { w.form->recording().ShowStep({0, 0}); });
    QVERIFY(Shows(w, submitted, 0));
    QVERIFY(w.dialogs.errors.isEmpty());
}

void HistoryWindowTest::aSmallBudgetThinsTheHistoryAndKeepsEveryStepReachable() {
    WindowFixture w;
    OpenWith(w, MovingScene());
    constexpr std::size_t Budget = 40 * 1024;  // about six keyframes
    // A second recording listens to the same session beside the window's own, so one run fills
    // both a history of 40960 bytes and one with the usual budget.
    ui::SessionRecording small(*w.session, w.form->runControl(), w.form->parameterPanel(),
                               w.dialogs, Budget);
    // It starts with the next announcement, as the window's starts with the first.
    {
        ui::Session::ScopedChange change(*w.session);
        // The count is 0 already, so nothing in the scene changes; the point is the announcement
        // that gives the second recording its starting state.
        w.session->SetStepCount(0);
        change.End();
    }
    std::vector<storage::SceneRecord> live{RecordOf(w.State())};
    QObject::connect(&w.form->runControl(), &ui::RunControl::StepCompleted,
                     [&] { live.push_back(RecordOf(w.State())); });
    w.form->runControl().SetStepsPerRedraw(500);
    w.Find<QPushButton>("Go")->click();
    QVERIFY(QTest::qWaitFor([&] { return w.session->StepCount() >= 3000; }, 60000));
    w.Find<QPushButton>("Go")->click();
    const long long last = w.session->StepCount();
    // Steps 0 to `last` make last + 1 records. A single missed step would shift every later index,
    // so this is checked before `live` is used as the reference.
    QCOMPARE(static_cast<long long>(live.size()), last + 1);

    const history::SessionHistory& thinned = small.History();
    QVERIFY(thinned.bytes() <= Budget);
    // Without this the test could pass on a history that never had to be thinned and would say
    // nothing about thinning.
    QVERIFY(thinned.KeyframeFactor() > 1);
    // The window's own history, far within its 64 MiB, is not thinned.
    QCOMPARE(w.form->recording().History().KeyframeFactor(), 1LL);
    QCOMPARE(w.form->recording().History().budget(), std::size_t{64} << 20);

    // The seed is fixed, but the steps drawn also depend on where the run stopped, so they can
    // differ from run to run. A failure therefore names its step.
    std::mt19937 draw(7);
    std::vector<long long> steps{0, 1, last - 1, last};
    for (int n = 0; n < 6; ++n) {
        steps.push_back(std::uniform_int_distribution<long long>(0, last)(draw));
    }
    for (const long long step : steps) {
        // The small recording puts its state into the window's session, which is why Shows can
        // check it like the window's own.
        w.form->Run([&] { small.ShowStep({0, step}); });
        QVERIFY2(Shows(w, live[static_cast<std::size_t>(step)], step),
                 qPrintable(QString::number(step)));
    }
    QVERIFY(w.dialogs.errors.isEmpty());
}

void HistoryWindowTest::aBoxThatSingleStepCommitsTakesEffectBeforeTheStep() {
    WindowFixture w;
    const Scene scene = MovingScene();
    OpenWith(w, scene);
    Trigger(w, "SingleStep");
    // Typed, not left: F9 commits it and steps, in one command.
    TypeIntoBox(w, "EditA1", "1.5", false);
    // The key goes to the box that is still being edited. The count of 2 afterwards shows that
    // this one key press took exactly one step.
    QTest::keyClick(w.Find<QLineEdit>("EditA1"), Qt::Key_F9);
    QCOMPARE(w.session->StepCount(), 2);

    FreshRun fresh(scene);
    fresh.Step(false);
    fresh.state.A1 = 1.5L;
    fresh.Changed();
    fresh.Step(false);
    QCOMPARE(RecordOf(w.State()), fresh.records[2]);
    // Step 1 must show the new A1, which proves the edit was recorded before the step and not
    // together with step 2.
    for (const long long step : {1LL, 2LL}) {
        w.form->Run([&] { w.form->recording().ShowStep({0, step}); });
        QVERIFY2(Shows(w, fresh.records[step], step), qPrintable(QString::number(step)));
    }
}

// QTEST_MAIN supplies a main function with the QApplication the widgets need. The .moc file is
// included below because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(HistoryWindowTest)
#include "history_window_test.moc"
