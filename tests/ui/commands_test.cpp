// The commands' logic on a session alone, with scripted dialogs and no main window: what each
// command changes, and what it tells the session's followers.

#include <QEventLoop>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#include "engine/errors.h"
#include "engine/step_engine.h"
#include "engine/time_step.h"
#include "scripted_dialogs.h"
#include "storage/scene_record.h"
#include "support/test_support.h"
#include "ui/common/guard.h"
#include "ui/common/pending_edits.h"
#include "ui/engine/run_control.h"
#include "ui/engine/step_counter_label.h"
#include "ui/figures/image_commands.h"
#include "ui/main/session.h"
#include "ui/storage/file_commands.h"
#include "ui/view/view_navigation.h"

using namespace kelvarin;
using kelvarin::testing::PlaceTaon;
using kelvarin::testing::ScriptedDialogs;
using kelvarin::testing::TemporaryFolder;
using ui::Change;
using ui::Changes;

namespace {

// The boxes being edited: counts the commits and fails them when told.
class FakeEdits : public ui::PendingEdits {
  public:
    int commits = 0;
    bool fail = false;
    void CommitEdits() override {
        ++commits;
        if (fail) {
            throw ConversionError("'x' is not a valid floating point value");
        }
    }
};

Scene CheapScene() {
    Scene s;
    s.DT = 0.001L;
    testing::SetAllGroups(s, testing::SquareParameters());
    PlaceTaon(s, 1, 0.2L, 0, 0, 0, 0.3L, 0);
    PlaceTaon(s, 2, -0.2L, 0.1L, 0, 0.1L, 0, 0);
    PlaceTaon(s, 60, 0, -0.2L, 0.1L, 0, 0, 0.2L);
    return s;
}

// A session on a scene in a folder of its own, with every notice it gives recorded.
struct Bench {
    Bench() : session(folder.File("Start.-kvn-")), notices(&session, &ui::Session::changed) {
        ui::Session::ScopedChange arranged(session);
        session.ChangeState({}) = CheapScene();
        session.SetImageMode(false);
        session.SetSceneFileName(folder.File("current.kvrn"));
        session.SetLastFileName(folder.File("current.kvrn"));
        session.SetShownFileName(folder.File("current.kvrn"));
        session.SetSceneHasFile(true);
        arranged.End();
        notices.clear();  // the arrangement's own notice
    }

    /// Runs a command as the window runs every handler: behind the guard, as one command of
    /// the session.
    template <typename Command>
    void Do(Command command) {
        ui::Guarded(dialogs, session, command);
    }

    /// Arranges the session as a test needs it, without a notice.
    template <typename Arrangement>
    void Arrange(Arrangement arrangement) {
        ui::Session::ScopedChange arranged(session);
        arrangement();
        arranged.End();
        notices.clear();
    }

    Changes Notice(int n) const { return notices.at(n).at(0).value<Changes>(); }
    QList<Changes> Notices() const {
        QList<Changes> all;
        for (int n = 0; n < notices.count(); ++n) {
            all << Notice(n);
        }
        return all;
    }

    TemporaryFolder folder;
    ui::Session session;
    ScriptedDialogs dialogs;
    FakeEdits edits;
    QSignalSpy notices;
};

bool SameSession(const ui::Session& a, const ui::Session& b) {
    return testing::SameTaonState(a.State(), b.State()) && a.State().DT == b.State().DT &&
           a.State().A1 == b.State().A1 && a.ImageMode() == b.ImageMode() &&
           a.StepCount() == b.StepCount() && a.SceneFileName() == b.SceneFileName() &&
           a.LastFileName() == b.LastFileName() && a.ShownFileName() == b.ShownFileName() &&
           a.SceneHasFile() == b.SceneHasFile() && a.Zeroed() == b.Zeroed();
}

void CopyInto(ui::Session& to, const ui::Session& from) {
    to.ChangeState({}) = from.State();
    to.SetImageMode(from.ImageMode());
    to.SetStepCount(from.StepCount());
    to.SetSceneFileName(from.SceneFileName());
    to.SetLastFileName(from.LastFileName());
    to.SetShownFileName(from.ShownFileName());
    to.SetSceneHasFile(from.SceneHasFile());
    to.SetZeroed(from.Zeroed());
}

// Runs the event loop until the session has counted `steps`, at most 20 s. A real loop, as the
// window's: QTest's waits sleep between their turns, which Auto would count as the window's time.
bool WaitForSteps(const ui::Session& session, int steps) {
    QEventLoop loop;
    QTimer poll;
    QTimer deadline;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (session.StepCount() >= steps) {
            loop.quit();
        }
    });
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(0);
    deadline.setSingleShot(true);
    deadline.start(20000);
    if (session.StepCount() < steps) {
        loop.exec();
    }
    return session.StepCount() >= steps;
}

}  // namespace

