#pragma once

// Runs the batch runner as a user would, collecting its exit code and what it printed.

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace kelvarin::testing {

struct CliOutcome {
    int exitCode;
    std::string out;
    std::string err;
};

inline std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// Each argument in single quotes, for the shell.
inline std::string Quoted(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) {
        text += " '" + argument + "'";
    }
    return text;
}

/// Runs kelvarin-cli with the argument text, output kept in the folder. A run that waits (on a
/// pipe, say) is ended after 20 s and shows as exit code 124.
/// Two taons heading straight for each other with no force between them: they meet at the
/// origin, and step 5 fails with "Floating point division by zero". A runner that reports
/// anything else for a longer run stopped before its first step.
inline Scene CollidingScene() {
    Scene scene;
    scene.DT = 0.25L;
    SetAllGroups(scene, SquareParameters());
    PlaceTaon(scene, 1, -1, 0, 0, 1, 0, 0);
    PlaceTaon(scene, 2, 1, 0, 0, -1, 0, 0);
    scene.A1 = 0;  // no force, so they travel in straight lines
    return scene;
}

/// The line the runner adds after a message about its command line.
inline const std::string UsageHint = "Run 'kelvarin-cli --help' for the commands and options.\n";

inline CliOutcome RunCli(const TemporaryFolder& folder, const std::string& arguments) {
    const std::string out = folder.File("stdout.txt");
    const std::string err = folder.File("stderr.txt");
    const std::string command = std::string("timeout 20 ") + KELVARIN_CLI + " " + arguments +
                                " >'" + out + "' 2>'" + err + "' </dev/null";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
}

}  // namespace kelvarin::testing
