/*
 * Records a run's history, replays a history file and lists one in words. RunHistory drives a
 * recorder and its file writer: the start scene goes in first, then StepTaken after each step,
 * then Finish. Replay checks the outputs, reads the log, finds the steps asked for, and only then
 * writes the single state and the series, the latter through ReplaySeries. ListHistory cuts the
 * log into segments and prints each, after an optional full check. File errors pass through
 * Writing or ReadHistory, which reword them for the user.
 */
#include "history_commands.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <system_error>

#include "engine/step_engine.h"
#include "history/history_file.h"
#include "history/recorder.h"
#include "history/replayer.h"
#include "run_command.h"
#include "runner_files.h"
#include "storage/output_check.h"
#include "storage/run_recording.h"
#include "text/number_text.h"

namespace kelvarin::cli {

namespace {

using text::FormatExact;
using text::FormatGeneral;

// Runs `write`, giving a file error the runner's sentence for the file it names.
template <typename Write>
void Writing(const std::string& path, Write write) {
    // An error that carries its own file is caught first, so that file is named rather than path.
    // Exceptions of other kinds pass through unchanged.
    try {
        write();
    } catch (const FileErrorIn& error) {
        throw FileError(CannotWrite(error.file(), error.what()));
    } catch (const FileError& error) {
        throw FileError(CannotWrite(path, error.what()));
    }
}

history::EventLog ReadHistory(const std::string& path) {
    try {
        return history::ReadHistoryFile(path);
    } catch (const FileErrorIn& error) {
        throw FileError(CannotRead(path, error.what()));
    }
}

}  // namespace

struct RunHistory::Parts {
    // Members are initialised in the order they are declared, and the recorder is built from the
    // writer, so writer must stay declared above recorder.
    Parts(const std::string& path, long long every) : writer(path), recorder(writer, every) {}
    history::HistoryFileWriter writer;
    history::Recorder recorder;
};

RunHistory::RunHistory(const RunOptions& options, const Scene& start,
                       const storage::SceneRecord& record)
    : cool_(options.cool) {
    // A keyframeEvery of 0 means the option was not given, and the history's own default is used.
    const long long every =
        options.keyframeEvery > 0 ? options.keyframeEvery : history::DefaultKeyframeEvery;
    Writing(options.historyFile, [&] {
        parts_ = std::make_unique<Parts>(options.historyFile, every);
        // The base scene is recorded in the constructor, so it is in place before the first
        // StepTaken can be called.
        parts_->recorder.NewBase(start, history::Clock{}, record);
    });
}

// Defined here, where Parts is complete, because the unique_ptr has to destroy it. It does not
// call Finish, which is left to the caller.
RunHistory::~RunHistory() = default;

void RunHistory::StepTaken(const Scene& after) {
    Writing(parts_->writer.path(), [&] { parts_->recorder.StepTaken(after, cool_); });
}

void RunHistory::Finish() {
    Writing(parts_->writer.path(), [&] {
        // The recorder is flushed while the writer is still open; after Close it would have
        // nowhere to put what it holds.
        parts_->recorder.Flush();
        parts_->writer.Close();
    });
}

namespace {

// The recordings of a replay over steps A to B: each file made only once the history has been
// read and the steps found in it.
class ReplaySeries {
  public:
    // Keeps a reference to the options, which must outlive the series. It also reads options.from
    // without a test, so it may be built only when --from was given.
    ReplaySeries(const ReplayOptions& options, const MovieStarter& startMovie) : options_(options) {
        Writing("", [&] {
            recording_.emplace(options.energyFile, options.xyzFile, options.every, *options.from);
        });
        if (!options.videoFile.empty()) {
            Writing(options.videoFile, [&] {
                // The interval handed to the movie is 1 because Record already picks the steps
                // that become frames.
                video_ = startMovie(options.videoFile, 1, options.videoPicture,
                                    options.framesPerSecond, options.lossless);
            });
        }
    }

    void Record(const history::ReplayedState& state) {
        const long long step = state.clock.steps;
        Writing("", [&] { recording_->Record(step, state.scene, state.clock.time); });
        // Frames are counted from --from, not from step 0: with --from 10 and --every 4 the movie
        // shows steps 10, 14, 18 and so on. The other recordings are given each step, along with
        // the interval.
        if (video_ && (step - *options_.from) % options_.every == 0) {
            Writing(options_.videoFile, [&] { video_->Record(step, state.scene); });
        }
    }