class CommandsTest : public QObject {
    Q_OBJECT

  private slots:
    void openOfABadFileLeavesTheSessionAsItWas();
    void openTellsEveryFollowerOfTheNewScene();
    void zeroingClearsEveryVelocityAndIsRefusedWhereItMust();
    void aRunsStepsNotifyStepsAndStepCount();
    void singleStepIsOneShownStepAndIsRefusedWhereItMust();
    void aFailedCommitStartsNoRunAndNoStep();
    void liveCounterIsWrittenOncePerFrameAndShowsTheFinalCount();
    void autoIsOffByDefaultAndFillsAFrameWithCheapSteps();
    void autoGivesACostlyStepARedrawOfItsOwn();
    void autoKeepsACostlyRedrawToAFewPercentOfTheRun();
    void autoCountsThePaintingAfterARedrawAsTheRedraws();
    void autosRuleAtItsExactThresholds();
    void imageCommandsAndViewNavigationChangeTheSessionAndSaySo();
};

void CommandsTest::openOfABadFileLeavesTheSessionAsItWas() {
    Bench b;
    QPlainTextEdit comment;
    comment.setPlainText(QStringLiteral("No Comment"));
    ui::FileCommands files(b.session, b.dialogs, b.edits, comment);
    b.Arrange([&] { b.session.SetStepCount(7); });
    b.session.RememberLastScene(b.session.LastFileName());
    const std::string bad = b.folder.File("short.kvrn");
    testing::WriteBytes(bad, std::vector<unsigned char>(100, 1));  // far shorter than a record
    const std::string missing = b.folder.File("missing.kvrn");

    ui::Session before(b.folder.File("unused"));
    CopyInto(before, b.session);
    for (const std::string& name : {bad, missing}) {
        b.dialogs.openAnswers.push_back(QString::fromStdString(name));
        b.Do([&] { files.Open1Click(); });
    }
    QCOMPARE(b.dialogs.errors.size(), 2);
    QVERIFY(SameSession(b.session, before));
    QCOMPARE(b.session.StartFile().ReadFirstLine(), std::optional(before.LastFileName()));
    QCOMPARE(comment.toPlainText(), QString("No Comment"));
    QCOMPARE(b.notices.count(), 0);
}

void CommandsTest::openTellsEveryFollowerOfTheNewScene() {
    Bench b;
    QPlainTextEdit comment;
    ui::FileCommands files(b.session, b.dialogs, b.edits, comment);
    Scene scene = CheapScene();
    PlaceTaon(scene, 90, 0.5L, 0.5L, 0.5L);
    scene.A1 = 3.5L;
    const std::string name = b.folder.File("other.kvrn");
    storage::SceneRecord record{};
    storage::WriteSceneFile(name, scene, record);
    b.Arrange([&] {
        b.session.SetImageMode(true);
        b.session.SetStepCount(12);
    });

    b.dialogs.openAnswers.push_back(QString::fromStdString(name));
    b.Do([&] { files.Open1Click(); });
    QVERIFY(b.dialogs.errors.isEmpty());
    QVERIFY(testing::SameTaonState(b.session.State(), scene));
    QCOMPARE(b.session.State().A1, 3.5L);
    QVERIFY(!b.session.ImageMode());
    QCOMPARE(b.session.StepCount(), 0);
    QCOMPARE(b.session.ShownFileName(), name);
    QCOMPARE(b.session.StartFile().ReadFirstLine(), std::optional(name));
    QCOMPARE(b.Notices(), QList<Changes>{Change::Mode | Change::Taons | Change::Parameters |
                                         Change::StepCount | Change::FileName});
}

