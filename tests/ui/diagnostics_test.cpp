// Single steps, steps per redraw and the diagnostics window.

#include <QAction>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "editor_fixture.h"
#include "engine/diagnostics.h"
#include "engine/step_engine.h"
#include "engine/time_step.h"
#include "text/number_text.h"
#include "ui/common/colour_contrast.h"
#include "ui/diagnostics/diagnostics_controller.h"
#include "ui/diagnostics/diagnostics_window.h"
#include "ui/engine/run_control.h"
#include "window_fixture.h"

using namespace kelvarin;
using kelvarin::testing::MovingScene;
using kelvarin::testing::OpenWith;
using kelvarin::testing::PlaceTaon;
using kelvarin::testing::RunnableScene;
using kelvarin::testing::SubmitFirstTaon;
using kelvarin::testing::Trigger;
using kelvarin::testing::TypeIntoBox;
using kelvarin::testing::WindowFixture;

namespace {

// Reads the display text through the model, so the row needn't be scrolled into view. Row and
// column count from 0 while taons count from 1: cell (0, 0) is compared with X[1] in the tests
// below.
QString CellText(WindowFixture& w, int row, int column) {
    return w.Find<QTableView>("DaonsTable")->model()->index(row, column).data().toString();
}

QString Label(WindowFixture& w, const char* name) {
    return w.Find<QLabel>(name)->text();
}

// Builds the expected text with the general formatter, so a label is compared as text, digit for
// digit. The defaults are a '.' separator and 15 digits; the relative energy change is checked
// with 3.
QString Formatted(Extended value, char separator = '.', int digits = 15) {
    return QString::fromStdString(text::FormatGeneral(value, separator, digits));
}

// Runs the event loop until the count is reached and returns false after 20 seconds. The run may
// have gone further by the time this returns, so callers stop it and read StepCount() again
// instead of relying on `steps`.
bool WaitForSteps(WindowFixture& w, int steps) {
    return QTest::qWaitFor([&] { return w.session->StepCount() >= steps; }, 20000);
}

// The figures of the window's labels against the diagnostics of `state`.
void CompareFigures(WindowFixture& w, char separator) {
    // The expected figures are computed once, before the labels are polled, so the run has to be
    // stopped first: a later step would change the labels but not `d`.
    const Scene& state = w.State();
    const Diagnostics d = ComputeDiagnostics(state);
    const struct {
        const char* label;
        Extended value;
    } figures[] = {
        {"Kinetic", d.kinetic},     {"Potential", d.potential}, {"Total", d.total},
        {"MomentumX", d.momentumX}, {"MomentumY", d.momentumY}, {"MomentumZ", d.momentumZ},
        {"CenterX", d.centerX},     {"CenterY", d.centerY},     {"CenterZ", d.centerZ},
    };
    // The labels may be refreshed a little after the state changes, hence the retrying comparison.
    // A failure here returns from this helper only; the test is marked as failed but its caller
    // goes on.
    for (const auto& figure : figures) {
        QTRY_COMPARE(Label(w, figure.label), Formatted(figure.value, separator));
    }
    QCOMPARE(Label(w, "PresentCount"), QString::number(d.presentCount));
    QCOMPARE(Label(w, "SampleStep"), QString::number(w.session->StepCount()));
}

// Two taons of another scene, at rest apart from one.
Scene OtherScene() {
    // The arguments after the index are the position and then the velocity. Taon 5 moves along z
    // at 0.25, so the kinetic energy isn't zero, and the tests that open this scene expect a
    // present count of 2.
    Scene scene = RunnableScene();
    PlaceTaon(scene, 5, 0.3L, -0.1L, 0, 0, 0, 0.25L);
    PlaceTaon(scene, 70, -0.2L, 0.1L, 0.05L, 0, 0, 0);
    return scene;
}

// A reference to the controller's own series, not a snapshot. Tests keep it across steps and newly
// opened scenes and expect to see the new samples through it.
const ui::DiagnosticsSeries& SeriesOf(WindowFixture& w) {
    return w.form->diagnostics().Series();
}

// The series holds one sample: the state now, at the step count now.
void ExpectNewSeriesOfTheStateNow(WindowFixture& w) {
    // These are plain comparisons without retries on purpose: the caller must not need to run the
    // event loop between the change and this check.
    const ui::DiagnosticsSeries& series = SeriesOf(w);
    QCOMPARE(series.Samples().size(), std::size_t{1});
    QCOMPARE(series.Last().step, w.session->StepCount());
    const Diagnostics expected = ComputeDiagnostics(w.State());
    // The sample must come from the same computation on the same state, so the figures are
    // compared bit for bit, without a tolerance.
    QVERIFY(SameBits(series.Last().figures.total, expected.total));
    QVERIFY(SameBits(series.Last().figures.momentumX, expected.momentumX));
    QCOMPARE(series.Last().figures.presentCount, expected.presentCount);
    // Shown at once, not at the next step or refresh.
    QCOMPARE(Label(w, "Total"), Formatted(expected.total));
    QCOMPARE(Label(w, "SampleStep"), QString::number(w.session->StepCount()));
    QCOMPARE(Label(w, "PresentCount"), QString::number(expected.presentCount));
    // A new series has no measured run yet, so the pace of an earlier run must not stay on
    // display.
    QCOMPARE(Label(w, "StepsPerSecond"), QString("-"));
}

// The curves come in the order in which the chart holds them; for the energies' chart that is
// kinetic, then potential. The static cast relies on the charts holding nothing but line series.
QList<QLineSeries*> Curves(WindowFixture& w, const char* chartName) {
    QList<QLineSeries*> curves;
    for (QAbstractSeries* series : w.Find<QChartView>(chartName)->chart()->series()) {
        curves << static_cast<QLineSeries*>(series);
    }
    return curves;
}

// The texts of a chart (labels, titles, legend) that Qt Charts has shortened to fit.
QStringList ShortenedTexts(const QChartView* view) {
    QStringList shortened;
    // Graphics items are not QObjects, so findChildren can't reach them. The scene's items are
    // walked instead, and both text item classes are tried, because a text of the other class
    // would otherwise go unchecked.
    for (const QGraphicsItem* item : view->scene()->items()) {
        QString text;
        if (const auto* rich = dynamic_cast<const QGraphicsTextItem*>(item)) {
            text = rich->toPlainText();
        } else if (const auto* simple = dynamic_cast<const QGraphicsSimpleTextItem*>(item)) {
            text = simple->text();
        }
        // Hidden items are left out, since a shortened text matters only where the user sees it.
        // The three dots are the mark that Qt Charts leaves when it cuts a text.
        if (item->isVisible() && text.contains("...")) {
            shortened << text;
        }
    }
    return shortened;
}

}  // namespace

