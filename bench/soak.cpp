// Soak run: long runs of the batch runner and of the window must not grow in memory. Prints the
// peak resident memory after the first 1000 steps and at the end of each.
//
//   kelvarin-soak [cli-steps=100000] [window-steps=10000]

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_scenes.h"
#include "silent_dialogs.h"
#include "main/main_form.h"
#include "main/session.h"
#include "storage/scene_record.h"
#include "storage/start_file.h"

namespace {

namespace ui = kelvarin::ui;

// Peak resident memory of this process so far, in KiB.
long PeakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// Runs the batch runner on the scene; returns its peak resident memory in KiB.
long RunnerPeakKiB(const std::string& scene, long steps, double& seconds) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const std::string count = std::to_string(steps);
        execl(KELVARIN_CLI, KELVARIN_CLI, "run", scene.c_str(), "--steps", count.c_str(), "--cool",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "kelvarin-cli failed with status %d\n", status);
        return -1;
    }
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    const long cliSteps = argc > 1 ? std::atol(argv[1]) : 100000;
    const long windowSteps = argc > 2 ? std::atol(argv[2]) : 10000;

    char folder[] = "/tmp/kelvarin-soak-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        return 1;
    }
    const std::string scene = std::string(folder) + "/soak.kvrn";
    // A short time step keeps the 100 taons from ever meeting, however long the run: the soak
    // measures memory, not physics.
    kelvarin::SimulationState soakScene = kelvarin::bench::BenchScene(100, false);
    soakScene.DT = 1e-5L;
    kelvarin::storage::SceneRecord record{};
    kelvarin::storage::WriteSceneFile(scene, soakScene, record);

    double firstSeconds = 0, allSeconds = 0;
    const long runnerFirst = RunnerPeakKiB(scene, 1000, firstSeconds);
    const long runnerAll = RunnerPeakKiB(scene, cliSteps, allSeconds);
    std::printf("kelvarin-cli: peak %ld KiB after 1000 steps, %ld KiB after %ld steps (%.0f s)\n",
                runnerFirst, runnerAll, cliSteps, allSeconds);

    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", folder);
    kelvarin::storage::StartFile(std::string(folder) + "/kelvarin/Start.-kvn-").Write(scene);
    QApplication application(argc, argv);
    kelvarin::bench::SilentDialogs dialogs;
    ui::Session session(kelvarin::storage::DefaultStartFilePath());
    ui::MainForm form(session, dialogs);
    form.show();
    form.controls().ShowList->setChecked(true);
    form.controls().Cool->setChecked(true);
    form.controls().Go->click();
    long windowFirst = -1;
    long nextReport = 1000;
    const auto start = std::chrono::steady_clock::now();
    while (session.State.StepCount < windowSteps && !session.State.Stopped) {
        QCoreApplication::processEvents();
        if (session.State.StepCount >= nextReport) {
            const long peak = PeakResidentKiB();
            windowFirst = windowFirst < 0 ? peak : windowFirst;
            std::printf("  window step %d: peak %ld KiB\n", session.State.StepCount, peak);
            std::fflush(stdout);
            nextReport *= 2;
        }
    }
    const double windowSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long windowEnd = PeakResidentKiB();  // at the end of the run, before stopping it
    form.controls().Go->click();
    std::printf("window run with listing: peak %ld KiB after 1000 steps, %ld KiB after %d steps (%.0f s)%s\n",
                windowFirst, windowEnd, session.State.StepCount, windowSeconds,
                dialogs.lastError.isEmpty() ? "" : qPrintable(" error: " + dialogs.lastError));
    std::filesystem::remove_all(folder);
    const bool grew = runnerAll > runnerFirst || windowEnd > windowFirst;
    std::printf("%s\n", grew ? "memory grew" : "no growth");
    return grew || runnerFirst < 0 || !dialogs.lastError.isEmpty() ? 1 : 0;
}