void CommandsTest::zeroingClearsEveryVelocityAndIsRefusedWhereItMust() {
    // Refused while running and while the figure is shown: nothing changes, nothing is said.
    for (const bool running : {true, false}) {
        Bench b;
        QPlainTextEdit comment;
        ui::FileCommands files(b.session, b.dialogs, b.edits, comment);
        b.Arrange([&] {
            b.session.SetStopped(!running);
            b.session.SetImageMode(!running);
        });
        const Scene before = b.session.State();
        b.Do([&] { files.Null00Click(); });
        QVERIFY(testing::SameTaonState(b.session.State(), before));
        QVERIFY(!b.session.Zeroed());
        QCOMPARE(b.notices.count(), 0);
        QCOMPARE(b.dialogs.saveDialogsShown, 0);
    }

    Bench b;
    QPlainTextEdit comment;
    ui::FileCommands files(b.session, b.dialogs, b.edits, comment);
    const std::string name = b.session.SceneFileName();
    b.Arrange([&] { b.session.ChangeState({}).NextU[2] = 0.5L; });
    b.Do([&] { files.Null00Click(); });  // the save dialog is cancelled
    QCOMPARE(b.edits.commits, 1);
    for (int i = 1; i <= MaxTaons; ++i) {
        const Scene& s = b.session.State();
        QVERIFY(s.V[i] == 0 && s.U[i] == 0 && s.W[i] == 0);
        QVERIFY(s.NextV[i] == 0 && s.NextU[i] == 0 && s.NextW[i] == 0);
    }
    QCOMPARE(b.session.State().X[1], 0.2L);  // positions stay
    QVERIFY(b.session.Zeroed());
    QCOMPARE(b.Notices(), QList<Changes>{Change::Taons | Change::RunState});
    QCOMPARE(b.dialogs.saveDialogsShown, 1);
    QCOMPARE(b.session.SceneFileName(), name);

    // A run starting clears the zero button's word.
    ui::RunControl run(b.session, b.dialogs, b.edits);
    b.Do([&] { run.GoClick(); });
    QVERIFY(!b.session.Zeroed());
    b.Do([&] { run.Stop(); });
}

void CommandsTest::aRunsStepsNotifyStepsAndStepCount() {
    StepEngine engine(1);
    Bench b;
    ui::RunControl run(b.session, b.dialogs, b.edits);
    QSignalSpy steps(&run, &ui::RunControl::StepCompleted);
    const Scene start = b.session.State();
    b.Arrange([&] { b.session.SetStepCount(3); });  // a run counts on from the count it finds

    b.Do([&] { run.GoClick(); });
    QVERIFY(run.Running());
    QCOMPARE(b.edits.commits, 1);
    QCOMPARE(b.Notices(), QList<Changes>{Change::RunState});
    QVERIFY(WaitForSteps(b.session, 3 + 5));
    b.Do([&] { run.GoClick(); });
    QVERIFY(!run.Running());

    const QList<Changes> notices = b.Notices();
    QCOMPARE(notices.constLast(), Changes(Change::RunState));
    const QList<Changes> stepNotices = notices.mid(1, notices.size() - 2);
    // One step per redraw: every step is shown, with its count.
    QCOMPARE(stepNotices.size(), steps.count());
    for (const Changes notice : stepNotices) {
        QCOMPARE(notice, Change::Steps | Change::StepCount);
    }
    QCOMPARE(b.session.StepCount(), 3 + steps.count());
    Scene expected = start;
    for (int n = 0; n < steps.count(); ++n) {
        engine.AdvanceStep(expected, CoolFactor(false));
    }
    QVERIFY(testing::SameTaonState(b.session.State(), expected));
    QVERIFY(b.dialogs.errors.isEmpty());
}

void CommandsTest::singleStepIsOneShownStepAndIsRefusedWhereItMust() {
    StepEngine engine(1);
    Bench b;
    ui::RunControl run(b.session, b.dialogs, b.edits);
    Scene expected = b.session.State();
    b.Do([&] { run.SingleStepClick(); });
    b.Do([&] { run.SingleStepClick(); });
    for (int n = 0; n < 2; ++n) {
        engine.AdvanceStep(expected, CoolFactor(false));
    }
    QVERIFY(testing::SameTaonState(b.session.State(), expected));
    QCOMPARE(b.session.StepCount(), 2);
    QCOMPARE(b.Notices(), (QList<Changes>{Change::Steps | Change::StepCount,
                                          Change::Steps | Change::StepCount}));

    b.Arrange([&] { b.session.SetImageMode(true); });
    b.Do([&] { run.SingleStepClick(); });
    QCOMPARE(b.session.StepCount(), 2);
    QCOMPARE(b.notices.count(), 0);
}