// Each test builds its own WindowFixture, so no scene, series or scripted dialog answer passes
// from one test to the next. A slot ending in _data fills the table of rows for the test of the
// same name, which Qt Test then runs once per row.
class DiagnosticsTest : public QObject {
    Q_OBJECT

  private slots:
    void everyTextIsReadableOnItsBackground();
    void singleStepIsOneStepOfARun_data();
    void singleStepIsOneStepOfARun();
    void singleStepIsRefusedWhileRunningOrShowingTheFigure();
    void failedSingleStepShowsTheMessageAndKeepsTheState();
    void stepsPerRedrawGiveTheStateOfSingleStepsAndRedrawOncePerBatch();

    void windowShowsTheFiguresOfTheStateAndTheRun();
    void csvHasTheHeaderAndOneRecordPerSampleWhateverTheSeparator();
    void openWhileStoppedShowsTheNewSceneAtOnce();
    void everyChangeOfTheSceneStartsANewSeries_data();
    void everyChangeOfTheSceneStartsANewSeries();
    void sceneOpenedDuringARunStartsASeriesTheRunExtends();
    void aRunIsSampledOnceTheIntervalHasPassed_data();
    void aRunIsSampledOnceTheIntervalHasPassed();
    void everyValueFitsTheWindowAtItsDefaultSize();
    void totalEnergyChangeHasItsOwnChartAndAxesUseTheGeneralFormat();
    void aLoneSampleShowsAsADotInEveryChart();
};

// Checks the contrast measure on known pairs first, then applies it to the labels of the open
// window. The failing labels are gathered in a list, so one run reports all of them instead of
// stopping at the first.
void DiagnosticsTest::everyTextIsReadableOnItsBackground() {
    // The measure itself, on WCAG's own end points and the grey captions there once were.
    QVERIFY(qAbs(ui::ContrastRatio(Qt::black, Qt::white) - 21.0) < 1e-12);
    QVERIFY(qAbs(ui::ContrastRatio(QColor("#777777"), QColor("#777777")) - 1.0) < 1e-12);
    QVERIFY(qAbs(ui::ContrastRatio(QColor("#C0C0C0"), QColor("#EFEFEF")) - 1.582) < 0.001);
    WindowFixture w;
    OpenWith(w, MovingScene());
    Trigger(w, "Diagnostics");
    // A step is made so that the labels are looked at with figures in them.
    Trigger(w, "SingleStep");
    auto* window = w.form->findChild<ui::DiagnosticsWindow*>();
    QVERIFY(window != nullptr);
    QCoreApplication::processEvents();
    const QColor background = window->palette().color(QPalette::Active, QPalette::Window);
    QStringList unreadable;
    int captions = 0;
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        // Empty labels show no text to measure. isVisibleTo asks whether the label would show
        // along with the window, so the result doesn't depend on the window really being on
        // screen.
        if (label->text().isEmpty() || !label->isVisibleTo(window)) {
            continue;
        }
        // A disabled label is painted in the colours of the disabled group, which are usually
        // paler. Measuring it in the active group would miss the greyed text that is hardest to
        // read.
        const QPalette::ColorGroup group =
            label->isEnabled() ? QPalette::Active : QPalette::Disabled;
        const QColor text = label->palette().color(group, label->foregroundRole());
        const double ratio = ui::ContrastRatio(text, background);
        // Labels that show values carry an object name so that they can be found; those without
        // one are counted as captions.
        captions += label->objectName().isEmpty() ? 1 : 0;
        // 4.5 to 1 is the WCAG minimum contrast for text of normal size.
        if (ratio < 4.5) {
            unreadable << QString("'%1' %2 on %3: %4:1")
                              .arg(label->text(), text.name(), background.name())
                              .arg(ratio, 0, 'f', 2);
        }
    }
    QVERIFY(captions >= 12);  // the headings over the values were looked at
    QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join("; ")));
}

void DiagnosticsTest::singleStepIsOneStepOfARun_data() {
    QTest::addColumn<bool>("cool");
    QTest::addColumn<bool>("showList");
    QTest::addColumn<bool>("showTime");
    QTest::newRow("listed and counted") << false << true << true;
    // Listed and counted all the same: once no run goes on, what is shown is the step in force.
    QTest::newRow("cooled, neither listed nor counted live") << true << false << false;
}

// Makes two single steps in the window and two on a copy of the scene with an engine of the test's
// own, then expects the same taon state. With both live displays off, the counter and the list
// must still show step 2.
void DiagnosticsTest::singleStepIsOneStepOfARun() {
    StepEngine engine(1);
    QFETCH(bool, cool);
    QFETCH(bool, showList);
    QFETCH(bool, showTime);
    WindowFixture w;
    const Scene scene = MovingScene();
    auto& form = OpenWith(w, scene);
    w.Find<QCheckBox>("Cool")->setChecked(cool);
    w.Find<QCheckBox>("ShowList")->setChecked(showList);
    if (showTime) {
        QTest::mouseDClick(w.Find<QLabel>("LTime"), Qt::LeftButton);
    }
    // The spy is attached, and the redraw count read, after the scene is opened, so that only what
    // the two steps cause is counted.
    QSignalSpy steps(&form.runControl(), &ui::RunControl::StepCompleted);
    const long long redraws = form.runControl().RedrawCount();
    Trigger(w, "SingleStep");
    Trigger(w, "SingleStep");

    Scene expected = scene;
    for (int n = 0; n < 2; ++n) {
        engine.AdvanceStep(expected, CoolFactor(cool));
    }
    QVERIFY(testing::SameTaonState(w.State(), expected));
    QVERIFY(w.session->Stopped());
    QCOMPARE(w.session->StepCount(), 2);
    QCOMPARE(steps.count(), 2);
    // Each single step brings exactly one redraw, whichever of the live displays are on.
    QCOMPARE(form.runControl().RedrawCount(), redraws + 2);
    QCOMPARE(Label(w, "LTime"), QString("2"));
    QCOMPARE(CellText(w, 0, 0), Formatted(expected.X[1]));
    QVERIFY(w.dialogs.errors.isEmpty());
}

