// Steps per second of the window's run loop on the offscreen platform, with and without the
// listing, against the engine stepping the same scene on its own.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <filesystem>

#include "bench_scenes.h"
#include "engine/step_engine.h"
#include "silent_dialogs.h"
#include "storage/scene_record.h"
#include "storage/start_file.h"
#include "ui/main/main_form.h"
#include "ui/main/session.h"

namespace {

using kelvarin::Scene;
namespace ui = kelvarin::ui;

std::string ScenePath;

void EngineSteps(benchmark::State& state) {
    const Scene scene = kelvarin::bench::BenchScene(100, false);
    Scene s = scene;
    kelvarin::StepEngine engine;  // as many workers as the window's run uses
    for (auto _ : state) {
        engine.AdvanceStep(s, 1.0L);
    }
    state.counters["steps/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void WindowRunLoop(benchmark::State& state) {
    kelvarin::bench::SilentDialogs dialogs;
    ui::Session session(kelvarin::storage::DefaultStartFilePath());
    ui::MainForm form(session, dialogs);
    form.show();
    QCoreApplication::processEvents();
    form.controls().ShowList->setChecked(state.range(0) != 0);
    form.controls().Go->click();
    for (auto _ : state) {
        // One turn of the event loop per step, as a run does it.
        const int target = session.StepCount + 1;
        while (session.StepCount < target && !session.Stopped) {
            QCoreApplication::processEvents();
        }
    }
    form.controls().Go->click();
    if (!dialogs.lastError.isEmpty()) {
        state.SkipWithError(dialogs.lastError.toStdString().c_str());
    }
    state.counters["steps/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(EngineSteps)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(WindowRunLoop)
    ->ArgName("ShowListing")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    char folder[] = "/tmp/kelvarin-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        return 1;
    }
    // The window starts on the benchmark scene through its start file.
    qputenv("XDG_CONFIG_HOME", folder);
    std::filesystem::create_directories(std::string(folder) + "/kelvarin");
    ScenePath = std::string(folder) + "/bench.kvrn";
    kelvarin::storage::SceneRecord record{};
    kelvarin::storage::WriteSceneFile(ScenePath, kelvarin::bench::BenchScene(100, false), record);
    kelvarin::storage::StartFile(std::string(folder) + "/kelvarin/Start.-kvn-").Write(ScenePath);

    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