void CommandsTest::aFailedCommitStartsNoRunAndNoStep() {
    Bench b;
    ui::RunControl run(b.session, b.dialogs, b.edits);
    b.edits.fail = true;
    b.Do([&] { run.GoClick(); });
    b.Do([&] { run.SingleStepClick(); });
    QCOMPARE(b.dialogs.errors.size(), 2);
    QVERIFY(b.session.Stopped());
    QCOMPARE(b.session.StepCount(), 0);
    QCOMPARE(b.notices.count(), 0);
}

void CommandsTest::liveCounterIsWrittenOncePerFrameAndShowsTheFinalCount() {
    Bench b;
    qint64 now = 1000;
    QLabel label(QStringLiteral("0"));
    ui::StepCounterLabel counter(label, b.session, [&] { return now; });
    QObject::connect(&b.session, &ui::Session::changed, &label,
                     [&](Changes what) { counter.Follow(what); });
    ui::RunControl run(b.session, b.dialogs, b.edits);

    // Off, a run leaves the label alone while it goes on; its stop shows the last step.
    b.Do([&] { run.GoClick(); });
    for (int n = 0; n < 20; ++n) {
        now += ui::StepCounterLabel::FrameMilliseconds;
        b.Do([&] { run.RunPass(); });
    }
    QCOMPARE(label.text(), QString("0"));
    QCOMPARE(counter.Writes(), 0);
    b.Do([&] { run.GoClick(); });
    QCOMPARE(b.session.StepCount(), 20);
    QCOMPARE(label.text(), QString("20"));
    QCOMPARE(counter.Writes(), 1);

    run.LTimeDblClick();
    QVERIFY(b.session.ShowTime());
    b.Do([&] { run.GoClick(); });  // the count the run starts from
    QCOMPARE(counter.Writes(), 2);
    for (int n = 0; n < 100; ++n) {
        b.Do([&] { run.RunPass(); });  // a hundred steps within one frame
    }
    QCOMPARE(counter.Writes(), 2);
    QCOMPARE(label.text(), QString("20"));
    now += ui::StepCounterLabel::FrameMilliseconds;
    b.Do([&] { run.RunPass(); });
    QCOMPARE(counter.Writes(), 3);
    QCOMPARE(label.text(), QString("121"));
    for (int n = 0; n < 30; ++n) {
        now += 1;  // half a frame per 8 steps
        b.Do([&] { run.RunPass(); });
    }
    QCOMPARE(counter.Writes(), 4);
    b.Do([&] { run.GoClick(); });
    QCOMPARE(b.session.StepCount(), 151);
    QCOMPARE(label.text(), QString("151"));

    // Single steps are shown each, whatever the clock says, and with the live count off too.
    b.Do([&] { run.SingleStepClick(); });
    QCOMPARE(label.text(), QString("152"));
    b.Do([&] { run.SingleStepClick(); });
    QCOMPARE(label.text(), QString("153"));
    run.LTimeDblClick();
    b.Do([&] { run.SingleStepClick(); });
    QCOMPARE(label.text(), QString("154"));

    // A count a command sets is shown even with the live count off.
    b.Do([&] { b.session.SetStepCount(0); });
    QCOMPARE(label.text(), QString("0"));
}

namespace {

// A clock of the test's own for a run, which moves only when the test says: what a step or a
// redraw costs is then exactly what the test makes it, however busy the machine is.
struct SteppedClock {
    qint64 now = 0;
    void Install(ui::RunControl& run) {
        run.SetClock([this] { return now; });
    }
    void Spend(qint64 milliseconds) { now += milliseconds * 1000000; }
    void SpendMicroseconds(qint64 microseconds) { now += microseconds * 1000; }
};

}  // namespace

