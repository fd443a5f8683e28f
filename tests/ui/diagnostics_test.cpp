// Single steps, steps per redraw and the diagnostics window.

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <cstdlib>
#include <vector>

#include "engine/diagnostics.h"
#include "engine/step_engine.h"
#include "engine/time_step.h"
#include "text/number_text.h"
#include "ui/diagnostics/diagnostics_controller.h"
#include "ui/engine/run_control.h"
#include "window_fixture.h"

using namespace kelvarin;
using kelvarin::testing::PlaceTaon;
using kelvarin::testing::RunnableScene;
using kelvarin::testing::WindowFixture;

namespace {

// Three taons of one parameter set, close enough to pull on each other hard, all moving.
Scene MovingScene() {
    Scene scene = RunnableScene();
    PlaceTaon(scene, 1, 0.1L, 0, 0, 0, 0.4L, 0);
    PlaceTaon(scene, 60, -0.1L, 0.05L, 0, 0, -0.4L, 0.1L);
    PlaceTaon(scene, 90, 0, 0.2L, 0.1L, 0.2L, 0, 0);
    return scene;
}

ui::MainForm& OpenWith(WindowFixture& w, const Scene& scene) {
    w.WriteStartFile(w.WriteScene("scene.kvrn", scene));
    return w.Open();
}

void Trigger(WindowFixture& w, const char* action) {
    w.form->findChild<QAction*>(QString::fromLatin1(action))->trigger();
}

QString CellText(WindowFixture& w, int row, int column) {
    return w.Find<QTableView>("DaonsTable")->model()->index(row, column).data().toString();
}

QString Label(WindowFixture& w, const char* name) {
    return w.Find<QLabel>(name)->text();
}

QString Formatted(Extended value, char separator = '.') {
    return QString::fromStdString(text::FormatGeneral(value, separator));
}

bool WaitForSteps(WindowFixture& w, int steps) {
    return QTest::qWaitFor([&] { return w.session->StepCount >= steps; }, 20000);
}

// The figures of the window's labels against the diagnostics of `state`.
void CompareFigures(WindowFixture& w, char separator) {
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
    for (const auto& figure : figures) {
        QTRY_COMPARE(Label(w, figure.label), Formatted(figure.value, separator));
    }
    QCOMPARE(Label(w, "PresentCount"), QString::number(d.presentCount));
    QCOMPARE(Label(w, "SampleStep"), QString::number(w.session->StepCount));
}

}  // namespace

class DiagnosticsTest : public QObject {
    Q_OBJECT

  private slots:
    void singleStepIsOneStepOfARun_data();
    void singleStepIsOneStepOfARun();
    void singleStepIsRefusedWhileRunningOrShowingTheFigure();
    void failedSingleStepShowsTheMessageAndKeepsTheState();
    void stepsPerRedrawGiveTheStateOfSingleStepsAndRedrawOncePerBatch();

    void windowShowsTheFiguresOfTheStateAndTheRun();
    void csvHasTheHeaderAndOneRecordPerSampleWhateverTheSeparator();
};

void DiagnosticsTest::singleStepIsOneStepOfARun_data() {
    QTest::addColumn<bool>("cool");
    QTest::addColumn<bool>("showList");
    QTest::addColumn<bool>("showTime");
    QTest::newRow("listed and counted") << false << true << true;
    QTest::newRow("cooled, neither listed nor counted") << true << false << false;
}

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
    QSignalSpy steps(&form.runControl(), &ui::RunControl::StepCompleted);
    const long long redraws = form.runControl().RedrawCount();
    const QString listedBefore = CellText(w, 0, 0);

    Trigger(w, "SingleStep");
    Trigger(w, "SingleStep");

    Scene expected = scene;
    for (int n = 0; n < 2; ++n) {
        engine.AdvanceStep(expected, CoolFactor(cool));
    }
    QVERIFY(testing::SameTaonState(w.State(), expected));
    QVERIFY(w.session->Stopped);
    QCOMPARE(w.session->StepCount, 2);
    QCOMPARE(steps.count(), 2);
    QCOMPARE(form.runControl().RedrawCount(), redraws + 2);
    QCOMPARE(Label(w, "LTime"), showTime ? QString("2") : QString("0"));
    QCOMPARE(CellText(w, 0, 0), showList ? Formatted(expected.X[1]) : listedBefore);
    QVERIFY(w.dialogs.errors.isEmpty());
}

