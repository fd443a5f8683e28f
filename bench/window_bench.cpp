// The pace of the window's run on the offscreen platform against the engine stepping the same
// scene on its own: one step per redraw, the same with the live step counter on, and Auto, which
// fills each frame of a 60 Hz display with steps. Scenes of 13 and of 100 taons. Rates are per
// second of wall time: the engine steps on several threads, and the window's pace is what a user
// sees. Each window run also reports its time against the engine alone over the same steps
// (to_engine_alone).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "bench_scenes.h"
#include "engine/step_engine.h"
#include "silent_dialogs.h"
#include "storage/scene_record.h"
#include "storage/start_file.h"
#include "ui/common/guard.h"
#include "ui/common/small_widgets.h"
#include "ui/engine/run_control.h"
#include "ui/engine/run_panel.h"
#include "ui/main/main_form.h"
#include "ui/main/session.h"
#include "ui/storage/file_commands.h"

namespace {

using kelvarin::Scene;
namespace ui = kelvarin::ui;

/// The scene file of each size.
std::map<int, std::string> ScenePaths;

enum class RunKind { OneStepPerRedraw, LiveCounter, Auto };

void Rates(benchmark::State& state, double steps) {
    state.counters["steps/s"] = benchmark::Counter(steps, benchmark::Counter::kIsRate);
    state.counters["time/step"] =
        benchmark::Counter(steps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void EngineSteps(benchmark::State& state, int taons) {
    Scene s = kelvarin::bench::BenchScene(taons, false);
    kelvarin::StepEngine engine;  // as many workers as the window's run uses
    for (auto _ : state) {
        engine.AdvanceStep(s, 1.0L);
    }
    Rates(state, static_cast<double>(state.iterations()));
}

// One iteration is one turn of the event loop that did steps: one step when each step is
// redrawn, a frame's worth with Auto.
void WindowRun(benchmark::State& state, int taons, RunKind kind) {
    kelvarin::bench::SilentDialogs dialogs;
    ui::Session session(kelvarin::storage::DefaultStartFilePath());
    ui::MainForm form(session, dialogs);
    form.show();
    QCoreApplication::processEvents();
    // As the menu runs it: the opened scene is announced, and Go leaves the figure's disabled look.
    ui::Guarded(dialogs, session, [&] { form.fileCommands().OpenSceneFile(ScenePaths.at(taons)); });
    if (!form.controls().Go->isEnabled()) {
        state.SkipWithError("Go is disabled after opening the scene");
        return;
    }
    ui::RunControl& run = form.runControl();
    if (kind == RunKind::LiveCounter) {
        run.LTimeDblClick();
    }
    run.SetAutoStepsPerRedraw(kind == RunKind::Auto);
    form.controls().Go->click();
    // Auto measures its first frames before it settles.
    for (int turn = 0; turn < 20 && !session.Stopped(); ++turn) {
        QCoreApplication::processEvents();
    }
    const int firstStep = session.StepCount();
    const long long firstRedraw = run.RedrawCount();
    const long long firstWrite = form.runPanel().counter().Writes();
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const int before = session.StepCount();
        while (session.StepCount() == before && !session.Stopped()) {
            QCoreApplication::processEvents();
        }
    }
    const double windowSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const int lastStep = session.StepCount();
    const double steps = lastStep - firstStep;
    const double redraws = static_cast<double>(run.RedrawCount() - firstRedraw);
    const double writes = static_cast<double>(form.runPanel().counter().Writes() - firstWrite);
    form.controls().Go->click();
    if (!dialogs.lastError.isEmpty()) {
        state.SkipWithError(dialogs.lastError.toStdString().c_str());
    } else if (steps == 0) {
        state.SkipWithError("the run did no step");
    }
    Rates(state, steps);
    state.counters["steps/redraw"] = redraws > 0 ? steps / redraws : 0;
    // The engine alone over the same steps of the same scene (a scene's steps grow costlier as
    // its taons draw together): the window's time per step against it.
    if (steps > 0) {
        Scene alone = kelvarin::bench::BenchScene(taons, false);
        kelvarin::StepEngine engine;
        for (int n = 0; n < firstStep; ++n) {
            engine.AdvanceStep(alone, 1.0L);
        }
        const auto aloneStarted = std::chrono::steady_clock::now();
        for (int n = firstStep; n < lastStep; ++n) {
            engine.AdvanceStep(alone, 1.0L);
        }
        const double aloneSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - aloneStarted).count();
        state.counters["to_engine_alone"] = windowSeconds / aloneSeconds;
    }
    state.counters["label/s"] = benchmark::Counter(writes, benchmark::Counter::kIsRate);
}

// One write of the time label with the repaint it causes, against a turn of the event loop
// with nothing to paint: what the live counter would cost if every step wrote it.
void LabelWrite(benchmark::State& state) {
    kelvarin::bench::SilentDialogs dialogs;
    ui::Session session(kelvarin::storage::DefaultStartFilePath());
    ui::MainForm form(session, dialogs);
    form.show();
    QCoreApplication::processEvents();
    const bool write = state.range(0) != 0;
    int count = 100000;
    for (auto _ : state) {
        if (write) {
            form.controls().LTime->setText(QString::number(++count));
        }
        QCoreApplication::processEvents();
    }
}

void Register() {
    benchmark::RegisterBenchmark("LabelWrite", LabelWrite)
        ->ArgName("write")
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime()
        ->Iterations(20000);
    const struct {
        const char* name;
        RunKind kind;
    } runs[] = {{"OneStepPerRedraw", RunKind::OneStepPerRedraw},
                {"LiveCounter", RunKind::LiveCounter},
                {"Auto", RunKind::Auto}};
    for (const int taons : {13, 100}) {
        // About a second and a half of each.
        const int steps = taons == 13 ? 20000 : 400;
        benchmark::RegisterBenchmark(
            ("EngineSteps/" + std::to_string(taons)).c_str(),
            [taons](benchmark::State& state) { EngineSteps(state, taons); })
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime()
            ->Iterations(steps);
        for (const auto& r : runs) {
            benchmark::RegisterBenchmark(
                ("WindowRun/" + std::to_string(taons) + "/" + r.name).c_str(),
                [taons, kind = r.kind](benchmark::State& state) { WindowRun(state, taons, kind); })
                ->Unit(benchmark::kMicrosecond)
                ->UseRealTime()
                ->Iterations(r.kind == RunKind::Auto ? 90 : steps);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    char folder[] = "/tmp/kelvarin-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        return 1;
    }
    // The window starts on the figure: its start file names no scene. Each run opens its scene.
    qputenv("XDG_CONFIG_HOME", folder);
    std::filesystem::create_directories(std::string(folder) + "/kelvarin");
    for (const int taons : {13, 100}) {
        const std::string path = std::string(folder) + "/bench" + std::to_string(taons) + ".kvrn";
        kelvarin::storage::SceneRecord record{};
        kelvarin::storage::WriteSceneFile(path, kelvarin::bench::BenchScene(taons, false), record);
        ScenePaths[taons] = path;
    }

    QApplication application(argc, argv);
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