void CommandsTest::autoIsOffByDefaultAndFillsAFrameWithCheapSteps() {
    Bench b;
    ui::RunControl run(b.session, b.dialogs, b.edits);
    SteppedClock clock;
    clock.Install(run);
    QVERIFY(!run.AutoStepsPerRedraw());
    QCOMPARE(run.StepsPerRedrawInForce(), 1);

    run.SetAutoStepsPerRedraw(true);
    // Steps of 100 µs and redraws that cost nothing: a frame holds 166 of them.
    QObject::connect(&run, &ui::RunControl::StepCompleted, &run,
                     [&] { clock.SpendMicroseconds(100); });
    QSignalSpy steps(&run, &ui::RunControl::StepCompleted);
    const long long redraws = run.RedrawCount();
    b.Do([&] { run.GoClick(); });
    QVERIFY(WaitForSteps(b.session, 2000));
    // A frame's 16 666 666 ns in steps of 100 000 ns.
    QCOMPARE(run.StepsPerRedrawInForce(), 166);
    b.Do([&] { run.GoClick(); });
    const long long shown = run.RedrawCount() - redraws;
    QVERIFY2(steps.count() > 4 * shown,
             qPrintable(QStringLiteral("%1 steps in %2 redraws").arg(steps.count()).arg(shown)));
    // The stop shows the last steps.
    QCOMPARE(b.Notice(b.notices.count() - 2), Change::Steps | Change::StepCount);

    run.SetAutoStepsPerRedraw(false);
    QCOMPARE(run.StepsPerRedrawInForce(), 1);
}

void CommandsTest::autoGivesACostlyStepARedrawOfItsOwn() {
    Bench b;
    ui::RunControl run(b.session, b.dialogs, b.edits);
    SteppedClock clock;
    clock.Install(run);
    run.SetAutoStepsPerRedraw(true);
    // Each step costs most of a frame.
    QObject::connect(&run, &ui::RunControl::StepCompleted, &run, [&] { clock.Spend(10); });
    QSignalSpy steps(&run, &ui::RunControl::StepCompleted);
    const long long redraws = run.RedrawCount();
    b.Do([&] { run.GoClick(); });
    QVERIFY(WaitForSteps(b.session, 12));
    b.Do([&] { run.GoClick(); });
    QCOMPARE(run.RedrawCount() - redraws, static_cast<long long>(steps.count()));
}

namespace {

// Runs 400 steps with Auto on, each step costing a millisecond and each redraw three, spent in
// the notice of new steps itself or, `later`, by the event loop after it, as a repaint is; gives
// the most steps per redraw the run reached.
int MostStepsPerCostlyRedraw(bool later) {
    Bench b;
    ui::RunControl run(b.session, b.dialogs, b.edits);
    SteppedClock clock;
    clock.Install(run);
    run.SetAutoStepsPerRedraw(true);
    QObject::connect(&run, &ui::RunControl::StepCompleted, &run, [&] { clock.Spend(1); });
    const auto redraw = [&] { clock.Spend(3); };
    QObject::connect(&b.session, &ui::Session::changed, &run, [&](Changes what) {
        if (!(what & Change::Steps)) {
            return;
        }
        if (later) {
            QMetaObject::invokeMethod(&run, redraw, Qt::QueuedConnection);
        } else {
            redraw();
        }
    });
    int most = 0;
    QObject::connect(&run, &ui::RunControl::StepCompleted, &run,
                     [&] { most = std::max(most, run.StepsPerRedrawInForce()); });
    run.GoClick();
    if (!WaitForSteps(b.session, 400)) {
        return -1;
    }
    run.GoClick();
    return most;
}

}  // namespace

// 32 times the redraw's 3 ms in steps of 1 ms: 96 steps between two redraws, reached by doubling
// (1, 3, 7, 15, 31, 63, then 96) within the 400 steps. Filling frames alone, the redraw's cost
// not counted, would give 13 (a frame's 16.7 ms less the redraw's 3), a redraw's cost not
// counted when it comes after the notice likewise; a budget of another multiple another number.
constexpr int StepsPerCostlyRedraw = 96;

void CommandsTest::autoKeepsACostlyRedrawToAFewPercentOfTheRun() {
    QCOMPARE(MostStepsPerCostlyRedraw(false), StepsPerCostlyRedraw);
}

void CommandsTest::autoCountsThePaintingAfterARedrawAsTheRedraws() {
    QCOMPARE(MostStepsPerCostlyRedraw(true), StepsPerCostlyRedraw);
}