// Tries a single step in the two situations that refuse it, during a run and while a figure is
// shown. In both, the step count and the completed steps must stay as they were, and no error
// message may appear.
void DiagnosticsTest::singleStepIsRefusedWhileRunningOrShowingTheFigure() {
    WindowFixture w;
    auto& form = OpenWith(w, MovingScene());
    QSignalSpy steps(&form.runControl(), &ui::RunControl::StepCompleted);
    w.Find<QPushButton>("Go")->click();
    QVERIFY(WaitForSteps(w, 2));
    // Both counts are read right before the trigger and compared right after it, with no wait
    // between, so a difference points to the trigger and not to the run.
    const int during = w.session->StepCount();
    const int stepsDuring = steps.count();
    Trigger(w, "SingleStep");  // handled between two steps of the run: adds none of its own
    QCOMPARE(w.session->StepCount(), during);
    QCOMPARE(steps.count(), stepsDuring);
    w.Find<QPushButton>("Go")->click();

    Trigger(w, "Spiral1");
    QVERIFY(w.session->ImageMode());
    const Scene before = w.State();
    // Read again after the figure is shown, because the earlier counts belong to the run.
    const int countBefore = w.session->StepCount();
    const int stepsBefore = steps.count();
    Trigger(w, "SingleStep");
    QVERIFY(testing::SameTaonState(w.State(), before));
    QCOMPARE(w.session->StepCount(), countBefore);
    QCOMPARE(steps.count(), stepsBefore);
    QVERIFY(w.dialogs.errors.isEmpty());
}

void DiagnosticsTest::failedSingleStepShowsTheMessageAndKeepsTheState() {
    WindowFixture w;
    Scene scene = RunnableScene();
    scene.DT = 0.25L;
    scene.A1 = 0;  // no force: the two taons meet after four steps
    // Each taon covers 1 * 0.25 a step, so after four steps both have moved by 1 and stand at x =
    // 0. A quarter is exact in binary, so the positions become equal to the last bit and the
    // distance is exactly zero.
    PlaceTaon(scene, 1, -1, 0, 0, 1, 0, 0);
    PlaceTaon(scene, 2, 1, 0, 0, -1, 0, 0);
    OpenWith(w, scene);
    QTest::mouseDClick(w.Find<QLabel>("LTime"), Qt::LeftButton);
    for (int n = 0; n < 4; ++n) {
        Trigger(w, "SingleStep");
    }
    // The fourth step brings the taons together without failing. The division by zero comes with
    // the fifth, the first that starts from a distance of zero.
    QVERIFY(w.dialogs.errors.isEmpty());
    const Scene before = w.State();

    Trigger(w, "SingleStep");
    QCOMPARE(w.dialogs.errors, QStringList{"Floating point division by zero"});
    QVERIFY(testing::SameTaonState(w.State(), before));
    // The failed step is neither counted nor shown: the counter stays at 4, in agreement with the
    // state that was kept.
    QCOMPARE(w.session->StepCount(), 4);
    QCOMPARE(Label(w, "LTime"), QString("4"));
    QVERIFY(w.session->Stopped());
}

// Runs with four steps per redraw, checks what the view showed as each step completed, and then
// repeats the same number of single steps in a second window. Redrawing less often may change only
// what is shown, not the state reached.
void DiagnosticsTest::stepsPerRedrawGiveTheStateOfSingleStepsAndRedrawOncePerBatch() {
    constexpr int K = 4;
    WindowFixture w;
    const Scene scene = MovingScene();
    auto& form = OpenWith(w, scene);
    ui::RunControl& run = form.runControl();
    QCOMPARE(run.StepsPerRedraw(), 1);
    // The answers are used up in order: the first prompt is given 4 and the second is cancelled.
    // The prompt count below proves that the second one was really asked.
    w.dialogs.integerAnswers = {K, std::nullopt};
    Trigger(w, "StepsPerRedraw");
    Trigger(w, "StepsPerRedraw");  // cancelled: the setting stays
    QCOMPARE(w.dialogs.integerPrompts.size(), 2);
    QCOMPARE(run.StepsPerRedraw(), K);

    w.Find<QCheckBox>("ShowList")->setChecked(true);
    QTest::mouseDClick(w.Find<QLabel>("LTime"), Qt::LeftButton);
    // What the time label shows when each step completes: the count of some redraw, never one
    // ahead of the view (the live count is written at most once per display frame).
    QStringList shownAtStep;
    connect(&run, &ui::RunControl::StepCompleted, &run, [&] { shownAtStep << Label(w, "LTime"); });
    // Opening the scene and changing the settings may already have redrawn, so redraws are counted
    // from here.
    const long long redraws = run.RedrawCount();
    w.Find<QPushButton>("Go")->click();
    // At least 13 steps make three full batches and the start of a fourth. Where the stop lands is
    // a matter of timing, so the checks below hold for any count: 13 steps need (13 + 3) / 4 = 4
    // redraws, 16 steps need 4 too.
    QVERIFY(WaitForSteps(w, 3 * K + 1));
    w.Find<QPushButton>("Go")->click();

    const int steps = w.session->StepCount();
    // The signal comes once per step, not once per batch, so entry n - 1 belongs to step n.
    QCOMPARE(shownAtStep.size(), steps);
    for (int n = 1; n <= steps; ++n) {
        const int shown = shownAtStep[n - 1].toInt();
        // For steps 1 to 4 the bound is 0 and for steps 5 to 8 it is 4, as (5 - 1) / 4 * 4 = 4. At
        // step 4 the label must therefore still show 0: the signal comes before the redraw that
        // ends the batch.
        QVERIFY2(shown % K == 0 && shown <= (n - 1) / K * K,
                 qPrintable(QStringLiteral("step %1 showed %2").arg(n).arg(shown)));
    }
    // One redraw per K steps, and the stop shows the steps of an unfinished batch.
    QCOMPARE(run.RedrawCount() - redraws, static_cast<long long>((steps + K - 1) / K));
    QCOMPARE(Label(w, "LTime"), QString::number(steps));
    QCOMPARE(CellText(w, 0, 0), Formatted(w.State().X[1]));

    WindowFixture single;
    OpenWith(single, scene);
    for (int n = 0; n < steps; ++n) {
        Trigger(single, "SingleStep");
    }
    // The batches and the single steps must lead to the same taon state, although the number of
    // redraws differs.
    QVERIFY(testing::SameTaonState(w.State(), single.State()));
    QCOMPARE(single.session->StepCount(), steps);
}

