#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::storage {

/// The comment file name of a scene file name: the last four characters removed (a name of three
/// characters or fewer stays whole), then ".txt"; "orbit.kvrn" gives "orbit..txt". Characters, not
/// bytes, are counted in a UTF-8 name; no dot, extension or folder is looked for.
std::string CommentFileNameOf(const std::string& sceneFileName);

/// Whether the comment file of a scene file is the scene file itself: a name ending in ".txt" is
/// its own comment file's name, and a link can make another name reach it. Such a scene has no
/// commentary of its own, and none may be saved for it.
bool CommentFileIsTheScene(const std::string& sceneFileName);

/// Splits a commentary into lines at LF, CR and CR LF; a text ending in a line end gives an empty
/// last line, an empty text one empty line.
std::vector<std::string> SplitCommentLines(std::string_view text);

/// The commentary of a scene, in UTF-8 with "\n" as its one line separator (a line end at the very
/// end of the file stays as a final "\n"), or nothing when the comment file cannot be opened. A
/// file that is not valid UTF-8 is read as Latin-1; a leading UTF-8 byte order mark is dropped.
/// Throws FileError when the file opens but cannot be read.
std::optional<std::string> LoadCommentText(const std::string& sceneFileName);

/// Writes the commentary of a scene to its comment file: UTF-8, the lines joined by CR LF with no
/// line end after the last. Written atomically, so a failed write leaves the old file as it was.
/// Throws FileError.
void SaveCommentText(const std::string& sceneFileName, const std::vector<std::string>& lines);

}  // namespace kelvarin::storage
