// A run waits while a modal window of the program is open and goes on when it closes, keeping
// its running look; the run's commands and the zero button look as they work.

#include <QAction>
#include <QDialog>
#include <QEventLoop>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOptionToolButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "engine/step_engine.h"
#include "engine/time_step.h"
#include "ui/common/holding_dialogs.h"
#include "ui/common/small_widgets.h"
#include "ui/engine/fitting_caption_style.h"
#include "ui/engine/run_control.h"
#include "window_fixture.h"

using namespace kelvarin;
using kelvarin::testing::PlaceTaon;
using kelvarin::testing::RunnableScene;
using kelvarin::testing::ScriptedDialogs;
using kelvarin::testing::WindowFixture;

namespace {

// Counts the holds as they come and go.
class CountingHold : public ui::ModalHold {
  public:
    int depth = 0;
    int holds = 0;
    void HoldForModal() override {
        ++depth;
        ++holds;
    }
    void ReleaseAfterModal() override { --depth; }
};

// Dialogs that say how deep the hold was while each was open, and answer what each asks.
class ProbeDialogs : public ui::UserDialogs {
  public:
    explicit ProbeDialogs(const CountingHold& hold) : hold_(hold) {}
    QStringList calls;
    std::function<void()> whileOpen;

    void ShowError(const QString& m) override { Called("error " + m); }
    void ShowInformation(const QString& m) override { Called("information " + m); }
    bool AskYesNo(const QString& q) override {
        Called("yes/no " + q);
        return true;
    }
    std::optional<QString> ChooseSceneToOpen(const ui::FileDialogStart& s) override {
        return Called("open " + s.title);
    }
    std::optional<QString> ChooseSceneToSave(const ui::FileDialogStart& s) override {
        return Called("save " + s.title);
    }
    int ExecDialog(QDialog& dialog) override {
        Called("dialog " + dialog.objectName());
        return 7;
    }
    std::optional<int> AskInteger(const QString& p, int value, int min, int max) override {
        Called(QStringLiteral("integer %1 %2 %3 %4").arg(p).arg(value).arg(min).arg(max));
        return value + 1;
    }
    std::optional<QString> ChooseCsvToSave(const ui::FileDialogStart& s) override {
        return Called("csv " + s.title);
    }
    std::optional<QString> ChooseTrajectoryFile(const ui::FileDialogStart& s) override {
        return Called("trajectory " + s.title);
    }
    std::optional<QString> ChooseVideoFile(const ui::FileDialogStart& s, bool& lossless) override {
        // The kind offered comes in and the kind chosen goes back out.
        const QString offered = lossless ? QStringLiteral("lossless") : QStringLiteral("lossy");
        lossless = !lossless;
        return Called("video " + s.title + " " + offered);
    }
    std::optional<QString> ChooseImageFile(const ui::FileDialogStart& s) override {
        return Called("image " + s.title);
    }
    std::optional<QString> ChooseHistoryToSave(const ui::FileDialogStart& s) override {
        return Called("history save " + s.title);
    }
    std::optional<QString> ChooseHistoryToOpen(const ui::FileDialogStart& s) override {
        return Called("history open " + s.title);
    }

  private:
    QString Called(const QString& what) {
        calls << QStringLiteral("%1 held %2").arg(what).arg(hold_.depth);
        if (whileOpen) {
            whileOpen();
        }
        return what;
    }
    const CountingHold& hold_;
};

// Scripted dialogs that let the event loop run while each is "open", as a real one does: a run
// that is not held goes on stepping meanwhile.
class PumpingDialogs : public ScriptedDialogs {
  public:
    /// Called while each dialog is open, after the event loop has run a while; which dialog.
    std::function<void(const QString&)> whileOpen;

    void ShowError(const QString& message) override {
        Open(QStringLiteral("error"));
        ScriptedDialogs::ShowError(message);
    }
    bool AskYesNo(const QString& question) override {
        Open(QStringLiteral("question"));
        return ScriptedDialogs::AskYesNo(question);
    }
    std::optional<QString> ChooseSceneToOpen(const ui::FileDialogStart& start) override {
        Open(QStringLiteral("open"));
        return ScriptedDialogs::ChooseSceneToOpen(start);
    }
    int ExecDialog(QDialog& dialog) override {
        Open(dialog.objectName());
        return ScriptedDialogs::ExecDialog(dialog);
    }

