#pragma once

// The files a run writes, checked against each other and against the files it reads before
// anything is written, so a long run never ends in a write error it could have foreseen, nor
// cuts short a file it still needs. Each file is named in every message about it by the words
// its caller gave it: a runner option ("--energy"), a Python argument ("xyz="), ...

#include <string>
#include <vector>

#include "engine/errors.h"

namespace kelvarin::storage {

/// A file a run reads, with words naming it in a sentence: "the scene file being run".
struct InputFile {
    std::string words;
    std::string path;
};

/// A file a run writes, with the name the user gave it: "--energy", "xyz=".
struct OutputFile {
    std::string name;
    std::string path;
    /// Written as a new file renamed over the old one once the inputs are read: it may be an
    /// input, and its folder must take a new file too.
    bool replacedWhole = false;
};

/// Two outputs that reach one file, or an output that reaches an input; the message names both.
class OutputClash : public KelvarinError {
  public:
    using KelvarinError::KelvarinError;
};

/// The file a name reaches once symbolic links are followed, even to a target that does not
/// exist yet: the file a write replaces. Throws FileErrorIn (the name, the user's message).
std::string WrittenFile(const std::string& path);

/// True when the two names reach one file: after "./", "..", symbolic links, or as two hard
/// links of one file.
bool SameFile(const std::string& a, const std::string& b);

/// Checks, in this order, that no two outputs reach one file, that no output reaches an input
/// (unless written whole, which may replace an input), and that every output can be written.
/// Throws OutputClash for the first two, FileErrorIn (the output's path, the user's message such
/// as "File access denied") for the third. Writes nothing: a file made to try a new name is
/// removed again, and every output is tried before a caller makes any.
void CheckOutputs(const std::vector<InputFile>& inputs, const std::vector<OutputFile>& outputs);

}  // namespace kelvarin::storage