// Follows the window through an untouched scene, a cooled step, a run and a newly opened scene,
// comparing the labels with figures computed from the state each time. The comma separator makes a
// number formatted without the user's setting stand out.
void DiagnosticsTest::windowShowsTheFiguresOfTheStateAndTheRun() {
    WindowFixture w(',');
    Scene scene = MovingScene();
    scene.A3 = 2;  // group 3 differs, but only counts once a taon of it is present
    // With this taon absent the scene still counts as one with common parameters; it is put back
    // below to bring up the other message.
    scene.Present[90] = 0;
    auto& form = OpenWith(w, scene);
    Trigger(w, "Diagnostics");
    auto* window = form.findChild<QDialog*>("DiagnosticsWindow");
    QVERIFY(window != nullptr);
    QVERIFY(window->isVisible());
    // A modal window would block the main window, whose buttons and check boxes have to stay
    // usable while the figures are watched.
    QVERIFY(!window->isModal());
    CompareFigures(w, ',');
    QVERIFY(Label(w, "ConservationNote").contains("Cool is off"));
    QVERIFY(Label(w, "Conditions").contains("should be kept"));

    w.Find<QCheckBox>("Cool")->setChecked(true);
    QTRY_VERIFY(Label(w, "Conditions").contains("Cool is on"));  // before any step
    Trigger(w, "SingleStep");
    CompareFigures(w, ',');
    QVERIFY(Label(w, "Conditions").contains("Cool is on"));
    w.Find<QCheckBox>("Cool")->setChecked(false);

    // A run is measured from its start: the reference is the state Go started from.
    const int start = w.session->StepCount();
    // Taken before Go is pressed, because the change of energy is measured from this state and it
    // can't be recovered once the run has moved on.
    const Extended startTotal = ComputeDiagnostics(w.State()).total;
    w.Find<QPushButton>("Go")->click();
    QVERIFY(WaitForSteps(w, start + 5));
    w.Find<QPushButton>("Go")->click();
    const ui::DiagnosticsSeries& series = form.diagnostics().Series();
    // The step count goes on from the single step made above, so the reference is that step and
    // not 0.
    QCOMPARE(*series.ReferenceStep(), start);
    QCOMPARE(series.Last().step, w.session->StepCount());  // the end of the run is sampled
    CompareFigures(w, ',');
    const Extended relative =
        (ComputeDiagnostics(w.State()).total - startTotal) / std::abs(startTotal);
    // Three digits are shown here, not fifteen. The change is divided by the size of the total at
    // the start, so its sign tells whether the energy rose or fell, even when the total is
    // negative.
    QTRY_COMPARE(Label(w, "EnergyChange"), Formatted(relative, ',', 3));
    QCOMPARE(Label(w, "EnergyChangeCaption"), QString("Relative total energy change"));
    QCOMPARE(Label(w, "EnergyChangeFrom"), QString("since step %1").arg(start));
    const double pace = form.runControl().StepsPerSecond();
    QVERIFY(pace > 0);
    // The label is read back as a number because the pace on show may be slightly older or
    // rounded; one percent is allowed. Formatting the number again must give the same text, which
    // proves that the label uses the general format and the comma.
    const Extended shownPace = text::ParseFloat(Label(w, "StepsPerSecond").toStdString(), ',');
    QVERIFY(std::abs(shownPace - pace) <= pace * 0.01);
    QCOMPARE(Label(w, "StepsPerSecond"), Formatted(shownPace, ','));

    // The charts hold every sample; samples grow with the steps.
    const auto* energy = w.Find<QChartView>("EnergyChart")->chart();
    QCOMPARE(energy->series().size(), 2);
    const auto* kinetic = static_cast<QLineSeries*>(energy->series().at(0));
    // One point per sample holds as long as the run is short enough for the charts not to thin it.
    QCOMPARE(kinetic->count(), static_cast<int>(series.Samples().size()));
    const auto* total =
        static_cast<QLineSeries*>(w.Find<QChartView>("TotalChart")->chart()->series().at(0));
    QCOMPARE(total->count(), static_cast<int>(series.Samples().size()));
    // Strictly rising steps also show that the sample at the run's end isn't recorded a second
    // time when that step was already sampled.
    for (std::size_t n = 1; n < series.Samples().size(); ++n) {
        QVERIFY(series.Samples()[n - 1].step < series.Samples()[n].step);
    }

    // Another scene, whose group 3 takes part with its own parameters: a new series from its
    // loaded state, which the single step extends.
    scene.Present[90] = 1;
    w.dialogs.openAnswers = {QString::fromStdString(w.WriteScene("mixed.kvrn", scene))};
    Trigger(w, "Open1");
    Trigger(w, "SingleStep");
    // `series` still refers to the controller's series, which now holds the loaded state and the
    // one step after it and nothing of the earlier run.
    QCOMPARE(series.Samples().size(), std::size_t{2});
    QCOMPARE(*series.ReferenceStep(), 0);
    QVERIFY(SameBits(series.Samples()[0].figures.total, ComputeDiagnostics(scene).total));
    CompareFigures(w, ',');
    QVERIFY(Label(w, "Conditions").contains("different parameters"));
}