  private:
    void Open(const QString& which) {
        Pump(300);
        if (whileOpen) {
            whileOpen(which);
        }
    }

  public:
    static void Pump(int milliseconds) {
        QEventLoop loop;
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        loop.exec();
    }
};

// A main window on a scene that runs, with the pumping dialogs.
struct RunningWindow {
    RunningWindow() {
        PlaceTaon(scene, 1, 0.3L, 0, 0, 0.1L, 0, 0);
        PlaceTaon(scene, 2, -0.3L, 0.05L, 0, -0.1L, 0, 0);
        PlaceTaon(scene, 60, 0, -0.3L, 0.1L, 0, 0.1L, 0);
        w.WriteStartFile(w.WriteScene("scene.kvrn", scene));
        w.session = std::make_unique<ui::Session>(w.StartFilePath());
        w.form = std::make_unique<ui::MainForm>(*w.session, dialogs);
        w.form->show();
        if (!QTest::qWaitForWindowExposed(w.form.get())) {
            qWarning("window not exposed");
        }
    }

    bool WaitForSteps(int steps) {
        return QTest::qWaitFor([&] { return w.session->StepCount() >= steps; }, 20000);
    }

    // Go reads "Stop", the lights are green and red, the zero button, the image commands and
    // Single Step are blocked: what a run in progress looks like.
    QString RunningLookMissing() {
        QStringList missing;
        if (w.Find<QPushButton>("Go")->text() != QStringLiteral("Stop")) {
            missing << "Go reads " + w.Find<QPushButton>("Go")->text();
        }
        if (w.Find<ui::CircleShape>("ShapeRed")->Colour() != QColor(255, 0, 0) ||
            w.Find<ui::CircleShape>("ShapeLime")->Colour() != QColor(0, 128, 0)) {
            missing << QStringLiteral("the lights");
        }
        if (w.Find<QToolButton>("Null00")->isEnabled()) {
            missing << QStringLiteral("Null00 enabled");
        }
        const ui::MainMenuActions& m = w.form->menu();
        if (m.Images->isEnabled() || m.Daons1->isEnabled() || m.Spiral1->isEnabled() ||
            m.SingleStep->isEnabled()) {
            missing << QStringLiteral("a run's blocked command enabled");
        }
        if (w.session->Stopped()) {
            missing << QStringLiteral("stopped");
        }
        return missing.join(QStringLiteral(", "));
    }

    Scene scene = RunnableScene();
    WindowFixture w;
    PumpingDialogs dialogs;
};

}  // namespace

class RunHoldTest : public QObject {
    Q_OBJECT

  private slots:
    void everyDialogIsPassedOnInsideOneHold();
    void holdsNestAndTheLastReleaseEndsThem();
    void aFileDialogAndAMessageBoxHoldTheRun();
    void theEditorHoldsTheRunWithoutStoppingIt();
    void aStopWhileHeldStaysStopped();
    void singleStepIsBlockedDuringARun();
    void zeroButtonLooksReadyWhileTheFigureIsShownAndRefusesTheClick();
    void aCaptionTooWideGoesOnLinesOfItsOwn();
};

void RunHoldTest::everyDialogIsPassedOnInsideOneHold() {
    CountingHold hold;
    ProbeDialogs probe(hold);
    ui::HoldingDialogs dialogs(probe);
    dialogs.SetHold(&hold);
    const ui::FileDialogStart start{QStringLiteral("T"), {}, {}};
    QDialog editor;
    editor.setObjectName(QStringLiteral("EditDlg"));

    dialogs.ShowError(QStringLiteral("E"));
    dialogs.ShowInformation(QStringLiteral("I"));
    QVERIFY(dialogs.AskYesNo(QStringLiteral("Q")));
    QCOMPARE(dialogs.ChooseSceneToOpen(start), std::optional<QString>("open T"));
    QCOMPARE(dialogs.ChooseSceneToSave(start), std::optional<QString>("save T"));
    QCOMPARE(dialogs.ExecDialog(editor), 7);
    QCOMPARE(dialogs.AskInteger(QStringLiteral("N"), 5, 1, 9), std::optional<int>(6));
    QCOMPARE(dialogs.ChooseCsvToSave(start), std::optional<QString>("csv T"));
    QCOMPARE(dialogs.ChooseTrajectoryFile(start), std::optional<QString>("trajectory T"));
    bool lossless = true;
    QCOMPARE(dialogs.ChooseVideoFile(start, lossless), std::optional<QString>("video T lossless"));
    QVERIFY(!lossless);
    QCOMPARE(dialogs.ChooseImageFile(start), std::optional<QString>("image T"));
    QCOMPARE(dialogs.ChooseHistoryToSave(start), std::optional<QString>("history save T"));
    QCOMPARE(dialogs.ChooseHistoryToOpen(start), std::optional<QString>("history open T"));

    QCOMPARE(
        probe.calls,
        (QStringList{"error E held 1", "information I held 1", "yes/no Q held 1", "open T held 1",
                     "save T held 1", "dialog EditDlg held 1", "integer N 5 1 9 held 1",
                     "csv T held 1", "trajectory T held 1", "video T lossless held 1",
                     "image T held 1", "history save T held 1", "history open T held 1"}));
    QCOMPARE(hold.holds, 13);
    QCOMPARE(hold.depth, 0);
}

