#pragma once

// The files a run writes, checked before its first step, so a long run never ends in a write
// error it could have foreseen, and named in every message about them.

#include <string>
#include <vector>

namespace kelvarin::cli {

/// One file a run writes, with the option that named it.
struct OutputFile {
    std::string option;  // "--out", "--energy", "--xyz"
    std::string path;
    /// Written as a new file renamed over the old one, so its folder must take a new file too.
    bool replacedWhole = false;
};

/// The file a name reaches once symbolic links are followed, even to a target that does not
/// exist yet: the file a write replaces. Throws FileError with the user's message.
std::string WrittenFile(const std::string& path);

/// True when the two names reach one file: after "./", "..", symbolic links, or as two hard
/// links of one file.
bool SameFile(const std::string& a, const std::string& b);

/// Throws UsageError when two outputs reach one file, or an output other than --out reaches the
/// input scene (which it would cut short before the scene is written back).
void RefuseSharedFiles(const std::string& input, const std::vector<OutputFile>& outputs);

/// Throws FileError "cannot write NAME: message" when the output cannot be written. Changes
/// nothing: a file made to try the name is removed again.
void CheckWritable(const OutputFile& output);

/// "cannot read NAME: message" and "cannot write NAME: message".
std::string CannotRead(const std::string& path, const std::string& message);
std::string CannotWrite(const std::string& path, const std::string& message);

}  // namespace kelvarin::cli