// Exports four samples under a comma separator and reads the file back. The numbers must keep a
// '.' as decimal point, and each value must match a replay of the same steps on a copy of the
// scene.
void DiagnosticsTest::csvHasTheHeaderAndOneRecordPerSampleWhateverTheSeparator() {
    StepEngine engine(1);
    WindowFixture w(',');
    const Scene scene = MovingScene();
    auto& form = OpenWith(w, scene);
    Trigger(w, "Diagnostics");  // samples step 0
    for (int n = 0; n < 3; ++n) {
        Trigger(w, "SingleStep");  // single steps are always sampled
    }
    const std::string path = w.folder.File("energy.csv");
    w.dialogs.csvAnswers = {QString::fromStdString(path)};
    w.Find<QPushButton>("ExportCsv")->click();
    QCOMPARE(w.dialogs.csvDialogsShown, 1);
    QVERIFY(w.dialogs.errors.isEmpty());

    QFile file(QString::fromStdString(path));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The part after the last line break is empty and is dropped, which leaves the header and the
    // four records of steps 0 to 3.
    const QStringList lines = QString::fromLatin1(file.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0], QString("step,kinetic,potential,total,momentum_x,momentum_y,momentum_z,"
                               "center_x,center_y,center_z"));
    Scene expected = scene;
    for (int step = 0; step <= 3; ++step) {
        if (step > 0) {
            engine.AdvanceStep(expected, CoolFactor(false));
        }
        const Diagnostics d = ComputeDiagnostics(expected);
        const Extended values[] = {d.kinetic,   d.potential, d.total,   d.momentumX, d.momentumY,
                                   d.momentumZ, d.centerX,   d.centerY, d.centerZ};
        const QStringList fields = lines[step + 1].split(',');
        QCOMPARE(fields.size(), 10);  // a ',' decimal point would split the numbers
        QCOMPARE(fields[0], QString::number(step));
        for (int k = 0; k < 9; ++k) {
            const QString field = fields[k + 1];
            // Without exponent, sign and point only the digits are left: -1.50000000000000000e-3
            // would leave 1 and 17 more, 18 in all.
            const QString mantissa = field.section('e', 0, 0).remove('-').remove('.');
            QCOMPARE(mantissa.size(), 18);
            // Read as a long double, since a double holds only about 16 digits and would spoil the
            // comparison.
            const Extended read = std::strtold(field.toLatin1().constData(), nullptr);
            // Rounding to 18 digits changes a value by at most 5e-18 of its size, which is within
            // the 1e-17 allowed. The floor of 1e-30 keeps the tolerance above zero when a figure,
            // such as a momentum, is zero or nearly so.
            const Extended scale = std::abs(values[k]) > 1e-30L ? std::abs(values[k]) : 1e-30L;
            QVERIFY2(std::abs(read - values[k]) <= scale * 1e-17L, qPrintable(field));
        }
    }
    QCOMPARE(static_cast<int>(form.diagnostics().Series().Samples().size()), 4);
}

// Leaves a measured run behind, opens another scene and expects nothing of the old series in the
// labels, the curves or the pace. The new scene is then stepped and run to show that its series
// grows from the loaded state.
void DiagnosticsTest::openWhileStoppedShowsTheNewSceneAtOnce() {
    WindowFixture w;
    auto& form = OpenWith(w, MovingScene());
    Trigger(w, "Diagnostics");
    w.Find<QPushButton>("Go")->click();
    QVERIFY(WaitForSteps(w, 3));
    w.Find<QPushButton>("Go")->click();
    // The pace must really be on display first, or the later check for "-" would prove nothing.
    QTRY_VERIFY(Label(w, "StepsPerSecond") != "-");
    QVERIFY(SeriesOf(w).Samples().size() >= 2);

    const Scene other = OtherScene();
    w.dialogs.openAnswers = {QString::fromStdString(w.WriteScene("other.kvrn", other))};
    Trigger(w, "Open1");
    ExpectNewSeriesOfTheStateNow(w);
    QCOMPARE(Label(w, "SampleStep"), QString("0"));
    QCOMPARE(Label(w, "PresentCount"), QString("2"));
    QVERIFY(SameBits(SeriesOf(w).Last().figures.kinetic, ComputeDiagnostics(other).kinetic));
    for (const char* chart : {"EnergyChart", "TotalChart"}) {
        for (const QLineSeries* curve : Curves(w, chart)) {
            QCOMPARE(curve->count(), 1);
        }
    }

    // A single step extends the new scene's series from its loaded state.
    Trigger(w, "SingleStep");
    const ui::DiagnosticsSeries& series = SeriesOf(w);
    QCOMPARE(series.Samples().size(), std::size_t{2});
    QCOMPARE(series.Samples()[0].step, 0);
    QCOMPARE(series.Samples()[1].step, 1);
    QVERIFY(SameBits(series.Samples()[0].figures.total, ComputeDiagnostics(other).total));
    QVERIFY(SameBits(series.Samples()[1].figures.total, ComputeDiagnostics(w.State()).total));
    CompareFigures(w, '.');
    // The curves may be redrawn later than the sample is recorded, so this check retries.
    QTRY_COMPARE(Curves(w, "TotalChart").at(0)->count(), 2);
    QCOMPARE(Label(w, "StepsPerSecond"), QString("-"));  // no run of this scene yet

    w.Find<QPushButton>("Go")->click();
    // The scene already stands at step 1, so this waits for at least two steps of the run.
    QVERIFY(WaitForSteps(w, 3));
    w.Find<QPushButton>("Go")->click();
    QTRY_VERIFY(Label(w, "StepsPerSecond") != "-");
    QVERIFY(form.runControl().StepsPerSecond() > 0);
}

// Each string names the control that the test below uses, and the test picks its branch by it. The
// last branch has no condition, so a new row needs a branch of its own before that one.
void DiagnosticsTest::everyChangeOfTheSceneStartsANewSeries_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("zeroed velocities") << "Null00";
    QTest::newRow("committed parameter") << "EditA1";
    QTest::newRow("submitted taon") << "Submit";
    QTest::newRow("scene of the start file") << "Daons1";
    QTest::newRow("figure") << "Spiral1";
}

void DiagnosticsTest::everyChangeOfTheSceneStartsANewSeries() {
    QFETCH(QString, change);
    WindowFixture w;
    const Scene scene = MovingScene();
    OpenWith(w, scene);
    Trigger(w, "Diagnostics");
    Trigger(w, "SingleStep");
    Trigger(w, "SingleStep");
    // The state when the window opened and the two steps: a series long enough to show whether the
    // change really starts a new one.
    QCOMPARE(SeriesOf(w).Samples().size(), std::size_t{3});
    // Steps, the counter and the view leave the scene as it was.
    {
        // Announces changes that leave the scene alone, through the same session that reports the
        // real ones. A series that restarted on just any notice would lose its samples at every
        // shown step.
        ui::Session::ScopedChange change(*w.session);
        w.session->StepsShown();
        w.session->ChangeView();
        change.End();
    }
    QCOMPARE(SeriesOf(w).Samples().size(), std::size_t{3});

    // Each branch also checks that its change took effect. Without that, a control that did
    // nothing would look like a fault of the series.
    if (change == "Null00") {
        w.Find<QToolButton>("Null00")->click();  // its Save As is cancelled
        QCOMPARE(w.State().V[1], 0.0L);
    } else if (change == "EditA1") {
        TypeIntoBox(w, "EditA1", "1.5");
        QCOMPARE(w.State().A1, 1.5L);
    } else if (change == "Submit") {
        SubmitFirstTaon(w, "EditX", "0.35");
        QCOMPARE(w.State().X[1], 0.35L);
    } else if (change == "Daons1") {
        Trigger(w, "Daons1");
        // Two steps had moved the taons on, so equality with the first scene shows that the file
        // was loaded again.
        QVERIFY(testing::SameTaonState(w.State(), scene));
    } else {
        Trigger(w, "Spiral1");
        QVERIFY(w.session->ImageMode());
        QVERIFY(SeriesOf(w).Empty());  // nothing to measure
        QCOMPARE(Label(w, "Total"), QString("-"));
        QCOMPARE(Label(w, "SampleStep"), QString("-"));
        for (const QLineSeries* curve : Curves(w, "EnergyChart")) {
            QCOMPARE(curve->count(), 0);
        }
        // A figure has no state to compare with, so the common checks below don't apply.
        return;
    }
    QVERIFY(w.dialogs.errors.isEmpty());
    ExpectNewSeriesOfTheStateNow(w);
    CompareFigures(w, '.');
}