void RunHoldTest::holdsNestAndTheLastReleaseEndsThem() {
    CountingHold hold;
    ProbeDialogs probe(hold);
    ui::HoldingDialogs dialogs(probe);
    dialogs.SetHold(&hold);
    // A message from within the editor, as its commands give: one hold inside the other.
    probe.whileOpen = [&] {
        probe.whileOpen = nullptr;
        dialogs.ShowError(QStringLiteral("inner"));
    };
    QDialog editor;
    dialogs.ExecDialog(editor);
    QCOMPARE(probe.calls, (QStringList{"dialog  held 1", "error inner held 2"}));
    QCOMPARE(hold.depth, 0);

    // The run itself: held from the first hold to the last release.
    WindowFixture w;
    Scene scene = RunnableScene();
    PlaceTaon(scene, 1, 0.3L, 0, 0);
    w.WriteStartFile(w.WriteScene("one.kvrn", scene));
    w.Open();
    ui::RunControl& run = w.form->runControl();
    w.Find<QPushButton>("Go")->click();
    QVERIFY(QTest::qWaitFor([&] { return w.session->StepCount() >= 2; }, 20000));
    run.HoldForModal();
    run.HoldForModal();
    const int held = w.session->StepCount();
    PumpingDialogs::Pump(100);
    run.ReleaseAfterModal();
    PumpingDialogs::Pump(100);
    QCOMPARE(w.session->StepCount(), held);
    QVERIFY(run.Held());
    run.ReleaseAfterModal();
    QVERIFY(!run.Held());
    QVERIFY(QTest::qWaitFor([&] { return w.session->StepCount() >= held + 2; }, 20000));
    // A release without a hold does not open a hold the other way.
    run.ReleaseAfterModal();
    run.HoldForModal();
    QVERIFY(run.Held());
    run.ReleaseAfterModal();
    w.Find<QPushButton>("Go")->click();
}

void RunHoldTest::aFileDialogAndAMessageBoxHoldTheRun() {
    RunningWindow r;
    WindowFixture& w = r.w;
    // A scene file far shorter than a record: Open's dialog, then its error message.
    const std::string shortFile = w.folder.File("short.kvrn");
    testing::WriteBytes(shortFile, std::vector<unsigned char>(100, 1));
    r.dialogs.openAnswers.push_back(QString::fromStdString(shortFile));
    QStringList seen;
    r.dialogs.whileOpen = [&](const QString& which) {
        // The count when the dialog opened is the count it closes with.
        // Held, the run's passes are not scheduled at all: nothing spins meanwhile.
        seen << QStringLiteral("%1 at %2, scheduled: %3, look: %4")
                    .arg(which)
                    .arg(w.session->StepCount())
                    .arg(w.form->runControl().PassesScheduled())
                    .arg(r.RunningLookMissing());
    };
    ui::RunControl& run = w.form->runControl();
    QSignalSpy started(&run, &ui::RunControl::RunStarted);
    QSignalSpy stopped(&run, &ui::RunControl::RunStopped);

    w.Find<QPushButton>("Go")->click();
    QVERIFY(r.WaitForSteps(3));
    QCOMPARE(started.count(), 1);
    int count = -1;
    QObject::connect(&run, &ui::RunControl::StepCompleted, &run, [&] {
        if (count < 0) {
            return;
        }
        seen << QStringLiteral("a step while open");
    });
    // The dialogs open from within a pass of the event loop, as a click on the menu would.
    QTimer::singleShot(0, w.form.get(), [&] {
        count = w.session->StepCount();
        w.form->menu().Open1->trigger();
        count = -1;
    });
    QVERIFY(QTest::qWaitFor([&] { return r.dialogs.errors.size() == 1; }, 20000));
    QCOMPARE(seen.size(), 2);
    QVERIFY2(seen.at(0).startsWith("open at ") && seen.at(0).endsWith("scheduled: 0, look: "),
             qPrintable(seen.join("; ")));
    QVERIFY2(seen.at(1).startsWith("error at ") && seen.at(1).endsWith("scheduled: 0, look: "),
             qPrintable(seen.join("; ")));
    QVERIFY(run.PassesScheduled());
    QCOMPARE(seen.at(0).section(' ', 2, 2), seen.at(1).section(' ', 2, 2));

    // The run goes on from the step it was held at, and was never stopped meanwhile.
    const int after = w.session->StepCount();
    QVERIFY(r.WaitForSteps(after + 3));
    QCOMPARE(stopped.count(), 0);
    QCOMPARE(started.count(), 1);
    w.Find<QPushButton>("Go")->click();
    QCOMPARE(stopped.count(), 1);
    // Every step done once: the state is the scene advanced by the count.
    StepEngine engine(1);
    Scene expected = r.scene;
    for (int n = 0; n < w.session->StepCount(); ++n) {
        engine.AdvanceStep(expected, CoolFactor(false));
    }
    QVERIFY(testing::SameTaonState(w.State(), expected));
}

