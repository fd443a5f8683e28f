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
#include "common/user_dialogs.h"
#include "engine/time_step.h"
#include "main/main_form.h"
#include "main/session.h"
#include "storage/scene_record.h"
#include "storage/start_file.h"

namespace {

using kelvarin::SimulationState;
namespace ui = kelvarin::ui;

// Dialogs that answer nothing: a benchmark must never wait for a person.
class SilentDialogs : public ui::UserDialogs {
public:
    void ShowError(const QString& message) override { lastError = message; }
    void ShowInformation(const QString&) override {}
    bool AskYesNo(const QString&) override { return false; }
    std::optional<QString> ChooseSceneToOpen() override { return std::nullopt; }
    std::optional<QString> ChooseSceneToSave() override { return std::nullopt; }
    int ExecDialog(QDialog&) override { return QDialog::Rejected; }
    std::optional<int> AskInteger(const QString&, int, int, int) override { return std::nullopt; }
    std::optional<QString> ChooseCsvToSave() override { return std::nullopt; }
    std::optional<QString> ChooseTrajectoryFile() override { return std::nullopt; }
    std::optional<QString> ChooseImageFile() override { return std::nullopt; }
    QString lastError;
};

std::string ScenePath;

void EngineSteps(benchmark::State& state) {
    const SimulationState scene = kelvarin::bench::BenchScene(100, false);
    SimulationState s = scene;
    for (auto _ : state) {
        kelvarin::AdvanceStep(s, 1.0L);
    }
    state.counters["steps/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}

void WindowRunLoop(benchmark::State& state) {
    SilentDialogs dialogs;
    ui::Session session(kelvarin::storage::DefaultStartFilePath());
    ui::MainForm form(session, dialogs);
    form.show();
    QCoreApplication::processEvents();
    form.controls().ShowList->setChecked(state.range(0) != 0);
    form.controls().Go->click();
    for (auto _ : state) {
        // One turn of the event loop per step, as a run does it.
        const int target = session.State.StepCount + 1;
        while (session.State.StepCount < target && !session.State.Stopped) {
            QCoreApplication::processEvents();
        }
    }
    form.controls().Go->click();
    if (!dialogs.lastError.isEmpty()) {
        state.SkipWithError(dialogs.lastError.toStdString().c_str());
    }
    state.counters["steps/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}

BENCHMARK(EngineSteps)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(WindowRunLoop)->ArgName("ShowListing")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(300);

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
