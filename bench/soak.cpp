// Soak run: long runs of the batch runner and of the window must not grow in memory. Prints the
// peak memory after the first 1000 steps and at the end of each.
//
// For the window the verdict rests on its private memory (heap, stacks, images: RssAnon), sampled
// after every pass of the event loop. The whole resident peak is printed too, but it also counts
// pages of shared library code, which the kernel maps in 64 KiB at a time when a code path of the
// C library or Qt runs for the first time, however late in the run that is: that is loading, not
// memory the program holds.
//
//   kelvarin-soak [cli-steps=100000] [window-steps=10000]

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "bench_scenes.h"
#include "main/main_form.h"
#include "main/session.h"
#include "silent_dialogs.h"
#include "storage/scene_record.h"
#include "storage/start_file.h"

namespace {

namespace ui = kelvarin::ui;

// A memory figure ("VmHWM:", "RssAnon:") of a process from /proc/<pid>/status, in KiB.
long StatusKiB(std::string_view key, const std::string& process = "self") {
    std::ifstream status("/proc/" + process + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(key)) {
            return std::stol(line.substr(key.size()));
        }
    }
    return -1;
}

// The larger of a process's recorded peak and its present resident memory, in KiB: the kernel
// updates the recorded peak only now and then, so the present figure is taken into account too.
long ResidentPeakKiB(const std::string& process) {
    return std::max(StatusKiB("VmHWM:", process), StatusKiB("VmRSS:", process));
}

struct RunnerPeaks {
    long afterFirstSteps = -1;  // KiB, once the runner has recorded step 1000
    long atEnd = -1;            // KiB, over the whole run
    double seconds = 0;
};

// Runs the batch runner on the scene, sampling its resident memory every 10 ms until it ends. Its
// energy series, recorded every 1000 steps, tells when the first 1000 steps are done.
RunnerPeaks MeasureRunner(const std::string& folder, const std::string& scene, long steps) {
    RunnerPeaks peaks;
    const std::string series = folder + "/energy.csv";
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const std::string count = std::to_string(steps);
        execl(KELVARIN_CLI, KELVARIN_CLI, "run", scene.c_str(), "--steps", count.c_str(), "--cool",
              "--energy", series.c_str(), "--every", "1000", static_cast<char*>(nullptr));
        _exit(127);
    }
    const std::string process = std::to_string(child);
    long peak = 0;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        peak = std::max(peak, ResidentPeakKiB(process));
        if (peaks.afterFirstSteps < 0) {
            std::ifstream recorded(series);
            const std::string text((std::istreambuf_iterator<char>(recorded)), {});
            if (text.find("\n1000,") != std::string::npos) {
                peaks.afterFirstSteps = peak;
            }
        }
        usleep(10000);
    }
    peaks.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "kelvarin-cli failed with status %d\n", status);
        return peaks;
    }
    peaks.atEnd = peak;
    return peaks;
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

    const RunnerPeaks runner = MeasureRunner(folder, scene, cliSteps);
    std::printf(
        "kelvarin-cli, %ld steps (%.0f s)\n"
        "  peak resident: %ld KiB after 1000 steps, %ld KiB at the end\n",
        cliSteps, runner.seconds, runner.afterFirstSteps, runner.atEnd);
    std::fflush(stdout);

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
    long privateFirst = -1, residentFirst = -1, privatePeak = StatusKiB("RssAnon:");
    long nextReport = 1000;
    const auto start = std::chrono::steady_clock::now();
    while (session.State.StepCount < windowSteps && !session.State.Stopped) {
        QCoreApplication::processEvents();
        privatePeak = std::max(privatePeak, StatusKiB("RssAnon:"));
        if (session.State.StepCount >= nextReport) {
            const long resident = StatusKiB("VmHWM:");
            if (privateFirst < 0) {
                privateFirst = privatePeak;
                residentFirst = resident;
            }
            std::printf("  window step %d: peak private %ld KiB, peak resident %ld KiB\n",
                        session.State.StepCount, privatePeak, resident);
            std::fflush(stdout);
            nextReport *= 2;
        }
    }
    const double windowSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long residentEnd = StatusKiB("VmHWM:");  // at the end of the run, before stopping it
    const long privateEnd = privatePeak;
    form.controls().Go->click();
    std::printf(
        "window run with listing, %d steps (%.0f s)%s\n"
        "  peak private:  %ld KiB after 1000 steps, %ld KiB at the end\n"
        "  peak resident: %ld KiB after 1000 steps, %ld KiB at the end\n",
        session.State.StepCount, windowSeconds,
        dialogs.lastError.isEmpty() ? "" : qPrintable(" error: " + dialogs.lastError), privateFirst,
        privateEnd, residentFirst, residentEnd);
    std::filesystem::remove_all(folder);
    const bool measured = runner.afterFirstSteps > 0 && runner.atEnd > 0 && privateFirst > 0;
    const bool grew = runner.atEnd > runner.afterFirstSteps || privateEnd > privateFirst;
    std::printf("%s\n", !measured ? "not measured" : grew ? "memory grew" : "no growth");
    return !measured || grew || !dialogs.lastError.isEmpty() ? 1 : 0;
}