// Opens a scene without stopping the run. The series must start again with the loaded state, and
// the steps that follow must be added to it without replacing that first sample.
void DiagnosticsTest::sceneOpenedDuringARunStartsASeriesTheRunExtends() {
    WindowFixture w;
    OpenWith(w, MovingScene());
    Trigger(w, "Diagnostics");
    w.Find<QPushButton>("Go")->click();
    QVERIFY(WaitForSteps(w, 2));
    const Scene other = OtherScene();
    w.dialogs.openAnswers = {QString::fromStdString(w.WriteScene("other.kvrn", other))};
    Trigger(w, "Open1");
    const ui::DiagnosticsSeries& series = SeriesOf(w);
    // Checked without running the event loop after the opening, so the loaded state is still the
    // only sample.
    QCOMPARE(series.Samples().size(), std::size_t{1});
    QVERIFY(SameBits(series.Samples()[0].figures.total, ComputeDiagnostics(other).total));
    QCOMPARE(Label(w, "PresentCount"), QString("2"));
    QVERIFY(QTest::qWaitFor([&] { return series.Samples().size() >= 2; }, 20000));
    QTRY_VERIFY(Label(w, "StepsPerSecond") != "-");  // the run goes on with this scene
    w.Find<QPushButton>("Go")->click();
    // Compared again after the stop: the steps of the run must have left the first sample as it
    // was.
    QVERIFY(SameBits(series.Samples()[0].figures.total, ComputeDiagnostics(other).total));
    // The stop itself takes a sample, so the last one is the state now in force, even if the
    // interval hadn't passed.
    QCOMPARE(series.Last().step, w.session->StepCount());
    QVERIFY(SameBits(series.Last().figures.total, ComputeDiagnostics(w.State()).total));
    QCOMPARE(series.Last().figures.presentCount, 2);
}

void DiagnosticsTest::aRunIsSampledOnceTheIntervalHasPassed_data() {
    QTest::addColumn<int>("millisecondsPerStep");
    QTest::addColumn<int>("stepsPerSample");
    // 100 ms pass at the 100th, the 34th (102 ms; 99 ms at the 33rd), every or every other step.
    QTest::newRow("1 ms a step") << 1 << 100;
    QTest::newRow("3 ms a step") << 3 << 34;
    QTest::newRow("99 ms a step") << 99 << 2;
    QTest::newRow("100 ms a step") << 100 << 1;
}

// Replaces the clock with one that follows the step count, so the sampled steps can be foretold
// exactly on a machine of any speed. The clock is set before the window opens, so that the whole
// series is timed by it.
void DiagnosticsTest::aRunIsSampledOnceTheIntervalHasPassed() {
    QFETCH(int, millisecondsPerStep);
    QFETCH(int, stepsPerSample);
    WindowFixture w;
    auto& form = OpenWith(w, MovingScene());
    // Each step takes the same time on the diagnostics' clock, however fast it really runs.
    form.diagnostics().SetClock(
        [&w, millisecondsPerStep] { return qint64{w.session->StepCount()} * millisecondsPerStep; });
    // With 50 steps per redraw, most of the expected samples fall between two redraws, as at step
    // 34. They must be taken all the same.
    form.runControl().SetStepsPerRedraw(50);
    Trigger(w, "Diagnostics");
    w.Find<QPushButton>("Go")->click();
    // At least ten full intervals and one step more, such as 341 steps at 3 ms each.
    QVERIFY(WaitForSteps(w, 10 * stepsPerSample + 1));
    w.Find<QPushButton>("Go")->click();
    const int last = w.session->StepCount();

    // The run's start, a sample each time the interval has passed, and the run's end.
    QList<int> expected;
    // The interval is counted from the last sample, not from fixed marks. At 3 ms a step the
    // samples are 0, 34, 68: step 68 comes 102 ms after step 34, whereas a mark at 200 ms would
    // already have been passed at step 67.
    for (int step = 0; step <= last; step += stepsPerSample) {
        expected << step;
    }
    // The end of the run is sampled too, but only once if it falls on a regular sample.
    if (expected.back() != last) {
        expected << last;
    }
    QList<int> sampled;
    for (const ui::DiagnosticsSample& sample : SeriesOf(w).Samples()) {
        sampled << sample.step;
    }
    const auto steps = [](const QList<int>& list) {
        QStringList texts;
        for (const int step : list) {
            texts << QString::number(step);
        }
        return texts.join(' ');
    };
    QVERIFY2(sampled == expected,
             qPrintable("sampled " + steps(sampled) + "; expected " + steps(expected)));
    // No more than one sample per 100 ms of the run, besides its start and its end.
    const qint64 runTime = qint64{last} * millisecondsPerStep;
    // For 341 steps of 3 ms the run takes 1023 ms, which allows 10 + 2 = 12 samples. There are 12:
    // steps 0 to 340 in strides of 34 make 11, and step 341 is the end.
    QVERIFY(sampled.size() <= runTime / ui::DiagnosticsController::MinSampleMilliseconds + 2);
}