void CommandsTest::autosRuleAtItsExactThresholds() {
    using ui::RunControl;
    // The rule at its numbers: a frame of a 60 Hz display is 16666666 ns, a costly redraw gets
    // 32 times its cost in steps, the menu's largest is a million.
    constexpr int Max = 1000000;
    const struct {
        const char* what;
        qint64 stepsNanoseconds;
        int steps;
        qint64 redrawNanoseconds;
        int current;
        int expected;
    } cases[] = {
        // What is left of a frame, in steps of 17 ns: 16666666 / 17.
        {"a free redraw fills the frame", 17, 1, 0, Max, 980392},
        {"the steps' time is shared out", 170, 10, 0, Max, 980392},
        {"a cheap redraw leaves the rest of the frame", 1000, 1, 1000, Max, 16665},
        // A frame's 33rd, 505050.48 ns: below it the frame's rest counts, above it 32 redraws.
        {"just below a frame's 33rd", 17, 1, 505049, Max, 950683},  // 16161617 / 17
        {"at a frame's 33rd", 17, 1, 505050, Max, 950683},          // 16161616 / 17
        {"just above a frame's 33rd", 17, 1, 505051, Max, 950684},  // 16161632 / 17
        {"a costly redraw: 32 of its cost in steps", 1000000, 1, 1000000, Max, 32},
        {"a costlier redraw", 1000000, 1, 3000000, Max, 96},
        // At least one step, however costly; a step measured as nothing costs 1 ns.
        {"a step costlier than the frame", 20000000, 1, 0, Max, 1},
        {"no steps measured", 17, 0, 0, Max, 980392},
        {"a step measured as nothing", 0, 1, 16666665, Max, Max},
        // At most twice the steps in force and one more.
        {"from none", 1, 1, 0, 0, 1},
        {"the ceiling below what fits", 1, 1, 0, 10, 21},
        {"just below the ceiling", 800000, 1, 0, 10, 20},  // 16666666 / 800000 = 20.8
        {"at the ceiling", 793650, 1, 0, 10, 21},          // 21.00002
        {"just above the ceiling", 750000, 1, 0, 10, 21},  // 22.2
        // And never more than the menu's largest.
        {"just below the largest", 1, 1, 0, Max / 2 - 1, Max - 1},
        {"the largest", 1, 1, 0, Max / 2, Max},
        {"beyond the largest", 1, 1, 0, Max, Max},
    };
    for (const auto& c : cases) {
        QVERIFY2(RunControl::AdaptedAutoSteps(c.stepsNanoseconds, c.steps, c.redrawNanoseconds,
                                              c.current) == c.expected,
                 qPrintable(QStringLiteral("%1: %2 steps, %3 expected")
                                .arg(QLatin1String(c.what))
                                .arg(RunControl::AdaptedAutoSteps(c.stepsNanoseconds, c.steps,
                                                                  c.redrawNanoseconds, c.current))
                                .arg(c.expected)));
    }
}

void CommandsTest::imageCommandsAndViewNavigationChangeTheSessionAndSaySo() {
    Bench b;
    QPlainTextEdit memo;
    ui::FileCommands commentary(b.session, b.dialogs, b.edits, memo);
    ui::ImageCommands images(b.session, b.dialogs, b.edits, commentary);
    ui::ViewNavigation view(b.session);

    b.Do([&] { view.Right1Click(); });
    QCOMPARE(b.session.View().ShiftX, b.session.View().ShiftStep);
    const Extended teta = b.session.View().ViewTeta;
    b.Do([&] { view.DaoTeta1Click(); });
    QCOMPARE(b.session.View().ViewTeta, teta + b.session.View().AngleStep);
    QCOMPARE(b.session.View().SpinTeta, 0.0L);
    QCOMPARE(b.Notices(), (QList<Changes>{Change::View, Change::View}));

    b.Do([&] { images.Spiral1Click(); });
    QVERIFY(b.session.ImageMode());
    QCOMPARE(b.Notice(2), Changes(Change::Mode));

    // No start file: the message, and the figure stays.
    b.Do([&] { images.Daons1Click(); });
    QCOMPARE(b.dialogs.informations, QStringList{"The start File not found."});
    QVERIFY(b.session.ImageMode());
    QCOMPARE(b.notices.count(), 3);

    b.session.StartFile().Write("");
    b.Do([&] { images.Daons1Click(); });
    QVERIFY(!b.session.ImageMode());
    QVERIFY(!b.session.SceneHasFile());
    QCOMPARE(b.session.ShownFileName(), std::string("This is a stabil structur of taons"));
    QCOMPARE(b.Notice(3), Change::Mode | Change::Taons | Change::Parameters | Change::FileName);
    QCOMPARE(b.edits.commits, 2);
}

QTEST_MAIN(CommandsTest)
#include "commands_test.moc"