void RunHoldTest::theEditorHoldsTheRunWithoutStoppingIt() {
    RunningWindow r;
    WindowFixture& w = r.w;
    ui::RunControl& run = w.form->runControl();
    QSignalSpy stopped(&run, &ui::RunControl::RunStopped);
    QString look = QStringLiteral("not opened");
    int atOpen = -1;
    int atClose = -2;
    r.dialogs.whileOpen = [&](const QString&) { atOpen = w.session->StepCount(); };
    r.dialogs.onModal = [&](QDialog& dialog) {
        dialog.show();
        PumpingDialogs::Pump(300);  // the user looks at the editor a while
        look = r.RunningLookMissing();
        atClose = w.session->StepCount();
        dialog.hide();
        return int(QDialog::Rejected);
    };
    w.Find<QPushButton>("Go")->click();
    QVERIFY(r.WaitForSteps(3));
    QTimer::singleShot(0, w.form.get(), [&] { w.form->menu().New1->trigger(); });
    QVERIFY(QTest::qWaitFor([&] { return atClose >= 0; }, 20000));
    QCOMPARE(r.dialogs.modalDialogsShown, QStringList{"EditDlg"});
    QCOMPARE(atClose, atOpen);
    QCOMPARE(look, QString());
    QCOMPARE(stopped.count(), 0);
    QVERIFY(r.WaitForSteps(atClose + 3));
    QVERIFY(run.Running());
    w.Find<QPushButton>("Go")->click();
    StepEngine engine(1);
    Scene expected = r.scene;
    for (int n = 0; n < w.session->StepCount(); ++n) {
        engine.AdvanceStep(expected, CoolFactor(false));
    }
    QVERIFY(testing::SameTaonState(w.State(), expected));
}

void RunHoldTest::aStopWhileHeldStaysStopped() {
    RunningWindow r;
    WindowFixture& w = r.w;
    ui::RunControl& run = w.form->runControl();
    w.Find<QPushButton>("Go")->click();
    QVERIFY(r.WaitForSteps(2));
    run.HoldForModal();
    w.form->Run([&] { run.Stop(); });  // as a failure shown in a message box does
    run.ReleaseAfterModal();
    const int stoppedAt = w.session->StepCount();
    PumpingDialogs::Pump(100);
    QCOMPARE(w.session->StepCount(), stoppedAt);
    QCOMPARE(w.Find<QPushButton>("Go")->text(), QString("Go"));

    // A run started while held waits for the release.
    run.HoldForModal();
    w.Find<QPushButton>("Go")->click();
    PumpingDialogs::Pump(100);
    QCOMPARE(w.session->StepCount(), stoppedAt);
    QCOMPARE(r.RunningLookMissing(), QString());
    run.ReleaseAfterModal();
    QVERIFY(r.WaitForSteps(stoppedAt + 2));
    w.Find<QPushButton>("Go")->click();
}