void DiagnosticsTest::singleStepIsRefusedWhileRunningOrShowingTheFigure() {
    WindowFixture w;
    auto& form = OpenWith(w, MovingScene());
    QSignalSpy steps(&form.runControl(), &ui::RunControl::StepCompleted);
    w.Find<QPushButton>("Go")->click();
    QVERIFY(WaitForSteps(w, 2));
    const int during = w.session->StepCount;
    const int stepsDuring = steps.count();
    Trigger(w, "SingleStep");  // handled between two steps of the run: adds none of its own
    QCOMPARE(w.session->StepCount, during);
    QCOMPARE(steps.count(), stepsDuring);
    w.Find<QPushButton>("Go")->click();

    Trigger(w, "Spiral1");
    QVERIFY(w.session->ImageMode);
    const Scene before = w.State();
    const int countBefore = w.session->StepCount;
    const int stepsBefore = steps.count();
    Trigger(w, "SingleStep");
    QVERIFY(testing::SameTaonState(w.State(), before));
    QCOMPARE(w.session->StepCount, countBefore);
    QCOMPARE(steps.count(), stepsBefore);
    QVERIFY(w.dialogs.errors.isEmpty());
}

void DiagnosticsTest::failedSingleStepShowsTheMessageAndKeepsTheState() {
    WindowFixture w;
    Scene scene = RunnableScene();
    scene.DT = 0.25L;
    scene.A1 = 0;  // no force: the two taons meet after four steps
    PlaceTaon(scene, 1, -1, 0, 0, 1, 0, 0);
    PlaceTaon(scene, 2, 1, 0, 0, -1, 0, 0);
    OpenWith(w, scene);
    QTest::mouseDClick(w.Find<QLabel>("LTime"), Qt::LeftButton);
    for (int n = 0; n < 4; ++n) {
        Trigger(w, "SingleStep");
    }
    QVERIFY(w.dialogs.errors.isEmpty());
    const Scene before = w.State();

    Trigger(w, "SingleStep");
    QCOMPARE(w.dialogs.errors, QStringList{"Floating point division by zero"});
    QVERIFY(testing::SameTaonState(w.State(), before));
    QCOMPARE(w.session->StepCount, 4);
    QCOMPARE(Label(w, "LTime"), QString("4"));
    QVERIFY(w.session->Stopped);
}