// Feeds the window made-up series with the longest texts its labels and axes have to hold, and
// measures them at the default and at the minimum size. ShowSeries is called directly, as no real
// scene would give such figures.
void DiagnosticsTest::everyValueFitsTheWindowAtItsDefaultSize() {
    WindowFixture w(',');
    auto& form = OpenWith(w, MovingScene());
    Trigger(w, "Diagnostics");
    ui::DiagnosticsWindow* window = form.diagnostics().Window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Taken before the long values are shown, so that a layout pushed wider by them is noticed.
    const QSize defaultSize = window->size();

    constexpr Extended Largest = std::numeric_limits<Extended>::max();
    // The smallest and the largest long double have exponents of four digits; with a minus sign
    // and fifteen digits they give the longest texts.
    constexpr Extended Smallest = std::numeric_limits<Extended>::denorm_min();
    Diagnostics first;
    first.kinetic = 1.23456789012345E300L;
    first.potential = -1.23456789012345E300L;
    first.total = -6.00000000000001E-18L;
    first.momentumX = -6.00000000000001E-18L;
    first.momentumY = -Largest;
    first.momentumZ = -Smallest;
    first.centerX = -0.000123456789012345L;
    first.centerY = -123456789012345.6L;
    first.centerZ = -Largest / 3;
    first.presentCount = 100;
    Diagnostics last = first;
    last.total = -6.00000000000001E-18L * 0.8888888888L;  // a relative drift with an exponent
    Diagnostics zeroStart = first;
    // A change relative to zero can't be formed, so the window has to fall back to the absolute
    // change and its other caption.
    zeroStart.total = 0;  // an absolute drift, fifteen digits
    Diagnostics absoluteEnd = first;
    absoluteEnd.total = -Smallest * 3;

    const QStringList values = {"Kinetic",      "Potential",        "Total",
                                "MomentumX",    "MomentumY",        "MomentumZ",
                                "CenterX",      "CenterY",          "CenterZ",
                                "SampleStep",   "PresentCount",     "StepsPerSecond",
                                "EnergyChange", "EnergyChangeFrom", "EnergyChangeCaption"};
    // The longest steps apart, and a long run with its many ticks of long numbers.
    const struct {
        Diagnostics from, to;
        int firstStep, lastStep;
    } cases[] = {{first, last, INT_MIN + 1, INT_MAX}, {zeroStart, absoluteEnd, 0, 1000000000}};
    for (const auto& [from, to, firstStep, lastStep] : cases) {
        ui::DiagnosticsSeries series;
        series.Record(firstStep, from);
        // Each step is halved before adding, which keeps the sum within an int for any pair. The
        // middle samples are step 0 in the first case and 500000000 in the second.
        series.Record(firstStep / 2 + lastStep / 2, from);
        series.Record(lastStep, to);
        ui::DiagnosticsReadout readout;
        readout.stepsPerSecond = 123456789012345.678;
        readout.decimalSeparator = ',';
        window->ShowSeries(series, readout);
        QCoreApplication::processEvents();
        // Long values must fit the space there is, not enlarge the window.
        QCOMPARE(window->size(), defaultSize);
        QCOMPARE(Label(w, "MomentumY"), QString("-1,18973149535723E4932"));
        QCOMPARE(Label(w, "SampleStep"), QString::number(lastStep));
        // At the default size, and at the smallest the user can make the window.
        for (const QSize size : {defaultSize, window->minimumSize()}) {
            window->resize(size);
            QCoreApplication::processEvents();
            for (const QString& name : values) {
                const auto* label = window->findChild<QLabel*>(name);
                QVERIFY2(label != nullptr, qPrintable(name));
                // A "-" stands for a missing value and would fit anywhere, so it would make the
                // width check below meaningless.
                QVERIFY2(label->text() != "-", qPrintable(name));
                // Measures the text in the label's own font against the room inside its margins,
                // since a plain QLabel cuts a longer text off without any sign.
                const int needed = label->fontMetrics().horizontalAdvance(label->text());
                QVERIFY2(needed <= label->contentsRect().width(),
                         qPrintable(QString("%1 '%2' needs %3 of %4")
                                        .arg(name, label->text())
                                        .arg(needed)
                                        .arg(label->contentsRect().width())));
                // A label can be wide enough for its text and still reach past the window's edge,
                // so its right end is checked in the window's coordinates.
                const QPoint right = label->mapTo(window, label->contentsRect().topRight());
                QVERIFY2(right.x() < window->width(), qPrintable(name));
            }
            for (const char* chart : {"EnergyChart", "TotalChart"}) {
                const QStringList shortened = ShortenedTexts(w.Find<QChartView>(chart));
                QVERIFY2(shortened.isEmpty(), qPrintable(shortened.join(" | ")));
            }
        }
        // The next case compares the size with the default again, so it has to start from it.
        window->resize(defaultSize);
    }
    // The last case started from a total of zero, hence the absolute caption.
    QCOMPARE(Label(w, "EnergyChangeCaption"), QString("Absolute total energy change"));
}

