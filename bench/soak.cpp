// Soak run: long runs of the batch runner and of the window must not grow in memory. Prints the
// peak memory after the first 1000 steps and at the end of each.
//
// The verdict rests on the private memory (heap, stacks, images: RssAnon), sampled every 10 ms in
// the runner and after every pass of the event loop in the window. The whole resident peak is
// printed too, but it also counts pages of shared library code, which the kernel maps in up to
// 64 KiB at a time when a code path of the C library or Qt runs for the first time, however late
// in the run that is: that is loading, not memory the program holds.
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
#include "history/session_history.h"
#include "memory_peaks.h"
#include "silent_dialogs.h"
#include "storage/scene_record.h"
#include "storage/start_file.h"
#include "ui/history/session_recording.h"
#include "ui/main/main_form.h"
#include "ui/main/session.h"

namespace {

namespace ui = kelvarin::ui;
using kelvarin::bench::MemoryPeaks;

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

// Runs the batch runner on the scene, sampling its memory every 10 ms until it ends. Its energy
// series, recorded every 1000 steps, tells when the first 1000 steps are done.
MemoryPeaks MeasureRunner(const std::string& folder, const std::string& scene, long steps) {
    MemoryPeaks peaks;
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
    long privatePeak = 0, residentPeak = 0;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        privatePeak = std::max(privatePeak, StatusKiB("RssAnon:", process));
        residentPeak = std::max(residentPeak, ResidentPeakKiB(process));
        if (peaks.privateFirst < 0) {
            std::ifstream recorded(series);
            const std::string text((std::istreambuf_iterator<char>(recorded)), {});
            if (text.find("\n1000,") != std::string::npos) {
                peaks.privateFirst = privatePeak;
                peaks.residentFirst = residentPeak;
            }
        }
        usleep(10000);
    }
    peaks.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "kelvarin-cli failed with status %d\n", status);
        return peaks;
    }
    peaks.privateEnd = privatePeak;
    peaks.residentEnd = residentPeak;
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
    kelvarin::Scene soakScene = kelvarin::bench::BenchScene(100, false);
    soakScene.DT = 1e-5L;
    kelvarin::storage::SceneRecord record{};
    kelvarin::storage::WriteSceneFile(scene, soakScene, record);

    const MemoryPeaks runner = MeasureRunner(folder, scene, cliSteps);
    runner.Print(("kelvarin-cli, " + std::to_string(cliSteps) + " steps").c_str());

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
    MemoryPeaks window;
    long privatePeak = StatusKiB("RssAnon:");
    long nextReport = 1000;
    std::size_t historyFirst = 0;
    const auto start = std::chrono::steady_clock::now();
    while (session.StepCount() < windowSteps && !session.Stopped()) {
        QCoreApplication::processEvents();
        privatePeak = std::max(privatePeak, StatusKiB("RssAnon:"));
        if (session.StepCount() >= nextReport) {
            const long residentPeak = ResidentPeakKiB("self");
            if (window.privateFirst < 0) {
                window.privateFirst = privatePeak;
                window.residentFirst = residentPeak;
                historyFirst = form.recording().History().bytes();
            }
            std::printf("  window step %d: peak private %ld KiB, peak resident %ld KiB\n",
                        session.StepCount(), privatePeak, residentPeak);
            std::fflush(stdout);
            nextReport *= 2;
        }
    }
    window.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Read at the end of the run, before stopping it.
    window.privateEnd = privatePeak;
    window.residentEnd = ResidentPeakKiB("self");
    window.historyGrowth =
        kelvarin::bench::GrowthKiB(historyFirst, form.recording().History().bytes());
    form.controls().Go->click();
    window.Print(("window run with listing, " + std::to_string(session.StepCount()) + " steps" +
                  (dialogs.lastError.isEmpty() ? "" : " error: " + dialogs.lastError.toStdString()))
                     .c_str());
    std::filesystem::remove_all(folder);
    const bool measured = runner.Measured() && window.Measured();
    const bool grew = runner.Grew() || window.Grew();
    std::printf("%s\n", !measured ? "not measured" : grew ? "memory grew" : "no growth");
    return !measured || grew || !dialogs.lastError.isEmpty() ? 1 : 0;
}