void RunHoldTest::singleStepIsBlockedDuringARun() {
    RunningWindow r;
    WindowFixture& w = r.w;
    QAction* single = w.form->menu().SingleStep;
    QVERIFY(single->isEnabled());
    QSignalSpy triggered(single, &QAction::triggered);
    QTest::keyClick(w.form.get(), Qt::Key_F9);
    QCOMPARE(triggered.count(), 1);
    QCOMPARE(w.session->StepCount(), 1);

    w.Find<QPushButton>("Go")->click();
    QVERIFY(r.WaitForSteps(3));
    QVERIFY(!single->isEnabled());
    QTest::keyClick(w.form.get(), Qt::Key_F9);
    QCOMPARE(triggered.count(), 1);  // neither the item nor its shortcut
    w.Find<QPushButton>("Go")->click();
    QVERIFY(single->isEnabled());
    const int count = w.session->StepCount();
    QTest::keyClick(w.form.get(), Qt::Key_F9);
    QCOMPARE(triggered.count(), 2);
    QCOMPARE(w.session->StepCount(), count + 1);
}

void RunHoldTest::zeroButtonLooksReadyWhileTheFigureIsShownAndRefusesTheClick() {
    // The first start: the figure, and the zero button ready from the start.
    WindowFixture w;
    w.Open();
    QVERIFY(w.session->ImageMode());
    auto* null00 = w.Find<QToolButton>("Null00");
    QVERIFY(null00->isEnabled());
    const Scene before = w.State();
    null00->click();
    QVERIFY(!w.session->Zeroed());
    QCOMPARE(null00->text(), QString("0"));
    QVERIFY(testing::SameTaonState(w.State(), before));
    QVERIFY(w.dialogs.fileDialogs.empty());
    QVERIFY(w.dialogs.errors.isEmpty());

    // The figure shown over a scene: the same.
    RunningWindow r;
    r.w.form->menu().Spiral1->trigger();
    QVERIFY(r.w.session->ImageMode());
    auto* shown = r.w.Find<QToolButton>("Null00");
    QVERIFY(shown->isEnabled());
    const Scene behind = r.w.State();
    shown->click();
    QVERIFY(!r.w.session->Zeroed());
    QVERIFY(testing::SameTaonState(r.w.State(), behind));
    QVERIFY(r.dialogs.fileDialogs.empty());
}

void RunHoldTest::aCaptionTooWideGoesOnLinesOfItsOwn() {
    RunningWindow r;
    WindowFixture& w = r.w;
    auto* null00 = w.Find<QToolButton>("Null00");
    QVERIFY(qobject_cast<ui::FittingCaptionStyle*>(null00->style()) != nullptr);
    null00->click();  // zeroes; the save dialog is cancelled
    QVERIFY(w.session->Zeroed());
    QCOMPARE(null00->text(), QString("Yes Null"));  // the text stays what it is
    QCOMPARE(null00->size(), QSize(17, 23));        // and so does the button

    // The label area inside the button's frame, as the style gives it.
    QStyleOptionToolButton option;
    option.initFrom(null00);
    option.text = null00->text();
    const QRect area = null00->style()->subControlRect(QStyle::CC_ToolButton, &option,
                                                       QStyle::SC_ToolButton, null00);
    const int frame = null00->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, null00);
    const QSize label = area.adjusted(frame, frame, -frame, -frame).size();
    const QFont fitted =
        ui::FittingCaptionStyle::FittingFont(null00->font(), null00->text(), label);
    const QFontMetrics metrics(fitted);
    QVERIFY2(metrics.horizontalAdvance("Null") <= label.width() &&
                 metrics.horizontalAdvance("Yes") <= label.width(),
             qPrintable(QStringLiteral("%1 px in %2").arg(fitted.pixelSize()).arg(label.width())));
    QVERIFY(2 * metrics.height() <= label.height());
    // Readable: larger than the smallest size the style would fall back on.
    QVERIFY2(fitted.pixelSize() > ui::FittingCaptionStyle::SmallestPixelSize,
             qPrintable(QString::number(fitted.pixelSize())));
    // "0" fits as it is.
    QCOMPARE(ui::FittingCaptionStyle::FittingFont(null00->font(), QStringLiteral("0"), label),
             null00->font());

    // A run clears the word.
    w.Find<QPushButton>("Go")->click();
    QCOMPARE(null00->text(), QString("0"));
    w.Find<QPushButton>("Go")->click();
}

QTEST_MAIN(RunHoldTest)
#include "run_hold_test.moc"