// Checks which curves each chart holds and what their points are, then reads the axis labels back
// as numbers. The change of the total has a chart of its own because it would be a flat line on
// the scale of the energies.
void DiagnosticsTest::totalEnergyChangeHasItsOwnChartAndAxesUseTheGeneralFormat() {
    WindowFixture w(',');
    OpenWith(w, MovingScene());
    Trigger(w, "Diagnostics");
    for (int n = 0; n < 3; ++n) {
        Trigger(w, "SingleStep");
    }
    const std::vector<ui::DiagnosticsSample>& samples = SeriesOf(w).Samples();
    QCOMPARE(samples.size(), std::size_t{4});

    const QChart* energy = w.Find<QChartView>("EnergyChart")->chart();
    const QChart* total = w.Find<QChartView>("TotalChart")->chart();
    const QList<QLineSeries*> energyCurves = Curves(w, "EnergyChart");
    QCOMPARE(energyCurves.size(), 2);
    QCOMPARE(energyCurves[0]->name(), QString("Kinetic"));
    QCOMPARE(energyCurves[1]->name(), QString("Potential"));
    const QList<QLineSeries*> totalCurves = Curves(w, "TotalChart");
    QCOMPARE(totalCurves.size(), 1);
    QCOMPARE(totalCurves[0]->name(), QString("Absolute total energy change"));
    QCOMPARE(energy->axes(Qt::Vertical).size(), 1);
    QCOMPARE(total->axes(Qt::Vertical).size(), 1);
    const auto* energyAxis = static_cast<QCategoryAxis*>(energy->axes(Qt::Vertical).at(0));
    const auto* driftAxis = static_cast<QCategoryAxis*>(total->axes(Qt::Vertical).at(0));
    QVERIFY(energyAxis != driftAxis);

    // The total's change from the first sample, taken before the energies are rounded to the
    // chart's precision, on an axis as narrow as the change itself.
    QTRY_COMPARE(totalCurves[0]->count(), 4);
    // Both start at 0 because the first sample's change from itself is 0, so the range includes
    // it.
    double lowest = 0, highest = 0;
    for (int n = 0; n < 4; ++n) {
        const double change =
            static_cast<double>(samples[n].figures.total - samples[0].figures.total);
        QCOMPARE(totalCurves[0]->at(n).y(), change);
        QCOMPARE(energyCurves[0]->at(n).y(), static_cast<double>(samples[n].figures.kinetic));
        lowest = std::min(lowest, change);
        highest = std::max(highest, change);
    }
    // Without a real change the range would have no width, and the check of the axis below would
    // say nothing.
    QVERIFY(highest > lowest);
    QVERIFY(driftAxis->min() <= lowest && highest <= driftAxis->max());
    // If the change spans 3e-6, the axis must span less than about 6e-6, so that the curve fills
    // more than half of the height.
    QVERIFY(driftAxis->max() - driftAxis->min() < 2 * (highest - lowest) + 1e-300);
    // Kinetic and potential energy must share one scale, or their heights in the chart couldn't be
    // compared.
    for (QLineSeries* curve : energyCurves) {
        QVERIFY(curve->attachedAxes().contains(energy->axes(Qt::Vertical).at(0)));
    }

    // Every axis label is a number in the general format with the user's separator, at its
    // own value, and the labels run in order.
    for (const QChart* chart : {energy, total}) {
        for (QAbstractAxis* abstractAxis : chart->axes()) {
            auto* axis = static_cast<QCategoryAxis*>(abstractAxis);
            const QStringList labels = axis->categoriesLabels();
            QVERIFY(labels.size() >= 2);
            // Starts below any number, so that the first label passes the check for rising order.
            double previous = -std::numeric_limits<double>::infinity();
            for (const QString& label : labels) {
                const Extended value = text::ParseFloat(label.toStdString(), ',');
                // Reading a label and formatting it again must give the same text; this catches
                // extra zeros, another notation or too many digits.
                QCOMPARE(Formatted(value, ','), label);
                QVERIFY2(!label.contains('.'), qPrintable(label));
                // For a category axis the end value is where the label stands. It must agree with
                // the printed number to 1e-13 of its size, which leaves room for the rounding to
                // 15 digits; a label at 0 has to match exactly.
                const double at = axis->endValue(label);
                QVERIFY2(std::abs(at - static_cast<double>(value)) <= 1e-13 * std::abs(at),
                         qPrintable(label));
                QVERIFY(at > previous);
                previous = at;
            }
        }
    }
    auto* steps = static_cast<QCategoryAxis*>(total->axes(Qt::Horizontal).at(0));
    QCOMPARE(steps->categoriesLabels(), QStringList({"0", "1", "2", "3"}));
}

// A line through a single point has no length, so it would leave nothing to see. The test draws
// the charts and looks for the curve's colour around the place where the point belongs.
void DiagnosticsTest::aLoneSampleShowsAsADotInEveryChart() {
    WindowFixture w;
    auto& form = OpenWith(w, MovingScene());
    Trigger(w, "Diagnostics");
    // The window has to be on screen and laid out before positions in the plot area and the
    // grabbed picture mean anything.
    QVERIFY(QTest::qWaitForWindowExposed(form.diagnostics().Window()));
    for (int n = 0; n < 3; ++n) {
        Trigger(w, "SingleStep");
    }
    // Restarting drops the earlier samples but not the step count, so the lone sample is step 3.
    w.Find<QPushButton>("RestartSeries")->click();
    QCOMPARE(SeriesOf(w).Samples().size(), std::size_t{1});
    QCOMPARE(SeriesOf(w).Last().step, 3);
    QCoreApplication::processEvents();

    for (const char* name : {"EnergyChart", "TotalChart"}) {
        QChartView* view = w.Find<QChartView>(name);
        const QImage picture = view->grab().toImage();
        for (QLineSeries* curve : Curves(w, name)) {
            QCOMPARE(curve->count(), 1);
            // The sample's place: in the middle along the steps, inside the plot area.
            const QPointF inChart = view->chart()->mapToPosition(curve->at(0), curve);
            const QRectF plot = view->chart()->plotArea();
            // With one step there is no range to span, so the axis has to be widened evenly on
            // both sides, which puts the point in the middle to within a pixel.
            QVERIFY2(std::abs(inChart.x() - plot.center().x()) < 1, qPrintable(curve->name()));
            QVERIFY2(plot.contains(inChart), qPrintable(curve->name()));
            // Goes from the chart's coordinates to the scene's and from there to the view's
            // pixels, which are those of the grabbed picture.
            const QPoint at = view->mapFromScene(view->chart()->mapToScene(inChart));
            int dotPixels = 0;
            // Looks at a square of 9 by 9 pixels around the point, 81 in all.
            for (int dy = -4; dy <= 4; ++dy) {
                for (int dx = -4; dx <= 4; ++dx) {
                    const QPoint pixel = at + QPoint(dx, dy);
                    // The bounds are tested first, because a pixel outside the picture has no
                    // colour to read.
                    if (picture.rect().contains(pixel) &&
                        picture.pixelColor(pixel).rgb() == curve->color().rgb()) {
                        ++dotPixels;
                    }
                }
            }
            // Nine pixels are as many as a 3 by 3 dot has. Only exact matches count, so the
            // blended pixels at a smooth edge add nothing and the bound stays well below the size
            // of the square.
            QVERIFY2(dotPixels >= 9, qPrintable(QString("%1 in %2: %3 pixels of its colour")
                                                    .arg(curve->name(), name)
                                                    .arg(dotPixels)));
        }
    }
    auto* steps = static_cast<QCategoryAxis*>(
        w.Find<QChartView>("TotalChart")->chart()->axes(Qt::Horizontal).at(0));
    // A range without width must not repeat the same step as several labels or invent steps around
    // it.
    QCOMPARE(steps->categoriesLabels(), QStringList{"3"});
}

QTEST_MAIN(DiagnosticsTest)
#include "diagnostics_test.moc"
