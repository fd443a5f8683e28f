// Writes Kelvarin's example scenes and their commentaries with the program's own code: the easy
// square of the figure builder, and clusters that the engine's own steps have settled.
//
//   kelvarin-make-examples [--help] [--] FOLDER
//
// The output is the same on every run, so the scenes in examples/ can be checked against it.

#include <array>
#include <cmath>
#include <exception>
#include <filesystem>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

#include "engine/scene.h"
#include "engine/step_engine.h"
#include "engine/time_step.h"
#include "figures/figure_builder.h"
#include "storage/comment_file.h"
#include "storage/scene_record.h"

namespace {

using kelvarin::Extended;
using kelvarin::GroupParameters;
using kelvarin::Scene;

struct Point {
    Extended x, y, z;
};

constexpr Extended ExampleTimeStep = 0.001L;

// The easy square's parameters with C at 1: the C term then has a narrow well at a distance of
// just under 1, where neighbours of a cluster settle.
constexpr GroupParameters ClusterParameters{1, 2.718L, 1, 10, 20, 30};
// Twice as strong, with the C well at 0.6: a smaller, stiffer cluster.
constexpr GroupParameters GuestParameters{2, 2.718L, 0.6L, 10, 20, 30};

void SetGroup(Scene& s, int group, const GroupParameters& p) {
    const auto parameters = kelvarin::ScalarParameters(s);
    const int first = 1 + 6 * (group - 1);
    const std::array<Extended, 6> values{p.A, p.B, p.C, p.D, p.F, p.G};
    for (int k = 0; k < 6; ++k) {
        *parameters[first + k] = values[k];
    }
}

// A present taon at rest; the current, next-step and shown values agree.
void Place(Scene& s, int slot, const Point& p) {
    s.Present[slot] = 1;
    kelvarin::SetTaon(s, slot, {.x = p.x, .y = p.y, .z = p.z});
}

// The taon's velocity, current and next-step alike; its position stays.
void SetVelocity(Scene& s, int slot, const Point& v) {
    kelvarin::TaonMotion m = kelvarin::TaonAt(s, slot);
    m.v = v.x;
    m.u = v.y;
    m.w = v.z;
    kelvarin::SetTaon(s, slot, m);
}

// A centre and the twelve corners of an icosahedron at the given distance from it.
std::vector<Point> Icosahedron(Extended radius) {
    const Extended phi = (1 + std::sqrt(5.0L)) / 2;
    const Extended scale = radius / std::sqrt(1 + phi * phi);
    std::vector<Point> points{{0, 0, 0}};
    for (const Extended a : {1.0L, -1.0L}) {
        for (const Extended b : {phi, -phi}) {
            points.push_back({0, a * scale, b * scale});
            points.push_back({a * scale, b * scale, 0});
            points.push_back({b * scale, 0, a * scale});
        }
    }
    return points;
}

// The corners of a regular tetrahedron with the given edge around a centre.
std::vector<Point> Tetrahedron(Extended edge, const Point& centre) {
    const Extended a = edge / std::sqrt(8.0L);
    std::vector<Point> points;
    for (const auto& corner :
         {Point{a, a, a}, Point{a, -a, -a}, Point{-a, a, -a}, Point{-a, -a, a}}) {
        points.push_back({centre.x + corner.x, centre.y + corner.y, centre.z + corner.z});
    }
    return points;
}

// Lets the engine settle the taons: steps with cooling until the shape sits in its wells, then
// every taon at rest.
void Settle(Scene& s, int steps) {
    kelvarin::StepEngine engine(1);
    for (int k = 0; k < steps; ++k) {
        engine.AdvanceStep(s, kelvarin::CoolFactor(true));
    }
    kelvarin::ZeroVelocities(s);
}

// Thirteen taons of group 1 settled into an icosahedron around a centre taon.
Scene SettledCluster() {
    Scene s;
    s.DT = ExampleTimeStep;
    for (int group = 1; group <= 3; ++group) {
        SetGroup(s, group, ClusterParameters);
    }
    int slot = 1;
    for (const Point& p : Icosahedron(0.953L)) {
        Place(s, slot++, p);
    }
    Settle(s, 3000);
    return s;
}

Scene EasySquare() {
    Scene s;
    s.DT = ExampleTimeStep;
    kelvarin::figures::BuildEasySquare(s);
    return s;
}

Scene StableCluster() {
    Scene s = SettledCluster();
    // A slow turn about the vertical axis, once round in about 12.6 time units, and a breath
    // outwards that the wells keep catching.
    const Extended turn = 0.5L;
    const Extended breath = 0.2L;
    for (int i = 1; i <= 13; ++i) {
        SetVelocity(
            s, i,
            {-turn * s.Y[i] + breath * s.X[i], turn * s.X[i] + breath * s.Y[i], breath * s.Z[i]});
    }
    return s;
}

Scene TwoGroups() {
    Scene s = SettledCluster();
    SetGroup(s, 2, GuestParameters);
    int slot = 51;
    for (const Point& p : Tetrahedron(0.6L, {2.1L, 0, 0})) {
        Place(s, slot++, p);
    }
    return s;
}

struct Example {
    const char* file;
    Scene (*build)();
    const char* commentary;
};

// Each commentary is written in paragraphs, one line each, so the memo wraps them to its width.
const Example Examples[] = {
    {"easy-square.kvrn", EasySquare,
     "The easy square: four taons of group 1 at rest on the corners of a square of side 0.424. "
     "It is the scene Kelvarin builds when the scene it used last is gone.\n"
     "\n"
     "What to watch: nothing moves. At this distance the pair force is about 1E-21, so the "
     "square stays where it is for as long as you run it; after 5000 steps the listing's "
     "velocities (double-click the listing) are still below 1E-20. The law acts in narrow "
     "shells around each taon, and these four sit between them.\n"
     "\n"
     "All three groups: A 1, B 2.718, C 5, D 10, F 20, G 30; dt 0.001."},
    {"stable-cluster.kvrn", StableCluster,
     "A stable cluster: thirteen taons of group 1, twelve on the corners of an icosahedron "
     "around one in the middle, each corner just under 1 from the middle and from its five "
     "neighbours. With C = 1 the law has a narrow well at that distance, and Kelvarin's own "
     "steps, with cooling, settled the cluster into it.\n"
     "\n"
     "It starts with a slow turn about the vertical axis and a breath outwards.\n"
     "\n"
     "What to watch: the cluster turns once in about 12.6 time units (12600 steps) and "
     "trembles, but it holds together for as long as you run it. Open View > Diagnostics (F4): "
     "the total energy stays between -44.34 and -44.32 (within 0.03 % of its start, for 150000 "
     "steps and more) while energy passes between the motion and the wells, and the momentum "
     "stays zero. Tick Cool and the trembling and the turn die away; the shape stays.\n"
     "\n"
     "All three groups: A 1, B 2.718, C 1, D 10, F 20, G 30; dt 0.001."},
    {"two-groups.kvrn", TwoGroups,
     "Two groups with different parameters: the settled icosahedron of thirteen taons of "
     "group 1 (lime; A 1, C 1) and beside it, at rest, a small tetrahedron of four taons of "
     "group 2 (yellow; A 2, C 0.6, so its well sits at 0.6 and is twice as strong).\n"
     "\n"
     "A taon feels every other through the parameters of the other's group, so between the "
     "two groups the forces are not equal and opposite, and nothing keeps the energy or the "
     "momentum.\n"
     "\n"
     "What to watch: the tetrahedron stays whole, held by its own well, but it breaks up the "
     "icosahedron: by step 20000 the lime taons have spread into a loose swarm and the "
     "tetrahedron has moved in among them. Open "
     "View > Diagnostics (F4): the momentum, zero at the start, swings about, and the total "
     "energy climbs, from -74 to about -63 by step 10000, and then wanders between -69 and -61. "
     "Near step 82000 it jumps, to about 0 by step 85500. At step 87483 the lime taon in slot 7 "
     "is the first to pass 6 from the taons' mean position; lime taons 12 and 10 follow it out, "
     "by step 100000 six taons are farther than 6 and the cluster comes apart, and from there "
     "taon 7 leaves in a straight line (zoom out to follow it). That is the law, not an error of "
     "the step.\n"
     "\n"
     "Group 1 and group 3: A 1, B 2.718, C 1, D 10, F 20, G 30. Group 2: A 2, B 2.718, C 0.6, "
     "D 10, F 20, G 30. dt 0.001."},
};

constexpr const char* Usage =
    "Usage: kelvarin-make-examples [--help] [--] FOLDER\n"
    "Writes the example scenes (.kvrn) and their commentaries (..txt) into FOLDER, creating it\n"
    "if needed; the output is the same on every run. Give -- before a FOLDER that starts with -.\n";

// The folder named on the command line, or the exit code when there is none to write into.
struct Arguments {
    std::string folder;
    int exitCode = -1;
};

Arguments ReadArguments(int argc, char** argv) {
    std::vector<std::string> folders;
    bool optionsEnd = false;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (!optionsEnd && arg == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && (arg == "--help" || arg == "-h")) {
            std::cout << Usage;
            return {.folder = {}, .exitCode = 0};
        } else if (!optionsEnd && arg.size() > 1 && arg.front() == '-') {
            std::cerr << "kelvarin-make-examples: unknown option " << arg << '\n' << Usage;
            return {.folder = {}, .exitCode = 2};
        } else {
            folders.push_back(arg);
        }
    }
    if (folders.size() != 1) {
        std::cerr << (folders.empty() ? "kelvarin-make-examples: no folder given\n"
                                      : "kelvarin-make-examples: more than one folder given\n")
                  << Usage;
        return {.folder = {}, .exitCode = 2};
    }
    return {.folder = folders.front(), .exitCode = -1};
}

}  // namespace

int main(int argc, char** argv) {
    const Arguments arguments = ReadArguments(argc, argv);
    if (arguments.exitCode >= 0) {
        return arguments.exitCode;
    }
    const std::filesystem::path folder(arguments.folder);
    try {
        std::filesystem::create_directories(folder);
        for (const Example& example : Examples) {
            const std::string name = (folder / example.file).string();
            const Scene scene = example.build();
            kelvarin::storage::SceneRecord record{};
            kelvarin::storage::WriteSceneFile(name, scene, record);
            kelvarin::storage::SaveCommentText(
                name, kelvarin::storage::SplitCommentLines(example.commentary));
            std::cout << name << '\n';
        }
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    return 0;
}