void DiagnosticsTest::stepsPerRedrawGiveTheStateOfSingleStepsAndRedrawOncePerBatch() {
    constexpr int K = 4;
    WindowFixture w;
    const Scene scene = MovingScene();
    auto& form = OpenWith(w, scene);
    ui::RunControl& run = form.runControl();
    QCOMPARE(run.StepsPerRedraw(), 1);
    w.dialogs.integerAnswers = {K, std::nullopt};
    Trigger(w, "StepsPerRedraw");
    Trigger(w, "StepsPerRedraw");  // cancelled: the setting stays
    QCOMPARE(w.dialogs.integerPrompts.size(), 2);
    QCOMPARE(run.StepsPerRedraw(), K);

    w.Find<QCheckBox>("ShowList")->setChecked(true);
    QTest::mouseDClick(w.Find<QLabel>("LTime"), Qt::LeftButton);
    // What the time label shows when each step completes: the count of the last redraw.
    QStringList shownAtStep;
    connect(&run, &ui::RunControl::StepCompleted, &run, [&] { shownAtStep << Label(w, "LTime"); });
    const long long redraws = run.RedrawCount();
    w.Find<QPushButton>("Go")->click();
    QVERIFY(WaitForSteps(w, 3 * K + 1));
    w.Find<QPushButton>("Go")->click();

    const int steps = w.session->StepCount;
    QCOMPARE(shownAtStep.size(), steps);
    for (int n = 1; n <= steps; ++n) {
        QCOMPARE(shownAtStep[n - 1], QString::number((n - 1) / K * K));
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
    QVERIFY(testing::SameTaonState(w.State(), single.State()));
    QCOMPARE(single.session->StepCount, steps);
}

void DiagnosticsTest::windowShowsTheFiguresOfTheStateAndTheRun() {
    WindowFixture w(',');
    Scene scene = MovingScene();
    scene.A3 = 2;  // group 3 differs, but only counts once a taon of it is present
    scene.Present[90] = 0;
    auto& form = OpenWith(w, scene);
    Trigger(w, "Diagnostics");
    auto* window = form.findChild<QDialog*>("DiagnosticsWindow");
    QVERIFY(window != nullptr);
    QVERIFY(window->isVisible());
    QVERIFY(!window->isModal());
    CompareFigures(w, ',');
    QVERIFY(Label(w, "ConservationNote").contains("Cool is off"));
    QVERIFY(Label(w, "Conditions").contains("should be kept"));

    w.Find<QCheckBox>("Cool")->setChecked(true);
    Trigger(w, "SingleStep");
    CompareFigures(w, ',');
    QVERIFY(Label(w, "Conditions").contains("Cool is on"));
    w.Find<QCheckBox>("Cool")->setChecked(false);

    // A run is measured from its start: the reference is the state Go started from.
    const int start = w.session->StepCount;
    const Extended startTotal = ComputeDiagnostics(w.State()).total;
    w.Find<QPushButton>("Go")->click();
    QVERIFY(WaitForSteps(w, start + 5));
    w.Find<QPushButton>("Go")->click();
    const ui::DiagnosticsSeries& series = form.diagnostics().Series();
    QCOMPARE(*series.ReferenceStep(), start);
    QCOMPARE(series.Last().step, w.session->StepCount);  // the end of the run is sampled
    CompareFigures(w, ',');
    const Extended relative =
        (ComputeDiagnostics(w.State()).total - startTotal) / std::abs(startTotal);
    QTRY_VERIFY(
        Label(w, "EnergyChange")
            .startsWith(QString::number(static_cast<double>(relative), 'g', 3).replace('.', ',')));
    QVERIFY(Label(w, "EnergyChange").contains(QString("from step %1").arg(start)));
    QVERIFY(form.runControl().StepsPerSecond() > 0);
    QCOMPARE(Label(w, "StepsPerSecond"),
             QString::number(form.runControl().StepsPerSecond(), 'g', 3).replace('.', ','));

    // The chart holds every sample; samples grow with the steps.
    auto* chart = w.Find<QChartView>("EnergyChart")->chart();
    QCOMPARE(chart->series().size(), 3);
    const auto* total = static_cast<QLineSeries*>(chart->series().at(2));
    QCOMPARE(total->count(), static_cast<int>(series.Samples().size()));
    for (std::size_t n = 1; n < series.Samples().size(); ++n) {
        QVERIFY(series.Samples()[n - 1].step < series.Samples()[n].step);
    }

    // Another scene, whose group 3 takes part with its own parameters: a new series.
    scene.Present[90] = 1;
    w.dialogs.openAnswers = {QString::fromStdString(w.WriteScene("mixed.kvrn", scene))};
    Trigger(w, "Open1");
    Trigger(w, "SingleStep");
    QCOMPARE(series.Samples().size(), std::size_t{1});
    QCOMPARE(*series.ReferenceStep(), 1);
    CompareFigures(w, ',');
    QVERIFY(Label(w, "Conditions").contains("different parameters"));
}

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
            const QString mantissa = field.section('e', 0, 0).remove('-').remove('.');
            QCOMPARE(mantissa.size(), 18);
            const Extended read = std::strtold(field.toLatin1().constData(), nullptr);
            const Extended scale = std::abs(values[k]) > 1e-30L ? std::abs(values[k]) : 1e-30L;
            QVERIFY2(std::abs(read - values[k]) <= scale * 1e-17L, qPrintable(field));
        }
    }
    QCOMPARE(static_cast<int>(form.diagnostics().Series().Samples().size()), 4);
}

QTEST_MAIN(DiagnosticsTest)
#include "diagnostics_test.moc"
