// The cost of a picture and of a movie: drawing the view of a 100-taon scene, encoding frames of
// a real run in each kind of movie, and a run that records a movie against the same run without.
// Sizes: the window's start-up view (604 × 231) and 1280 × 720.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <QByteArray>
#include <QImage>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_scenes.h"
#include "engine/step_engine.h"
#include "render/render.h"
#include "render/video_recording.h"
#include "video/video_writer.h"

namespace {

using kelvarin::Scene;
using kelvarin::bench::BenchScene;
namespace render = kelvarin::render;

int Threads() {
    return kelvarin::UsableProcessors();
}

// The processor time of the whole process, every thread's (the encoders' own threads too), in
// seconds: on a shared machine it varies far less than the wall-clock time.
double ProcessSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::string MoviePath(const char* extension) {
    return "/tmp/kelvarin-render-bench-" + std::to_string(getpid()) + extension;
}

render::RenderOptions Picture(benchmark::State& state) {
    render::RenderOptions options;
    options.size = QSize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    return options;
}

// Frames of a real run: the 100-taon scene every tenth step, so that the encoder sees motion as
// it does when recording, not one picture again and again.
const std::vector<QByteArray>& RunFrames(QSize size) {
    static std::vector<QByteArray> frames;
    static QSize madeFor;
    if (madeFor != size) {
        frames.clear();
        Scene s = BenchScene(100, false);
        kelvarin::StepEngine engine(Threads());
        render::RenderOptions options;
        options.size = size;
        auto view = render::StartView(size);
        for (int frame = 0; frame < 60; ++frame) {
            frames.push_back(render::RgbBytes(render::Render(s, view, options)));
            for (int step = 0; step < 10; ++step) {
                engine.AdvanceStep(s, 1.0L);
            }
        }
        madeFor = size;
    }
    return frames;
}

// Arguments: width, height. One picture of the scene as the window draws it, and its pixels as
// the movie takes them.
void RenderFrame(benchmark::State& state) {
    render::EnsureGuiApplication();
    const Scene scene = BenchScene(100, false);
    const render::RenderOptions options = Picture(state);
    auto view = render::StartView(options.size);
    QImage image;
    QByteArray rgb;
    for (auto _ : state) {
        render::RenderInto(image, scene, view, options);
        render::CopyRgbBytes(image, rgb);
        benchmark::DoNotOptimize(rgb.constData());
    }
}

// Arguments: width, height, kind (0: MP4, 1: WebM), lossless (0 or 1). Each iteration makes a
// whole movie of 60 frames (opening, encoding, flushing, the file's index); the figure is per
// frame.
void EncodeFrame(benchmark::State& state) {
    render::EnsureGuiApplication();
    const QSize size(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const std::string path = MoviePath(state.range(2) == 0 ? ".mp4" : ".webm");
    const bool lossless = state.range(3) != 0;
    const std::vector<QByteArray>& frames = RunFrames(size);
    const double start = ProcessSeconds();
    for (auto _ : state) {
        kelvarin::video::VideoWriter writer(path, {size.width(), size.height(), 30, lossless});
        for (const QByteArray& rgb : frames) {
            writer.AddFrame(reinterpret_cast<const std::uint8_t*>(rgb.constData()),
                            size.width() * 3);
        }
        writer.Finish();
    }
    const double frameCount = static_cast<double>(frames.size() * state.iterations());
    state.counters["cpu_per_frame_ms"] = (ProcessSeconds() - start) * 1e3 / frameCount;
    state.counters["file_kB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e3;
    unlink(path.c_str());
    state.counters["per_frame"] = benchmark::Counter(
        static_cast<double>(frames.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(std::string(state.range(2) == 0 ? "mp4" : "webm") +
                   (lossless ? " lossless" : ""));
}

// Arguments: width, height, record (0 or 1). 300 steps of the 100-taon scene on every core, with
// a movie (MP4, every 10th step: 31 frames with the start) or without; cpu_ms is the processor
// time of all threads per run.
void RunWithVideo(benchmark::State& state) {
    render::EnsureGuiApplication();
    const Scene scene = BenchScene(100, false);
    const render::RenderOptions options = Picture(state);
    const bool record = state.range(2) != 0;
    const std::string path = MoviePath(".mp4");
    kelvarin::StepEngine engine(Threads());
    const double start = ProcessSeconds();
    for (auto _ : state) {
        Scene s = scene;
        std::optional<render::VideoRecording> movie;
        if (record) {
            movie.emplace(path, 10, options, render::ViewAngles{}, 30, false);
            movie->Record(0, s);
        }
        for (long long step = 1; step <= 300; ++step) {
            engine.AdvanceStep(s, 1.0L);
            if (movie) {
                movie->Record(step, s);
            }
        }
        if (movie) {
            movie->Finish();
        }
        benchmark::DoNotOptimize(s.X[1]);
    }
    state.counters["cpu_ms"] =
        (ProcessSeconds() - start) * 1e3 / static_cast<double>(state.iterations());
    unlink(path.c_str());
}

const std::vector<std::vector<int64_t>> Sizes = {{604, 231}, {1280, 720}};

void RenderArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"width", "height"});
    for (const auto& size : Sizes) {
        b->Args(size);
    }
    b->Unit(benchmark::kMicrosecond)->UseRealTime();
}

void EncodeArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"width", "height", "webm", "lossless"});
    for (const auto& size : Sizes) {
        for (int64_t webm : {0, 1}) {
            for (int64_t lossless : {0, 1}) {
                b->Args({size[0], size[1], webm, lossless});
            }
        }
    }
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

void RunArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"width", "height", "record"});
    for (const auto& size : Sizes) {
        b->Args({size[0], size[1], 0});
        b->Args({size[0], size[1], 1});
    }
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(RenderFrame)->Apply(RenderArgs);
BENCHMARK(EncodeFrame)->Apply(EncodeArgs);
BENCHMARK(RunWithVideo)->Apply(RunArgs);

}  // namespace

BENCHMARK_MAIN();