    void Finish() {
        if (video_) {
            Writing(options_.videoFile, [&] { video_->Finish(); });
        }
    }

    // A replay that could not go on leaves none of its files (the movie removes itself).
    void GiveUp() {
        // The names are copied out first because the reset below destroys the object that knows
        // them. Both recordings are then let go before their files are removed.
        const std::vector<std::string> made =
            recording_ ? recording_->Files() : std::vector<std::string>{};
        recording_.reset();
        video_.reset();
        for (const std::string& file : made) {
            std::error_code ignored;
            // A failed removal is ignored, so that it does not replace the error that stopped the
            // replay.
            std::filesystem::remove(file, ignored);
        }
    }

  private:
    const ReplayOptions& options_;
    std::optional<storage::RunRecording> recording_;
    std::unique_ptr<RunMovie> video_;
};

}  // namespace

// Writes the state at --step, the recordings over --from to --to, or both, and returns 0; each
// failure leaves as an exception.
int Replay(const ReplayOptions& options, const MovieStarter& startMovie) {
    // An empty starter marks a program without drawing. Testing it first means no file is read or
    // written before the refusal.
    if (!options.videoFile.empty() && !startMovie) {
        throw KelvarinError("this program makes no movies: replay --video with kelvarin-cli");
    }
    std::vector<storage::OutputFile> outputs;
    for (const auto& [name, path] : {std::pair<const char*, std::string>{"--out", options.output},
                                     {"--energy", options.energyFile},
                                     {"--xyz", options.xyzFile},
                                     {"--video", options.videoFile}}) {
        if (!path.empty()) {
            outputs.push_back({name, path, false});
        }
    }
    Writing("", [&] {
        storage::CheckOutputs({{"the history being replayed", options.input}}, outputs);
    });

    const history::EventLog log = ReadHistory(options.input);
    StepEngine engine(options.threads);
    history::Replayer replayer(log, engine, options.input);

    // Every step asked for is found before anything is written.
    std::optional<std::size_t> seriesSegment;
    if (options.from) {
        // A series has to lie within one segment. If the segment holding --from 90 ends at step
        // 100, --to 120 is refused with the steps it does hold. Reading options.to here relies on
        // the command line having set both or neither.
        seriesSegment = replayer.SegmentHolding(*options.from);
        const history::Segment& segment = replayer.segments()[*seriesSegment];
        if (*options.to > segment.lastStep) {
            throw history::StepNotHeld(
                options.input + " holds no step " + std::to_string(*options.to) + " after step " +
                std::to_string(*options.from) + ": that part holds steps " +
                std::to_string(segment.firstStep) + " to " + std::to_string(segment.lastStep));
        }
    }
    std::optional<history::ReplayedState> state;
    if (options.step) {
        // The state is computed before the file is opened for writing, so a step that cannot be
        // replayed leaves --out alone.
        state = replayer.AtStep(*options.step);
    }

    if (state) {
        Writing(options.output, [&] {
            storage::SceneRecord record = state->record;
            storage::WriteSceneFile(options.output, state->scene, record);
        });
        std::printf("step %lld, time %s\n", state->clock.steps,
                    FormatExact(state->clock.time).c_str());
    }
    if (seriesSegment) {
        ReplaySeries series(options, startMovie);
        // Catches everything, not only file errors, so a replay that fails halfway also has its
        // recordings removed. The exception then goes on to the caller unchanged.
        try {
            replayer.Walk(*seriesSegment, *options.from, *options.to,
                          [&](const history::ReplayedState& at) { series.Record(at); });
            series.Finish();
        } catch (...) {
            series.GiveUp();
            throw;
        }
        std::printf("steps %lld to %lld replayed\n", *options.from, *options.to);
    }
    return 0;
}

namespace {

// The record holds one presence byte for each of the MaxTaons slots, and a nonzero byte counts as
// one taon.
int PresentTaons(const storage::SceneRecord& record) {
    int count = 0;
    for (int i = 0; i < MaxTaons; ++i) {
        count += record[storage::offsets::Present + static_cast<std::size_t>(i)] != 0 ? 1 : 0;
    }
    return count;
}

// Only a count of exactly 1 stays singular: "1 step", but "0 steps" and "3 steps".
std::string Plural(long long count, const std::string& word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// The events of a segment in words; steps that keyframes split are one stretch again.
void ListSegment(const history::EventLog& log, const history::Segment& segment,
                 std::size_t number) {
    long long keyframes = 0;
    std::cout << "segment " << number << ": steps " << segment.firstStep << " to "
              << segment.lastStep << '\n';
    // Holds a copy of the first steps event of a stretch, whose count grows as later ones join it.
    // The log itself is not changed.
    std::optional<history::Event> stretch;
    // Prints the waiting stretch, if there is one, and forgets it. It has to run before any other
    // event is printed, or the lines would come out of order.
    const auto endStretch = [&] {
        if (stretch) {
            const auto& steps = std::get<history::StepsEvent>(stretch->body);
            std::cout << "  step " << stretch->step << ": " << Plural(steps.count, "step")
                      << " to step " << stretch->step + steps.count << ", Cool "
                      << (steps.cool ? "on" : "off") << '\n';
            stretch.reset();
        }
    };
    // The segment's events run from first up to, but not including, end.
    for (std::size_t n = segment.first; n < segment.end; ++n) {
        const history::Event& event = log.events[n];
        if (const auto* steps = std::get_if<history::StepsEvent>(&event.body)) {
            if (stretch) {
                auto& last = std::get<history::StepsEvent>(stretch->body);
                // Two events join only if Cool is the same and the second begins where the first
                // ends. 200 steps from step 0 and 50 from step 200 print as 250 steps to step 250.
                if (last.cool == steps->cool && stretch->step + last.count == event.step) {
                    last.count += steps->count;
                    continue;
                }
            }
            endStretch();
            stretch = event;
            continue;
        }
        // Keyframes are counted without ending the stretch, which is what lets the steps on either
        // side of one join.
        if (std::holds_alternative<history::KeyframeEvent>(event.body)) {
            ++keyframes;
            continue;
        }
        endStretch();
        std::cout << "  step " << event.step << ": ";
        if (const auto* base = std::get_if<history::BaseEvent>(&event.body)) {
            std::cout << "scene of " << Plural(PresentTaons(base->record), "taon") << ", time "
                      << FormatExact(base->clock.time) << '\n';
        } else if (const auto* parameter = std::get_if<history::ParameterEvent>(&event.body)) {
            std::cout << ScalarParameterNames[static_cast<std::size_t>(parameter->index)]
                      << " set to " << FormatExact(parameter->value) << '\n';
        } else if (const auto* taon = std::get_if<history::TaonEvent>(&event.body)) {
            const TaonMotion& m = taon->motion;
            std::cout << "taon " << taon->slot << (taon->present != 0 ? " set" : " removed")
                      << ": position " << FormatGeneral(m.x) << ' ' << FormatGeneral(m.y) << ' '
                      << FormatGeneral(m.z) << ", velocity " << FormatGeneral(m.v) << ' '
                      << FormatGeneral(m.u) << ' ' << FormatGeneral(m.w) << '\n';
        } else {
            std::cout << "velocities zeroed\n";
        }
    }
    // A segment may end in steps, with no later event to print them, so the last stretch is
    // printed here.
    endStretch();
    std::cout << "  " << Plural(keyframes, "keyframe") << '\n';
}

}  // namespace

int ListHistory(const HistoryListOptions& options) {
    const history::EventLog log = ReadHistory(options.input);
    // The check runs before the first line is printed, so if it throws, no listing appears, and
    // the closing words about keyframes are reached only once CheckAll has returned.
    if (options.check) {
        StepEngine engine;
        history::Replayer(log, engine, options.input).CheckAll();
    }
    const std::vector<history::Segment> segments = history::Segments(log.events);
    std::cout << options.input << ": written by "
              << (log.build.empty() ? std::string("an unnamed build") : log.build) << '\n';
    // Segments are numbered from 1 in the listing, though they are indexed from 0.
    for (std::size_t s = 0; s < segments.size(); ++s) {
        ListSegment(log, segments[s], s + 1);
    }
    std::cout << Plural(static_cast<long long>(segments.size()), "segment") << ", "
              << Plural(static_cast<long long>(log.events.size()), "event");
    if (options.check) {
        std::cout << ", every keyframe replayed to the same bits";
    }
    std::cout << '\n';
    return 0;
}

}  // namespace kelvarin::cli
